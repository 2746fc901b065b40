#pragma once
// Show material shared by the benchmarks: test pictures and elements of the six colour kinds.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "kit/GlContext.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/ImgElement.h"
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

// Elements of every kind the timeline shows: the six colour kinds and pictures. The picture and its
// texture are shared by all picture elements, as a project's image store shares them.
struct ShowKinds {
    static constexpr int KINDS = 7;
    kit::SurfaceRef picture = makePicture(400, 120);
    kit::gl::TextureRef pictureTexture;  // made only with a GL context

    ShowKinds() {
        if (kit::gl::contextAlive()) pictureTexture = kit::gl::Texture::create(*picture);
    }

    // Kind `kind % KINDS` (the colour kinds in makeColourElement's order, then a picture), from
    // `startMs` for `durationMs`.
    std::shared_ptr<bw::AbstractElement> make(int kind, int i, int32_t startMs, int32_t durationMs) const {
        std::shared_ptr<bw::AbstractElement> e;
        const kit::Color colour(float(i % 7) / 7, 0.5f, float(i % 5) / 5);
        if (kind % KINDS < 6) {
            e = makeColourElement(kind % KINDS, colour, i);
        } else {
            auto image = std::make_shared<bw::ImgElement>();
            image->setImage(nullptr, 0, picture, pictureTexture);
            e = image;
        }
        e->setTimes(startMs, startMs + durationMs);
        return e;
    }
};

// The process's resident size now, bytes (0 where /proc is missing). Mesa's software renderer keeps
// textures and frame buffers in process memory, so this counts them too.
inline double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
}

}  // namespace bench
