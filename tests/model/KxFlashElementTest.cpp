/*
 * Tests for KxFlashElement, which splits a period between a start and an end colour at a
 * percentage ratio. They cover the column split of the pattern and Zeq text made of a loop of
 * whole periods plus a replayed partial last period. They also cover period limits, colour
 * clamping, deriving the period from repeats (with and without lock sizing), change detection,
 * merging columns below the device's lower time limit, and the GL texture of a clone.
 */
#include "model/KxFlashElement.h"

#include <gtest/gtest.h>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;

const kit::Color RED(1, 0, 0);
const kit::Color BLUE(0, 0, 1);

TEST(KxFlashElementTest, RatioSetsTheShareOfStartColourColumns) {
    struct Case {
        int ratio;
        int startColumns;
    };
    // With a period of 100 ms the pattern has 100 columns, so the ratio is both the percentage and
    // the number of start-colour columns.
    for (const Case c : {Case{0, 0}, Case{50, 50}, Case{100, 100}, Case{30, 30}}) {
        SCOPED_TRACE(c.ratio);
        KxFlashElement e(RED, BLUE, c.ratio, 100);
        const kit::Surface s = e.renderPattern(DeviceType(136));
        ASSERT_EQ(s.size(), kit::ivec2(100, 136));
        int start = 0;
        for (int x = 0; x < 100; ++x) {
            const Rgb expected = x < c.ratio ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
            EXPECT_EQ(rgbAt(s, x, 135), expected) << x;
            // Start-colour columns are counted on the top row as well, to show the split is the
            // same on every row.
            start += rgbAt(s, x, 0) == Rgb{255, 0, 0};
        }
        EXPECT_EQ(start, c.startColumns);
    }
}

TEST(KxFlashElementTest, ZeqTextLoopsWholePeriodsAndPlaysThePartialLastOne) {
    KxFlashElement e(RED, BLUE, 30, 100);
    e.setTimes(2000, 3050);
    // 1050 ms holds ten whole 100 ms periods, looped as 1000 ms; the remaining 50 ms is written
    // out after the loop at 3000 (start) and 3030 (end colour at ratio 30).
    EXPECT_EQ(e.getZeqText("a"),
              "# flash\n"
              "2000ms: loop 1000ms\n"
              "\t0ms: setrgb a 0ms > 255, 0, 0\n"
              "\t30ms: setrgb a 0ms > 0, 0, 255\n"
              "\t100ms: end \n"
              "3000ms: setrgb a 0ms > 255, 0, 0\n"
              "3030ms: setrgb a 0ms > 0, 0, 255\n");

    // A 10 ms tail keeps the start colour at 3000 but drops the change at 3030, which lies past
    // the end at 3010.
    e.setTimes(2000, 3010);  // the partial period ends before the end colour
    const std::string text = e.getZeqText("a");
    EXPECT_NE(text.find("3000ms: setrgb a 0ms > 255, 0, 0\n"), std::string::npos);
    EXPECT_EQ(text.find("3030ms"), std::string::npos);

    // With 60 ms there is no whole period, so the loop length is 0 and both colour changes appear
    // only in the tail, at 0 and 30.
    e.setTimes(0, 60);  // shorter than one period: the loop is empty, the tail carries it all
    EXPECT_EQ(e.getZeqText("b"),
              "# flash\n0ms: loop 0ms\n\t0ms: setrgb b 0ms > 255, 0, 0\n\t30ms: setrgb b 0ms > 0, 0, 255\n"
              "\t100ms: end \n0ms: setrgb b 0ms > 255, 0, 0\n30ms: setrgb b 0ms > 0, 0, 255\n");
}

TEST(KxFlashElementTest, PeriodsBelowTheMinimumAreRaisedToIt) {
    // A period of 0 would divide by zero in the Zeq text; the repeats never set one below 10 ms.
    KxFlashElement loaded(RED, BLUE, 50, 0);
    // A loaded period of 0 is raised to the 10 ms minimum, as are −5 and 3 below.
    EXPECT_EQ(loaded.getPeriod(), 10);
    KxFlashElement e;
    e.setPeriod(-5);
    EXPECT_EQ(e.getPeriod(), 10);
    e.setParams(RED, BLUE, 50, 3);
    EXPECT_EQ(e.getPeriod(), 10);
    e.setPeriod(11);
    EXPECT_EQ(e.getPeriod(), 11);
    // A period of 0 becomes 10, so 25 ms holds two whole periods and the loop is 20 ms.
    e.setPeriod(0);
    e.setTimes(0, 25);
    EXPECT_EQ(e.getZeqText("a").substr(0, 26), "# flash\n0ms: loop 20ms\n\t0m");
    // A 10 ms period over 100 columns gives 100 us per column.
    EXPECT_DOUBLE_EQ(e.getScaleMicros(DeviceType(136)), 100);
}

TEST(KxFlashElementTest, ColoursAreClampedInConstructorAndSetters) {
    KxFlashElement e(kit::Color(3, 0, 0), kit::Color(0, 0, -2), 50, 100);
    EXPECT_EQ(e.getStartColor(), RED);
    EXPECT_EQ(e.getEndColor(), kit::Color(0, 0, 0));
    e.setColorEnd(kit::Color(0, 1.01f, 0));
    e.setColorStart(kit::Color(-1, 0, 2));
    EXPECT_EQ(e.getEndColor(), kit::Color(0, 1, 0));
    EXPECT_EQ(e.getStartColor(), BLUE);
    // getColor and getColorEnd both return the start colour, not the end colour.
    EXPECT_EQ(e.getColor(), BLUE);
    EXPECT_EQ(e.getColorEnd(), BLUE);  // both give the start colour
}

TEST(KxFlashElementTest, RepeatsSetThePeriod) {
    const DeviceType d(136);
    KxFlashElement e;
    e.setTimes(0, 100);
    // 100 ms over 2.5 repeats gives 40 ms; below, 10 / 5 = 2 is raised to 10, and 1000000 / 1 is
    // capped at 60000.
    e.setRepeats(2.5, d);
    EXPECT_EQ(e.getPeriod(), 40);
    e.setTimes(0, 10);
    e.setRepeats(5, d);
    EXPECT_EQ(e.getPeriod(), 10);
    e.setTimes(0, 1000000);
    e.setRepeats(1, d);
    EXPECT_EQ(e.getPeriod(), 60000);

    // Lock sizing keeps the number of periods when the end moves.
    KxFlashElement locked(RED, BLUE, 50, 100);
    locked.setTimes(0, 1000);
    locked.lockSizing = true;
    // 1000 ms at a 100 ms period is 10 repeats; with lock sizing, moving the end to 2000 keeps 10
    // repeats by doubling the period to 200.
    EXPECT_DOUBLE_EQ(locked.getRepeats(d), 10);
    locked.setEndTime(2000, d);
    EXPECT_EQ(locked.getPeriod(), 200);
    EXPECT_NEAR(locked.getRepeats(d), 10, 1e-9);
    EXPECT_TRUE(locked.isLockSizing());
}

TEST(KxFlashElementTest, ChangeDetectionCoversRatioAndPeriod) {
    KxFlashElement e;
    e.setTimes(0, 500);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    // Ratio and period changes are each reported by hasChanged.
    e.setRatio(20);
    EXPECT_TRUE(e.hasChanged());
    e.setPeriod(300);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
}

TEST(KxFlashElementTest, ShortColumnsAreMergedForThePropsLowerLimit) {
    // A 10 ms period over 100 columns is 100 us per column, below the device's 285 us limit, so
    // columns are merged: 100 × 100 / 285 truncates to 35.
    KxFlashElement e(RED, BLUE, 50, 10);  // 100 us per column
    e.setTimes(0, 1000);
    const auto data = e.getElementData(DeviceType(136));  // lower limit 285 us
    EXPECT_DOUBLE_EQ(data->scaleMicros, 100);
    EXPECT_DOUBLE_EQ(data->limitedScaleMicros, 285);
    EXPECT_EQ(data->surface.width(), 35);  // trunc(100 ÷ 2.85)
}

class KxFlashElementGlTest : public test::GlFixture {};

TEST_F(KxFlashElementGlTest, TextureSplitsAtTheRatioAndFollowsChanges) {
    KxFlashElement e(RED, BLUE, 30, 100);
    kit::Surface pixels = e.getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(100, 200));
    EXPECT_EQ(rgbAt(pixels, 29, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 30, 199), (Rgb{0, 0, 255}));

    auto copy = std::static_pointer_cast<KxFlashElement>(e.clone());
    copy->setRatio(80);
    pixels = copy->getTexture()->read();
    EXPECT_EQ(rgbAt(pixels, 79, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 80, 100), (Rgb{0, 0, 255}));
    // The original keeps its ratio of 30, so its column 50 stays in the end colour after the copy
    // is changed.
    EXPECT_EQ(rgbAt(e.getTexture()->read(), 50, 100), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace bw
