#pragma once
// Show material shared by the benchmarks: test pictures and elements of the six colour kinds.

#include <cstdint>
#include <memory>

#include "kit/Surface.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"

namespace bench {

// An RGB picture of w × h with a pattern in every channel, so resizing and recolouring have work to do.
inline kit::SurfaceRef makePicture(int w, int h) {
    auto s = std::make_shared<kit::Surface>(w, h, false);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = s->row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>((x ^ y) * 3);
        }
    }
    return s;
}

// An element of colour kind `kind` (0 solid, 1 gradient, 2 flash, 3 pulse, 4 rainbow, else dots), its
// parameters varied by `i`.
inline std::shared_ptr<bw::AbstractElement> makeColourElement(int kind, const kit::Color& colour, int i) {
    switch (kind) {
        case 0:
            return std::make_shared<bw::KxSolidElement>(colour);
        case 1:
            return std::make_shared<bw::KxGradientElement>(colour, kit::Color(1, 0, 0));
        case 2:
            return std::make_shared<bw::KxFlashElement>(colour, kit::Color(), 30 + i % 40, 50 + i % 200);
        case 3:
            return std::make_shared<bw::KxPulseElement>(colour, 24 + i % 30);
        case 4:
            return std::make_shared<bw::KxRainbowElement>(colour, 200 + i % 1000);
        default:
            return std::make_shared<bw::KxDotsElement>(colour, i % 5);
    }
}

}  // namespace bench
