#pragma once
// An 8-bit picture in memory: RGB or RGBA, tight rows (rowBytes() == width × channels), top row
// first. Plain value type; any thread may use its own surfaces, and a surface that nobody writes
// any more (a loaded picture shared through SurfaceRef) may be read from several threads.

#include "kit/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

class Surface {
public:
    using Pixel = std::array<uint8_t, 4>;  // r, g, b, a

    // An empty 0 × 0 surface without alpha.
    Surface() = default;
    // A surface of w × h pixels, every byte zero (black; transparent with alpha). Zero sizes are
    // allowed; negative or absurd sizes raise ImageError.
    Surface(int w, int h, bool alpha);

    int width() const { return width_; }
    int height() const { return height_; }
    ivec2 size() const { return {width_, height_}; }
    Area bounds() const { return {0, 0, width_, height_}; }
    bool hasAlpha() const { return alpha_; }
    int channels() const { return alpha_ ? 4 : 3; }
    int rowBytes() const { return width_ * channels(); }
    bool empty() const { return width_ == 0 || height_ == 0; }
    size_t byteSize() const { return bytes_.size(); }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t* row(int y) { return bytes_.data() + static_cast<size_t>(y) * rowBytes(); }
    const uint8_t* row(int y) const { return bytes_.data() + static_cast<size_t>(y) * rowBytes(); }

    // The pixel at (x, y), y from the top; alpha reads as 255 on a surface without alpha.
    // Throws std::out_of_range outside the surface.
    Pixel pixel(int x, int y) const;
    // Writes r, g, b (and a when the surface has alpha). Throws std::out_of_range outside.
    void setPixel(int x, int y, Pixel p);
    // Sets every pixel.
    void fill(Pixel p);

    // Copies the pixels of srcArea in src to this surface with the area's upper-left corner at
    // dstOffset. The copy is clipped to both surfaces, so any area and offset are safe. Between RGB
    // and RGBA the alpha is dropped or set to 255. src may be this surface (overlap is handled).
    void copyFrom(const Surface& src, const Area& srcArea, ivec2 dstOffset);

    void flipVertical();    // top row becomes bottom row
    void flipHorizontal();  // left column becomes right column

    bool operator==(const Surface&) const = default;

private:
    int width_ = 0, height_ = 0;
    bool alpha_ = false;
    std::vector<uint8_t> bytes_;
};

using SurfaceRef = std::shared_ptr<Surface>;

}  // namespace kit
