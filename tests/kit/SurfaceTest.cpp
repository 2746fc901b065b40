/*
 * Tests kit::Surface, a pixel buffer of a given width and height with or without an alpha channel.
 * Rows are packed tightly at 3 or 4 bytes per pixel. The tests cover the size limits of
 * construction, bounds-checked pixel access, copyFrom clipping to both surfaces and converting
 * between channel layouts, and the two flips.
 */
#include "kit/Surface.h"

#include "kit/Errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kit {
namespace {

using Pixel = Surface::Pixel;

// A w × h surface whose pixel (x, y) is (x, y, 10x + y[, 200]) so that any misplaced copy shows.
Surface numbered(int w, int h, bool alpha) {
    Surface s(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(10 * x + y), 200});
    return s;
}

TEST(Surface, SizesAndTightRows) {
    Surface rgb(5, 3, false), rgba(5, 3, true), none(0, 7, true);
    // 5 pixels × 3 bytes = 15 and × 4 = 20; byteSize 15 × 3 rows = 45 shows no padding between
    // rows.
    EXPECT_EQ(rgb.rowBytes(), 15);
    EXPECT_EQ(rgba.rowBytes(), 20);
    EXPECT_EQ(rgb.byteSize(), 45u);
    // A new surface starts all zero, alpha included.
    EXPECT_EQ(rgba.pixel(4, 2), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.byteSize(), 0u);
    // Flips and fill on a surface with no pixels must do nothing and not fail.
    none.flipVertical();
    none.flipHorizontal();
    none.fill({1, 2, 3, 4});
    EXPECT_THROW(Surface(-1, 4, false), ImageError);
    // 2^20 × 2^20 × 4 bytes is 2^42, too large to allocate, and it is refused as ImageError like a
    // negative width.
    EXPECT_THROW(Surface(1 << 20, 1 << 20, true), ImageError);
}

TEST(Surface, PixelAccessReadsOpaqueAlphaWithoutAlphaChannelAndRejectsOutside) {
    Surface s(2, 2, false);
    s.setPixel(1, 0, {9, 8, 7, 3});
    // Without an alpha channel the stored 3 is dropped and alpha reads back as 255.
    EXPECT_EQ(s.pixel(1, 0), (Pixel{9, 8, 7, 255}));
    // Byte 3 is the red of (1, 0) because each pixel takes 3 bytes and rows run from the top.
    EXPECT_EQ(s.data()[3], 9);  // (1, 0) is the second pixel of the top row
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_THROW(s.pixel(x, y), std::out_of_range) << x << "," << y;
        EXPECT_THROW(s.setPixel(x, y, {}), std::out_of_range) << x << "," << y;
    }
}

TEST(Surface, CopyFromClipsToBothSurfaces) {
    const Surface src = numbered(4, 4, true);
    struct Case {
        Area area;
        ivec2 offset;
        ivec2 firstDst;  // where src pixel `firstSrc` lands
        ivec2 firstSrc;
        // Every source pixel has alpha 200 and the destination starts at 0, so counting nonzero
        // alpha counts exactly the pixels written.
        int copied;  // number of destination pixels written
    };
    // Areas end exclusively: {1,1,3,3} is 2×2 = 4 pixels. A source pixel lands at offset +
    // (position − area start). With offset (-2,-1) the columns 2..3 and rows 1..3 fit, giving 2 ×
    // 3 = 6. The extreme offsets must not overflow into a spot that fits.
    const Case cases[] = {
        {{1, 1, 3, 3}, {0, 0}, {0, 0}, {1, 1}, 4},      // inside
        {{0, 0, 4, 4}, {-2, -1}, {0, 0}, {2, 1}, 6},    // negative offset cuts left and top
        {{-5, -5, 10, 10}, {0, 0}, {5, 5}, {0, 0}, 1},  // area beyond the source: only (0,0) fits at 5,5
        {{2, 2, 4, 4}, {5, 5}, {5, 5}, {2, 2}, 1},      // cut at the destination's corner
        {{0, 0, 4, 4}, {6, 0}, {0, 0}, {0, 0}, 0},      // entirely outside
        {{3, 3, 1, 1}, {0, 0}, {0, 0}, {0, 0}, 0},      // reversed area
        {{0, 0, 4, 4}, {-2147483647, 2147483647}, {0, 0}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        Surface dst(6, 6, true);
        dst.copyFrom(src, c.area, c.offset);
        int written = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) written += dst.pixel(x, y)[3] != 0;
        EXPECT_EQ(written, c.copied) << c.area.x1 << "," << c.area.y1 << " @ " << c.offset.x << ","
                                     << c.offset.y;
        if (c.copied) {
            // The landing spot checks position, not only count.
            EXPECT_EQ(dst.pixel(c.firstDst.x, c.firstDst.y), src.pixel(c.firstSrc.x, c.firstSrc.y));
        }
    }
}

TEST(Surface, CopyFromConvertsChannelsAndHandlesOverlap) {
    Surface rgba(2, 1, true);
    rgba.copyFrom(numbered(2, 1, false), {0, 0, 2, 1}, {0, 0});
    // Copying from RGB fills alpha with 255; copying from RGBA drops alpha, which then reads as
    // 255.
    EXPECT_EQ(rgba.pixel(1, 0), (Pixel{1, 0, 10, 255}));
    Surface rgb(2, 1, false);
    rgb.copyFrom(numbered(2, 1, true), {0, 0, 2, 1}, {0, 0});
    EXPECT_EQ(rgb.pixel(1, 0), (Pixel{1, 0, 10, 255}));

    Surface self = numbered(4, 1, false);
    // Source and destination overlap, so copying front to back would repeat pixel 0 all along the
    // row; each x must hold the value x − 1 from before the copy.
    self.copyFrom(self, {0, 0, 3, 1}, {1, 0});
    for (int x = 1; x < 4; ++x) EXPECT_EQ(self.pixel(x, 0)[0], x - 1);
}

TEST(Surface, Flips) {
    Surface s = numbered(3, 2, false);
    s.flipVertical();
    // In two rows, a vertical flip swaps row 0 with row 1.
    EXPECT_EQ(s.pixel(2, 0), numbered(3, 2, false).pixel(2, 1));
    EXPECT_EQ(s.pixel(0, 1), numbered(3, 2, false).pixel(0, 0));
    s.flipVertical();
    s.flipHorizontal();
    // A horizontal flip of width 3 maps x to 2 − x, so column 1 stays.
    EXPECT_EQ(s.pixel(0, 0), numbered(3, 2, false).pixel(2, 0));
    EXPECT_EQ(s.pixel(1, 1), numbered(3, 2, false).pixel(1, 1));
}

}  // namespace
}  // namespace kit
