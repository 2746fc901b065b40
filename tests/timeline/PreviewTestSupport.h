#pragma once
// Shared helpers of the preview tests: pattern textures made of flat columns, and reading the pixel
// at a clock angle and distance from the centre of a square drawn into the test buffer.

#include "kit/GlTexture.h"
#include "kit/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace bw::test {

using Pixel = kit::Surface::Pixel;

inline constexpr Pixel RED{255, 0, 0, 255};
inline constexpr Pixel GREEN{0, 255, 0, 255};
inline constexpr Pixel BLUE{0, 0, 255, 255};
inline constexpr Pixel WHITE{255, 255, 255, 255};
inline constexpr Pixel BLACK{0, 0, 0, 255};

// A pattern texture whose column i is columns[i] on every row, `rows` rows high.
inline kit::gl::TextureRef columnTexture(const std::vector<Pixel>& columns, int rows = 2) {
    kit::Surface s(static_cast<int>(columns.size()), rows, true);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < static_cast<int>(columns.size()); ++x) s.setPixel(x, y, columns[x]);
    kit::gl::TexFormat format;
    format.wrap(kit::gl::Wrap::Repeat);  // as the elements' textures are
    return kit::gl::Texture::create(s, format);
}

// A pattern texture of one column with one colour per row, the top row first.
inline kit::gl::TextureRef rowTexture(const std::vector<Pixel>& rowsTopFirst, int columns = 1) {
    kit::Surface s(columns, static_cast<int>(rowsTopFirst.size()), true);
    for (int y = 0; y < static_cast<int>(rowsTopFirst.size()); ++y)
        for (int x = 0; x < columns; ++x) s.setPixel(x, y, rowsTopFirst[y]);
    return kit::gl::Texture::create(s);
}

// The pixel at a clock angle (degrees clockwise from twelve) and a distance (pixels) from a centre.
inline Pixel pixelAt(const kit::Surface& s, float cx, float cy, float degrees, float radius) {
    const float a = degrees * 3.14159265f / 180;
    return s.pixel(static_cast<int>(std::floor(cx + radius * std::sin(a))),
                   static_cast<int>(std::floor(cy - radius * std::cos(a))));
}

inline ::testing::AssertionResult near(Pixel actual, Pixel expected, int tolerance = 3) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(actual[c]) - int(expected[c])) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2])
                   << "), expected (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                   << int(expected[2]) << ")";
    return ::testing::AssertionSuccess();
}

inline Pixel scaled(Pixel p, float f) {
    return {uint8_t(std::lround(p[0] * f)), uint8_t(std::lround(p[1] * f)), uint8_t(std::lround(p[2] * f)),
            255};
}

}  // namespace bw::test
