/*
 * Keeps a surface's pixels in one byte vector and implements sizing, bounds-checked pixel access,
 * filling, clipped copying and in-place flips on it. Every operation finds a pixel through row(y)
 * and channels(), so pixel (x, y) starts at byte y × rowBytes() + x × channels(). copyFrom clips
 * both rectangles in 64-bit arithmetic, then copies whole rows when the channel counts match and
 * pixel by pixel when they differ.
 */
#include "kit/Surface.h"

#include "kit/Errors.h"
#include "kit/Image.h"
#include "kit/Memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kit {

Surface::Surface(int w, int h, bool alpha) : width_(w), height_(h), alpha_(alpha) {
    // The pixel count is multiplied in 64 bits, so that two large sides cannot overflow int before
    // being compared with IMAGE_MAX_PIXELS.
    if (w < 0 || h < 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE || int64_t(w) * h > IMAGE_MAX_PIXELS)
        throw ImageError("Surface size out of range: " + std::to_string(w) + " x " + std::to_string(h));
    // For example, 100 × 50 RGB gives 100 × 50 × 3 = 15000 bytes; RGBA would give 20000.
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * channels();
    // A decoded photo is tens of megabytes: asked for in huge pages, it is not faulted in 4 KiB at a
    // time while it is cleared (several pictures decode at once, and the faults queue up).
    bytes_.reserve(size);
    // The advice comes after reserve has allocated the buffer and before assign writes the zeros
    // into that same reserved capacity, so the clearing writes are the first touches of the
    // advised memory.
    adviseHugePages(bytes_.data(), size);
    bytes_.assign(size, 0);
}

Surface::Pixel Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("Surface::pixel outside the surface");
    const uint8_t* p = row(y) + static_cast<size_t>(x) * channels();
    // A surface without alpha stores three bytes per pixel, so the fourth channel is made up as
    // opaque.
    return {p[0], p[1], p[2], alpha_ ? p[3] : uint8_t(255)};
}

void Surface::setPixel(int x, int y, Pixel v) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("Surface::setPixel outside the surface");
    uint8_t* p = row(y) + static_cast<size_t>(x) * channels();
    // Only channels() bytes are copied, so on an RGB surface the alpha of v is ignored.
    std::memcpy(p, v.data(), channels());
}

void Surface::fill(Pixel v) {
    const int c = channels();
    // An empty surface has no bytes, so the loop does nothing.
    for (size_t i = 0; i < bytes_.size(); i += c) std::memcpy(&bytes_[i], v.data(), c);
}

void Surface::copyFrom(const Surface& src, const Area& srcArea, ivec2 dstOffset) {
    // A self-copy reads from a full copy, so overlapping rows are never read after being
    // overwritten.
    if (&src == this) {
        const Surface copy = src;
        copyFrom(copy, srcArea, dstOffset);
        return;
    }
    // Clip the source area to the source, then the destination rectangle to this surface, in
    // 64-bit so that extreme areas and offsets cannot overflow.
    int64_t sx1 = std::max<int64_t>(srcArea.x1, 0), sy1 = std::max<int64_t>(srcArea.y1, 0);
    int64_t sx2 = std::min<int64_t>(srcArea.x2, src.width_), sy2 = std::min<int64_t>(srcArea.y2, src.height_);
    int64_t dx1 = int64_t(dstOffset.x) + (sx1 - srcArea.x1), dy1 = int64_t(dstOffset.y) + (sy1 - srcArea.y1);
    // A destination start left of 0 moves the source start right by the same amount: dx1 = -3
    // becomes sx1 + 3 and dx1 = 0.
    if (dx1 < 0) sx1 -= dx1, dx1 = 0;
    if (dy1 < 0) sy1 -= dy1, dy1 = 0;
    sx2 = std::min<int64_t>(sx2, sx1 + (width_ - dx1));
    sy2 = std::min<int64_t>(sy2, sy1 + (height_ - dy1));
    // The area is empty, or it is clipped away entirely.
    if (sx2 <= sx1 || sy2 <= sy1) return;

    const int w = static_cast<int>(sx2 - sx1);
    const int sc = src.channels(), dc = channels();
    for (int64_t y = sy1; y < sy2; ++y) {
        const uint8_t* s = src.row(static_cast<int>(y)) + sx1 * sc;
        uint8_t* d = row(static_cast<int>(dy1 + (y - sy1))) + dx1 * dc;
        if (sc == dc) {
            std::memcpy(d, s, static_cast<size_t>(w) * sc);
            continue;
        }
        for (int x = 0; x < w; ++x, s += sc, d += dc) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            // RGB to RGBA sets alpha to 255. RGBA to RGB copies only the first three bytes,
            // dropping alpha.
            if (dc == 4) d[3] = 255;
        }
    }
}

void Surface::flipVertical() {
    const size_t rb = static_cast<size_t>(rowBytes());
    // The loop stops when the indices meet, so the middle row of an odd height stays in place.
    for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(row(top), row(top) + rb, row(bottom));
}

void Surface::flipHorizontal() {
    const int c = channels();
    for (int y = 0; y < height_; ++y) {
        uint8_t* r = row(y);
        // Whole pixels of c bytes are swapped, so the channel order within each pixel is kept.
        for (int l = 0, rr = width_ - 1; l < rr; ++l, --rr)
            std::swap_ranges(r + l * c, r + l * c + c, r + rr * c);
    }
}

}  // namespace kit
