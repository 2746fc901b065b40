/*
 * Tests ImgElement, which turns a picture into a pattern of columns sized for a DeviceType and
 * draws itself on the timeline. Most tests build the element with showing(), which gives it image
 * id 3, a surface and, optionally, a preview texture. They then call renderPattern and read pixels
 * of the result, with repeat, offsets, mirrors, flips and colour changes set through
 * ImgAdjustments. Other tests cover the timing values (scale, repeats, column time), the
 * read-and-clear change flags, draw requests recorded through a RecordingPainter, the GL texture,
 * and, through the timeline's own painter into a frame buffer, the mark shown when a picture could
 * not be read.
 */
#include "model/ImgElement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/Globals.h"
#include "kit/Files.h"
#include "kit/GlTexture.h"
#include "kit/Image.h"
#include "model/ElementTestSupport.h"
#include "model/ImageStore.h"
#include "support/DrawTestSupport.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "timeline/TimelinePainter.h"
#include "ui/UiComponent.h"
#include "utils/Hsluv.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;
using Call = test::RecordingPainter::Call;
using PixelAt = std::function<Rgb(int x, int y)>;

// Builds an opaque surface pixel by pixel from at. Values are cast to uint8_t, so every caller
// keeps them within 0 to 255.
kit::SurfaceRef picture(int w, int h, const PixelAt& at) {
    auto s = std::make_shared<kit::Surface>(w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = at(x, y);
            s->setPixel(x, y, {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255});
        }
    }
    return s;
}

kit::SurfaceRef plain(int w, int h, Rgb c) {
    return picture(w, h, [c](int, int) { return c; });
}

// Red in the top half, blue in the bottom half.
kit::SurfaceRef redOverBlue(int w, int h) {
    // Integer h / 2 puts the split at row 50 for h = 100 and at row 15 for h = 30. For an odd h
    // the blue half gets the extra row.
    return picture(w, h, [h](int, int y) { return y < h / 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
}

std::shared_ptr<ImgElement> showing(const kit::SurfaceRef& s, kit::gl::TextureRef texture = nullptr) {
    auto e = std::make_shared<ImgElement>();
    e->setImage(nullptr, 3, s, std::move(texture));
    // Times of 0 to 1000 ms give each test a one-second element unless it sets its own.
    e->setTimes(0, 1000);
    return e;
}

ImgAdjustments withRepeat(double repeatV) {
    ImgAdjustments a;
    a.adjRepeatV = repeatV;
    return a;
}

TEST(ImgElementTest, PatternWidthFollowsThePictureAndTheColumnHeight) {
    auto e = showing(plain(400, 100, {9, 9, 9}));
    const DeviceType d(200);
    // The picture is scaled to the column height, so a 400 x 100 picture at 200 rows is 400 * 200
    // / 100 = 800 columns. With repeat 2 it fits into 100 rows, which gives 400 columns.
    EXPECT_DOUBLE_EQ(e->getPatternWidth(d), 800);
    EXPECT_EQ(e->renderPattern(d).size(), kit::ivec2(800, 200));
    e->setAdjustments(withRepeat(2));
    EXPECT_DOUBLE_EQ(e->getPatternWidth(d), 400);
    e->setAdjustments(ImgAdjustments{});
    // With lockSizing the width is 400 again, and column scale 0.5 turns the 420-us base column
    // into 840 us.
    e->lockSizing = true;
    EXPECT_DOUBLE_EQ(e->getPatternWidth(d), 400);
    EXPECT_DOUBLE_EQ(e->getColumnScale(d), 0.5);
    EXPECT_DOUBLE_EQ(e->getScaleMicros(d), 420 / 0.5);

    // At 200 rows, a 10000 x 200 picture would need 10000 columns and is capped at 8192. A 1 x 500
    // picture scales to 0.4 columns and is kept at 1.
    EXPECT_EQ(showing(plain(10000, 200, {0, 0, 0}))->getPatternWidthInt(d), 8192);
    EXPECT_EQ(showing(plain(1, 500, {0, 0, 0}))->getPatternWidthInt(d), 1);
}

TEST(ImgElementTest, OriginalScaleShowsOnePicturePixelPerLed) {
    auto e = showing(plain(20, 50, {1, 2, 3}));
    const DeviceType d(200);
    // The 50-row picture on 200 rows gives 200 / 50 = 4. Mirroring Y doubles the picture's height
    // to 100, which halves the scale to 2.
    EXPECT_DOUBLE_EQ(e->getOriginalScale(d), 4);
    EXPECT_DOUBLE_EQ(e->getOriginalScale(DeviceType()), 1);  // no prop chosen
    ImgAdjustments mirrored;
    mirrored.adjMirrorY = true;
    e->setAdjustments(mirrored);
    EXPECT_DOUBLE_EQ(e->getOriginalScale(d), 2);
    e->setAdjustments(ImgAdjustments{});
    // Keeping the original size sets the vertical repeat to that scale of 4. The pattern is then
    // 20 * 50 / 50 = 20 columns, the picture's own width.
    e->setKeepOriginalSize(true, d);
    EXPECT_DOUBLE_EQ(e->getAdjustments().adjRepeatV, 4);
    EXPECT_DOUBLE_EQ(e->getPatternWidth(d), 20);
    EXPECT_TRUE(e->isSizingChanged());
}

TEST(ImgElementTest, SmallPicturesKeepSharpEdges) {
    struct Case {
        int height;
        bool sharp;
    };
    // Both cases double the picture's height, but only the 30-row one is expected to stay pure.
    // Sharp scaling therefore depends on the picture's size, not on the scale factor.
    for (const Case c : {Case{30, true}, Case{41, false}}) {
        auto e = showing(redOverBlue(1, c.height));
        const kit::Surface s = e->renderPattern(DeviceType(136, c.height * 2));
        bool pure = true;
        for (int y = 0; y < s.height(); ++y) {
            const Rgb p = rgbAt(s, 0, y);
            pure = pure && (p == Rgb{255, 0, 0} || p == Rgb{0, 0, 255});
        }
        EXPECT_EQ(pure, c.sharp) << c.height;
    }
}

TEST(ImgElementTest, VerticalRepeatIsLeftToHoopsButStackedForImageProps) {
    auto e = showing(redOverBlue(10, 100));
    e->setAdjustments(withRepeat(2));
    // On hoop with 150 rows, repeat 2 gives 75-row patterns and leaves the repeating to the
    // device. The width follows the 75-row height: 10 * 75 / 100 = 7.5, kept as 7.
    const DeviceType hoop(4, 150);
    EXPECT_EQ(e->getImageRows(hoop), 75);
    const kit::Surface h = e->renderPattern(hoop);
    EXPECT_EQ(h.size(), kit::ivec2(7, 75));
    EXPECT_EQ(rgbAt(h, 3, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(h, 3, 70), (Rgb{0, 0, 255}));

    // On poi both 75-row copies are stacked into one 150-row pattern, each with red in its upper
    // half.
    const DeviceType poi(136, 150);
    EXPECT_EQ(e->getImageRows(poi), 150);
    const kit::Surface p = e->renderPattern(poi);
    ASSERT_EQ(p.size(), kit::ivec2(7, 150));
    for (const int y : {5, 80}) EXPECT_EQ(rgbAt(p, 3, y), (Rgb{255, 0, 0})) << y;
    for (const int y : {70, 145}) EXPECT_EQ(rgbAt(p, 3, y), (Rgb{0, 0, 255})) << y;
}

TEST(ImgElementTest, KeptOriginalSizeOnAHoopShowsTheBottomRowsUnscaled) {
    // Row y has red value y, so a pixel's red tells which picture row it came from.
    auto e = showing(picture(3, 200, [](int, int y) { return Rgb{y, 0, 0}; }));
    const DeviceType hoop(4);  // 147 LEDs
    e->setKeepOriginalSize(true, hoop);
    const kit::Surface s = e->renderPattern(hoop);
    ASSERT_EQ(s.size(), kit::ivec2(3, 147));
    // With 147 LEDs and the original size kept, only the last 147 of the 200 rows are shown, one
    // to one: picture rows 53 to 199.
    EXPECT_EQ(rgbAt(s, 1, 0), (Rgb{53, 0, 0}));
    EXPECT_EQ(rgbAt(s, 1, 146), (Rgb{199, 0, 0}));
}

TEST(ImgElementTest, OffsetsSqueezeOrCropThePicture) {
    // Row y of the picture has the grey value y, so the rows of the pattern tell where they came from.
    auto e = showing(picture(1, 200, [](int, int y) { return Rgb{y, y, y}; }));
    const DeviceType d(200);
    struct Case {
        float top, bottom;
        int row;
        int value;
    };
    // Top 0.25 squeezes the picture into rows 50 to 199, so rows 0 to 49 repeat picture row 0 and
    // row 125 shows (125 - 50) * 200 / 150 = 100. With top -0.25 the shown part starts at picture
    // row 40, and row 100 shows 40 + 100 * 0.8 = 120. Bottom 0.25 squeezes the picture into rows 0
    // to 149, so row 75 shows 100 and row 160 repeats the last row.
    const Case cases[] = {
        {0.25f, 0, 0, 0},     {0.25f, 0, 49, 0},     {0.25f, 0, 125, 100},  {0.25f, 0, 199, 199},
        {-0.25f, 0, 0, 40},   {-0.25f, 0, 100, 120}, {-0.25f, 0, 199, 199}, {0, 0.25f, 0, 0},
        {0, 0.25f, 160, 199}, {0, 0.25f, 75, 100},
    };
    for (const Case& c : cases) {
        ImgAdjustments a;
        a.adjOffsetTop = c.top;
        a.adjOffsetBottom = c.bottom;
        e->setAdjustments(a);
        const kit::Surface s = e->renderPattern(d);
        ASSERT_EQ(s.size(), kit::ivec2(1, 200));
        // Tolerance 2 allows for blending between neighbouring picture rows.
        EXPECT_TRUE(test::near(rgbAt(s, 0, c.row), {c.value, c.value, c.value}, 2))
            << c.top << " " << c.bottom << " row " << c.row << ": " << rgbAt(s, 0, c.row)[0];
    }
}

TEST(ImgElementTest, AnOffsetFarAboveOneStretchesTheEdgeRowOverTheWholePattern) {
    // 8192 columns: the stretched edge band must stop at the pattern's edge instead of asking for
    // hundreds of millions of pixels.
    auto e = showing(redOverBlue(4096, 100));
    ImgAdjustments a;
    a.adjOffsetTop = 1000;
    e->setAdjustments(a);
    kit::Surface s;
    ASSERT_NO_THROW(s = e->renderPattern(DeviceType(200)));
    // 4096 columns scaled from 100 to 200 rows is exactly the 8192-column cap.
    ASSERT_EQ(s.size(), kit::ivec2(8192, 200));
    // The top and bottom rows match and are red: the picture's top edge row fills the whole
    // column.
    EXPECT_EQ(rgbAt(s, 4000, 199), rgbAt(s, 4000, 0));
    EXPECT_EQ(rgbAt(s, 4000, 0)[0], 255);
}

TEST(ImgElementTest, MirrorsAndFlips) {
    // Grey rising to the right and down.
    auto e = showing(picture(16, 16, [](int x, int y) { return Rgb{x * 16, y * 16, 0}; }));
    const DeviceType d(136, 16);
    auto patternWith = [&](auto set) {
        ImgAdjustments a;
        set(a);
        e->setAdjustments(a);
        return e->renderPattern(d);
    };
    // Flipping both axes brings the far corner, at 240 red and 240 green, to the top left.
    const kit::Surface flipped = patternWith([](ImgAdjustments& a) { a.adjFlipX = a.adjFlipY = true; });
    EXPECT_EQ(rgbAt(flipped, 0, 0), (Rgb{240, 240, 0}));
    EXPECT_EQ(rgbAt(flipped, 15, 15), (Rgb{0, 0, 0}));

    const kit::Surface mirrored = patternWith([](ImgAdjustments& a) { a.adjMirrorX = a.adjMirrorY = true; });
    // Mirroring both axes keeps the 16 x 16 size and makes each half the reverse of the other,
    // within 1 for rounding.
    ASSERT_EQ(mirrored.size(), kit::ivec2(16, 16));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(test::near(rgbAt(mirrored, i, 3), rgbAt(mirrored, 15 - i, 3), 1)) << i;
        EXPECT_TRUE(test::near(rgbAt(mirrored, 3, i), rgbAt(mirrored, 3, 15 - i), 1)) << i;
    }
    EXPECT_LT(rgbAt(mirrored, 0, 0)[0], 20);   // the original's corner stays top left
    EXPECT_GT(rgbAt(mirrored, 7, 7)[0], 200);  // its far corner meets the mirrors in the middle
}

TEST(ImgElementTest, ColourAdjustments) {
    auto e = showing(plain(4, 4, {255, 0, 0}));
    auto white = showing(plain(4, 4, {255, 255, 255}));
    const DeviceType d(136, 4);
    // greenHue is pure green's HSLuv hue in degrees. Dividing it by 360 gives the 0 to 1 range
    // that adjRecolorHue takes.
    double greenHue = 0, s = 0, l = 0;
    utils::rgbToHsluv(0, 1, 0, &greenHue, &s, &l);
    struct Case {
        const char* name;
        std::function<void(ImgAdjustments&)> set;
        bool onWhite;
        Rgb expected;
    };
    // Brightness is tried on white, where 0.5 gives 127. The other cases start from pure red, and
    // adjHueShift is a fraction of a full turn, so 1/3 moves red to green.
    const Case cases[] = {
        {"brightness", [](ImgAdjustments& a) { a.adjBrightness = 0.5f; }, true, {127, 127, 127}},
        {"contrast", [](ImgAdjustments& a) { a.adjContrast = 0; }, false, {127, 127, 127}},
        {"contrast up", [](ImgAdjustments& a) { a.adjContrast = 2; }, false, {255, 0, 0}},
        {"saturation", [](ImgAdjustments& a) { a.adjSaturation = 0; }, false, {255, 255, 255}},
        {"hue shift", [](ImgAdjustments& a) { a.adjHueShift = 1.0f / 3; }, false, {0, 255, 0}},
        {"recolour",
         [greenHue](ImgAdjustments& a) {
             a.adjRecolor = true;
             a.adjRecolorHue = static_cast<float>(greenHue / 360);
         },
         false,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ImgAdjustments a;
        c.set(a);
        auto& element = c.onWhite ? white : e;
        element->setAdjustments(a);
        // isAdjusted is true in every case, including contrast 2, whose pixels come out unchanged.
        EXPECT_TRUE(element->isAdjusted()) << c.name;
        const Rgb p = rgbAt(element->renderPattern(d), 2, 2);
        if (std::string(c.name) == "recolour") {
            // Red's lightness and saturation with green's hue: green dominates.
            EXPECT_GT(p[1], p[0]) << c.name;
            EXPECT_GT(p[1], p[2]) << c.name;
        } else {
            EXPECT_TRUE(test::near(p, c.expected, 1)) << c.name << ": " << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

TEST(ImgElementTest, AdjustingManyColoursKeepsEveryPixelItsOwn) {
    // A full turn of hue changes nothing, whatever colours share a slot of the look-up table.
    const kit::SurfaceRef s = picture(64, 64, [](int x, int y) { return Rgb{x * 4, y * 4, (x + y) * 2}; });
    auto e = showing(s);
    ImgAdjustments turn;
    // A hue shift of 1 is a full turn, just as 1/3 was a third of one in the colour adjustment
    // test.
    turn.adjHueShift = 1;
    e->setAdjustments(turn);
    const kit::Surface adjusted = e->renderPattern(DeviceType(136, 64));
    ASSERT_EQ(adjusted.size(), kit::ivec2(64, 64));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // ASSERT stops at the first differing pixel instead of reporting thousands.
            ASSERT_TRUE(test::near(rgbAt(adjusted, x, y), rgbAt(*s, x, y), 1)) << x << ", " << y;
        }
    }
}

TEST(ImgElementTest, PicturesWithAlphaGiveRgbPatterns) {
    // The fill is fully opaque, so the expected RGB is the fill colour itself, also on the doubled
    // 8-row pattern.
    auto s = std::make_shared<kit::Surface>(4, 4, true);
    s->fill({10, 20, 30, 255});
    const kit::Surface p = showing(s)->renderPattern(DeviceType(136, 8));
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(rgbAt(p, 3, 7), (Rgb{10, 20, 30}));
}

TEST(ImgElementTest, KxPropsGetBlackInsteadOfThePicture) {
    auto e = showing(plain(4, 4, {255, 0, 0}));
    e->setTimes(0, 500);
    EXPECT_EQ(e->getZeqText("a"),
              "\n# INVALID ELEMENT - IMAGE REPLACED WITH BLACK COLOR \n0ms: setrgb a 0ms > 0,0,0 \n");
    EXPECT_FALSE(e->canPlayOn(DeviceType(1)));
    EXPECT_FALSE(e->canPlayOn(DeviceType(2)));
    EXPECT_TRUE(e->canPlayOn(DeviceType(4)));
    EXPECT_TRUE(e->canPlayOn(DeviceType(12)));
}

TEST(ImgElementTest, ColumnTimeRoundsTheElementToWholeColumns) {
    auto e = showing(plain(100, 100, {0, 0, 0}));
    const DeviceType d(136, 100);
    // 1000 ms of 420-us columns: 23.8 repeats of 100 columns, rounded down to 2380 columns.
    EXPECT_DOUBLE_EQ(e->getColumnMicros(d), 1000000.0 / 2380);
    const auto data = e->getElementData(d);
    // getElementData carries the same column time, and the surface keeps the picture's 100 x 100
    // size because the device has 100 rows.
    EXPECT_DOUBLE_EQ(data->scaleMicros, 1000000.0 / 2380);
    EXPECT_EQ(data->surface.size(), kit::ivec2(100, 100));
}

TEST(ImgElementTest, RepeatsSetTheScaleWithinItsLimits) {
    auto e = showing(plain(100, 100, {0, 0, 0}));
    const DeviceType d(136, 100);
    e->setRepeats(10, d);  // 1000 ms ÷ 10 ÷ 100 columns = 1000 us
    // scale is the column time over the 420-us base: 1000 / 420.
    EXPECT_DOUBLE_EQ(e->scale, 1000.0 / 420);
    EXPECT_NEAR(e->getRepeats(d), 10, 1e-9);
    // Extreme repeat counts are clamped: a huge count gives the minimum scale 0.001 and a tiny one
    // the maximum 10000.
    e->setRepeats(1e9, d);
    EXPECT_DOUBLE_EQ(e->scale, 0.001);
    e->setRepeats(1e-9, d);
    EXPECT_DOUBLE_EQ(e->scale, 10000);

    // Lock sizing keeps the repeats when an end moves: the scale follows the duration.
    e->setRepeats(10, d);
    e->lockSizing = true;
    e->setEndTime(3000, d);
    EXPECT_NEAR(e->getRepeats(d), 10, 1e-9);
    // 3000 ms with 10 repeats of 100 columns gives 3000-us columns, so scale is 3000 / 420.
    EXPECT_DOUBLE_EQ(e->scale, 3000.0 / 420);

    ImgElement fresh;  // no picture yet: still a fresh copy
    fresh.setRepeats(2, d);
    // setRepeats leaves a fresh copy's scale at 1.
    EXPECT_DOUBLE_EQ(fresh.scale, 1);
    auto generator = e->makeGeneratorCopy();
    generator->setRepeats(30, d);
    EXPECT_DOUBLE_EQ(generator->scale, 1000.0 / 420);
}

TEST(ImgElementTest, ADeviceChangeKeepsLockedRepeatsAndTheOriginalSize) {
    auto e = showing(plain(200, 100, {0, 0, 0}));
    // poi and maxi differ in height: 136 rows against 200.
    const DeviceType poi(136), maxi(200);
    e->lockSizing = true;
    const double repeats = e->getRepeats(poi);
    // With lockSizing the repeat count survives the device change, and the element reports that
    // its options changed.
    e->onDeviceTypeChanged(poi, maxi);
    EXPECT_NEAR(e->getRepeats(maxi), repeats, 1e-9);
    EXPECT_TRUE(e->takeOptionsChanged());

    e->lockSizing = false;
    e->setKeepOriginalSize(true, poi);
    // Original size on poi gives 136 rows over the 100-row picture, a repeat of 1.36. On maxi it
    // becomes 200 / 100 = 2.
    EXPECT_DOUBLE_EQ(e->getAdjustments().adjRepeatV, 1.36);
    // This reads and clears the flag, so the next read shows only what the device change did.
    e->hasChanged();
    e->onDeviceTypeChanged(poi, maxi);
    EXPECT_DOUBLE_EQ(e->getAdjustments().adjRepeatV, 2);
    EXPECT_TRUE(e->hasChanged());
    EXPECT_TRUE(e->takeOptionsChanged());

    // With the same device before and after, nothing changes, so both flags stay false.
    e->onDeviceTypeChanged(maxi, maxi);
    EXPECT_FALSE(e->takeOptionsChanged());
    EXPECT_FALSE(e->hasChanged());
}

TEST(ImgElementTest, ChangeDetection) {
    auto e = showing(plain(4, 4, {0, 0, 0}));
    // hasChanged reads and clears: it is true once after setup, then false.
    EXPECT_TRUE(e->hasChanged());
    EXPECT_FALSE(e->hasChanged());
    e->setAdjustments(e->getAdjustments());  // unchanged values still count once
    EXPECT_TRUE(e->hasChanged());
    EXPECT_FALSE(e->hasChanged());
    e->setLockSizing(true, DeviceType(136));
    EXPECT_TRUE(e->hasChanged());
    // A plain write to the spacing field is noticed without any setter.
    e->spacing = 3;
    EXPECT_TRUE(e->hasChanged());
    EXPECT_FALSE(e->hasChanged());

    // A clone is not a fresh copy, keeps image id 3, starts with no pending change and renders the
    // same pattern.
    auto copy = e->clone();
    EXPECT_FALSE(copy->isFreshCopy());
    EXPECT_EQ(copy->getImageId(), 3);
    EXPECT_FALSE(copy->hasChanged());
    EXPECT_EQ(copy->renderPattern(DeviceType(200)), e->renderPattern(DeviceType(200)));
}

TEST(ImgElementTest, UnusableAdjustmentsReadAsDefaults) {
    auto e = showing(plain(10, 10, {10, 20, 30}));
    // The expectations show that NaN and infinity are refused and the affected fields read as
    // defaults: repeat 1, top offset 0, contrast 1.
    e->setAdjustments(0, false, false, false, false, NAN, 0, INFINITY, 1, 1, 0, false, 0);
    EXPECT_DOUBLE_EQ(e->getAdjustments().adjRepeatV, 1);
    EXPECT_EQ(e->getAdjustments().adjOffsetTop, 0);
    EXPECT_EQ(e->getAdjustments().adjContrast, 1);
    // A negative repeat also reads as 1, so the 10 x 10 picture scales to 200 x 200.
    e->setAdjustments(withRepeat(-2));
    EXPECT_DOUBLE_EQ(e->getAdjustments().adjRepeatV, 1);
    EXPECT_EQ(e->renderPattern(DeviceType(200)).size(), kit::ivec2(200, 200));
}

TEST(ImgElementTest, DrawsGreyOnKxTracksAndWithIconsElsewhere) {
    test::PainterScope scope;
    auto e = showing(plain(200, 200, {0, 0, 0}));
    e->lockSizing = true;
    e->setTimes(0, 2000);
    // On DeviceType(1) the picture is drawn as a texture area at full grayscale.
    e->draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(1), 0.5f);
    ASSERT_EQ(scope.painter->calls.size(), 2u);
    EXPECT_EQ(scope.painter->calls[0].kind, Call::TextureArea);
    EXPECT_FLOAT_EQ(scope.painter->calls[0].grayscale, 1);
    // Only the alert icon, untinted, in the lower left corner: no lock icon on a KX1 track.
    EXPECT_EQ(scope.painter->calls[1].kind, Call::Icon);
    EXPECT_EQ(scope.painter->calls[1].icon, ModelIcon::Alert);
    // The icon spans x 3 to 17 and y 64 to 77, so it sits 3 px inside the lower left corner of the
    // 80-px track.
    EXPECT_EQ(scope.painter->calls[1].rect, kit::Rect(3, 64, 17, 77));
    EXPECT_FLOAT_EQ(scope.painter->calls[1].alpha, 1);

    scope.painter->calls.clear();
    e->draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(136), 0.5f);
    // Lock sizing on DeviceType(136) gives one realtime draw and one icon. Keeping the original
    // size adds a second icon.
    EXPECT_EQ(scope.painter->count(Call::Realtime), 1);  // lock-sized
    EXPECT_EQ(scope.painter->count(Call::Icon), 1);
    scope.painter->calls.clear();
    e->setKeepOriginalSize(true, DeviceType(136));
    e->draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(136), 0.5f);
    EXPECT_EQ(scope.painter->count(Call::Icon), 2);
}

TEST(ImgElementTest, MadeFromTheImageStore) {
    test::TempDir dir;
    const auto savedTmp = globTmpDir;
    globTmpDir = dir.path();
    // globTmpDir is redirected first, so the store keeps its copy inside the temporary directory.
    kit::writeImage(dir / "stripes.png", *redOverBlue(20, 10));
    ImageStore store;
    const int32_t id = store.loadImage(dir / "stripes.png");
    // The arguments are the id, scale 2, spacing 1, lock sizing on and the store, as the checks
    // below read them back.
    ImgElement e(id, 2, 1, true, &store);
    EXPECT_EQ(e.getImageId(), id);
    EXPECT_EQ(e.getImageStore(), &store);
    EXPECT_FALSE(e.isFreshCopy());
    EXPECT_DOUBLE_EQ(e.scale, 2);
    EXPECT_DOUBLE_EQ(e.spacing, 1);
    EXPECT_TRUE(e.isLockSizing());
    // The texture size is the picture's own 20 x 10, not a size derived from the 136-row device.
    EXPECT_EQ(e.getTextureSize(DeviceType(136)), kit::ivec2(20, 10));
    // Two reads in a row are never both true, because the first read clears the flag.
    EXPECT_FALSE(e.hasChanged() && e.hasChanged());
    // An id the store does not hold makes the constructor throw.
    EXPECT_THROW(ImgElement(id + 1, 1, 0, false, &store), std::out_of_range);
    globTmpDir = savedTmp;
}

class ImgElementGlTest : public test::GlFixture {};

TEST_F(ImgElementGlTest, TextureShowsThePictureWithItsAdjustments) {
    const kit::SurfaceRef s = picture(8, 4, [](int x, int) {
        return x < 4 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    });
    // Repeat wrapping is set here so the last check can tell whether the element altered the
    // texture it was given.
    const kit::gl::TextureRef preview =
        kit::gl::Texture::create(*s, kit::gl::TexFormat().wrap(kit::gl::Wrap::Repeat));
    auto e = showing(s, preview);
    // Without adjustments the texture shows the picture unchanged: red on the left, blue on the
    // right.
    kit::Surface pixels = e->getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(8, 4));
    EXPECT_EQ(rgbAt(pixels, 1, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 6, 2), (Rgb{0, 0, 255}));

    ImgAdjustments a;
    a.adjFlipX = true;
    a.adjBrightness = 0.5f;
    e->setAdjustments(a);
    // Flipping X swaps the halves and brightness 0.5 halves the values, so (1, 1) turns dark blue
    // and (6, 2) dark red.
    pixels = e->getTexture()->read();
    EXPECT_TRUE(test::near(rgbAt(pixels, 1, 1), {0, 0, 127}, 1));
    EXPECT_TRUE(test::near(rgbAt(pixels, 6, 2), {127, 0, 0}, 1));
    EXPECT_EQ(preview->format().wrapS, kit::gl::Wrap::Repeat);  // the store's texture is left as it was

    a = ImgAdjustments{};
    a.adjMirrorX = true;
    e->setAdjustments(a);
    // Mirroring X squeezes the picture into the left four columns and reflects it into the right
    // four, so both outer columns are red and column 3 is blue.
    pixels = e->getTexture()->read();
    EXPECT_EQ(rgbAt(pixels, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 7, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 3, 1), (Rgb{0, 0, 255}));
}

// The timeline's own painter into a frame buffer: an element whose picture the project could not read
// shows the missing-picture mark (stripes of the mark's red on its grey, inside a red frame), on the
// track and while dragged, and nothing outside its rectangle.
class ImgElementDrawTest : public test::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        savedTmp = globTmpDir;
        globTmpDir = dir.path();
        // The frame buffer's size is reported as the window, and the timeline's own painter draws
        // into it.
        setAppWindowSizeSource([] { return kit::ivec2{WIDTH, HEIGHT}; });
        setModelPainter(std::make_shared<TimelinePainter>());
    }
    void TearDown() override {
        // The painter and size source are cleared again, so later tests start without them.
        setModelPainter(nullptr);
        setAppWindowSizeSource({});
        globTmpDir = savedTmp;
        DrawFixture::TearDown();
    }
    // Pixels of the area by kind: the mark's red, the mark's grey, and anything else that is lit.
    struct Census {
        int stripe = 0, ground = 0, other = 0;
    };
    static Census census(const kit::Surface& s, kit::Area a) {
        // A pixel matches when each channel lies within 4 of the colour's 0 to 1 channel scaled to
        // 255. Alpha is ignored.
        const auto near = [](const auto& p, const kit::ColorA& c) {
            return std::abs(p[0] - c.r * 255) < 4 && std::abs(p[1] - c.g * 255) < 4 &&
                   std::abs(p[2] - c.b * 255) < 4;
        };
        Census n;
        for (int y = a.y1; y < a.y2; ++y)
            for (int x = a.x1; x < a.x2; ++x) {
                const auto p = s.pixel(x, y);
                // A pixel in the mark's red counts only as stripe. Any lit pixel that matches
                // neither colour counts as other, and unlit pixels are not counted.
                if (near(p, ImgElement::MISSING_STRIPE))
                    ++n.stripe;
                else if (near(p, ImgElement::MISSING_GROUND))
                    ++n.ground;
                else if (lit(s, x, y))
                    ++n.other;
            }
        return n;
    }

    test::TempDir dir;
    std::filesystem::path savedTmp;
};

TEST_F(ImgElementDrawTest, AnElementWithoutItsPictureShowsTheMissingPictureMark) {
    kit::writeFile(dir / "Checker.png", "not a picture");
    ImageStore store;
    // addUnreadable registers the file without a picture, so an element built from that id has its
    // picture missing.
    const int32_t id = store.addUnreadable(dir / "Checker.png");
    ImgElement broken(id, 1, 0, false, &store);
    ASSERT_TRUE(broken.isPictureMissing());
    broken.setTimes(0, 1000);
    // 1000 ms at 0.16 px/ms is 160 px, so with the origin at 20 the element spans x 20 to 180.
    const float zoom = 160.0f / 1000;  // the element is 160 px long
    const float originX = 20;          // px
    const auto savedZoom = globZoom;
    globZoom = zoom;

    broken.draw(kit::Rect(0, 40, WIDTH, 120), originX, DeviceType(136), 1);
    kit::Surface s = render();
    // The zoom is put back right after rendering, before any check runs.
    globZoom = savedZoom;
    const kit::Area element{20, 40, 180, 120};
    // The sampled band lies 2 px inside the element on each side and is 18 rows tall. It holds
    // (160 - 4) * 18 = 2808 pixels.
    const Census inside = census(s, {element.x1 + 2, element.y1 + 2, element.x2 - 2, element.y1 + 20});
    const int area = (element.x2 - element.x1 - 4) * 18;
    // Half stripe, half ground, every row of it, and nothing else but the icon in its corner.
    EXPECT_GT(inside.stripe, area / 3);
    EXPECT_GT(inside.ground, area / 3);
    EXPECT_EQ(inside.other, 0);
    // The stripes lean: the red of a row lies elsewhere than the red of the row 4 below it.
    const auto redOf = [&s](int y) {
        std::vector<bool> red;
        // A pixel counts as red when its red is above 120 and its green below 60, which no grey
        // meets.
        for (int x = 22; x < 178; ++x) red.push_back(s.pixel(x, y)[0] > 120 && s.pixel(x, y)[1] < 60);
        return red;
    };
    EXPECT_NE(redOf(50), redOf(54));
    // The frame runs round the whole rectangle; outside it nothing is drawn.
    EXPECT_EQ(census(s, {element.x1, 60, element.x1 + 1, 61}).stripe, 1);
    EXPECT_EQ(census(s, {element.x2 - 1, 60, element.x2, 61}).stripe, 1);
    // Above the element's rows, below them and to their right, no stripe colour appears.
    EXPECT_EQ(census(s, {0, 0, WIDTH, element.y1}).stripe + census(s, {0, element.y2, WIDTH, HEIGHT}).stripe,
              0);
    EXPECT_EQ(census(s, {element.x2, 0, WIDTH, HEIGHT}).stripe, 0);

    // Dragged, it carries the same mark.
    Draw::clear({0, 0, 0});
    globZoom = zoom;
    // The dragged element is drawn at (30, 150), and the checks sample from 4 px inside that
    // corner.
    broken.drawAt({30, 150}, 0, 60, DeviceType(136), 1, 0);
    s = render();
    globZoom = savedZoom;
    EXPECT_GT(census(s, {34, 154, 150, 170}).stripe, 0);
    EXPECT_GT(census(s, {34, 154, 150, 170}).ground, 0);
}

}  // namespace
}  // namespace bw
