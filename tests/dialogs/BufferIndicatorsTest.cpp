// The configurator's buffer bars: labels, the A/B parts, where a segment and its chip stand, the
// shared running colours, and that a segment shows the hues its addresses have on the whole bar.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/BufferAbIndicator.h"
#include "dialogs/BufferSegmentIndicator.h"
#include "dialogs/BufferSizeIndicator.h"
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

namespace bw::test {
namespace {

using kit::Rect;

const Rect PAGE{0, 0, 600, 400};
const BufferIndicatorStyle WIDE{0, 0, 442};

TEST(BufferIndicatorTest, TheSizeBarNamesTheBufferAndItsEnds) {
    int size = 100;
    float phase = 0;
    BufferSizeIndicator bar(&PAGE, &PAGE, {20, 20}, &size, &phase, WIDE);
    EXPECT_EQ(bar.getLabel(), "Resolution: 100");
    EXPECT_EQ(bar.getLastAddressText(), "#99");
    EXPECT_EQ(bar.getBar(), Rect(20, 42, 462, 46));
    bar.needsRedraw();
    size = 144;
    bar.update();
    EXPECT_TRUE(bar.needsRedraw());
    EXPECT_EQ(bar.getLabel(), "Resolution: 144");
    EXPECT_EQ(bar.getLastAddressText(), "#143");
}

TEST(BufferIndicatorTest, TheAbBarCutsTheBufferByTypeAndSplit) {
    struct Case {
        int size, split, type;
        std::vector<float> widths;
        std::vector<bool> partA;
        std::string letters;
        std::vector<float> letterX;  // from the left edge
    };
    const Case cases[] = {
        {100, 30, 0, {132.6f, 309.4f}, {true, false}, "AB", {66.3f, 287.3f}},
        {100, 30, 1, {154.7f, 132.6f, 154.7f}, {false, true, false}, "BAAB", {0, 154.7f, 287.3f, 442}},
        {100, 30, 2, {66.3f, 309.4f, 66.3f}, {true, false, true}, "ABBA", {0, 66.3f, 375.7f, 442}},
        {100, 130, 0, {442, 0}, {true, false}, "AB", {221, 442}},  // split beyond the buffer
        {100, 130, 2, {221, 0, 221}, {true, false, true}, "ABBA", {0, 221, 221, 442}},
        {100, 30, 7, {154.7f, 132.6f, 154.7f}, {false, true, false}, "BAAB", {0, 154.7f, 287.3f, 442}},
        {0, 30, 0, {0, 442}, {true, false}, "AB", {0, 221}},  // no buffer: no division by zero
    };
    for (const Case& c : cases) {
        int size = c.size, split = c.split, type = c.type;
        BufferAbIndicator ab(&PAGE, &PAGE, {0, 0}, &size, &split, &type, WIDE);
        const std::string label =
            std::to_string(c.size) + "/" + std::to_string(c.split) + "/" + std::to_string(c.type);
        ASSERT_EQ(ab.getParts().size(), c.widths.size()) << label;
        for (std::size_t j = 0; j < c.widths.size(); ++j) {
            EXPECT_NEAR(ab.getParts()[j].width(), c.widths[j], 0.01f) << label << " part " << j;
            EXPECT_EQ(ab.isPartA(j), c.partA[j]) << label << " part " << j;
            EXPECT_FLOAT_EQ(ab.getParts()[j].height(), 4) << label;
        }
        const auto letters = ab.getLetters();
        ASSERT_EQ(letters.size(), c.letters.size()) << label;
        for (std::size_t j = 0; j < letters.size(); ++j) {
            EXPECT_EQ(letters[j].text, std::string(1, c.letters[j])) << label;
            EXPECT_NEAR(letters[j].center, c.letterX[j], 0.01f) << label << " letter " << j;
        }
    }
    // A change of any of the three lays the bar out again.
    int size = 100, split = 30, type = 0;
    BufferAbIndicator ab(&PAGE, &PAGE, {0, 0}, &size, &split, &type, WIDE);
    ab.needsRedraw();
    type = 1;
    ab.update();
    EXPECT_TRUE(ab.needsRedraw());
    EXPECT_EQ(ab.getParts().size(), 3u);
}

TEST(BufferIndicatorTest, ASegmentStandsAtItsAddressesWithTheChipAtItsStart) {
    struct Case {
        int size, start, end, index;
        float x, width, chipLeft;
    };
    const Case cases[] = {
        {100, 10, 19, 0, 44.2f, 44.2f, 44.2f - 9},
        {100, 19, 10, 0, 44.2f, 44.2f, 88.4f - 9},  // backwards: the start lies at the right end
        {100, 0, 9, 0, 0, 44.2f, 0},                // kept inside on the left
        {100, 99, 90, 0, 397.8f, 44.2f, 442 - 18},  // and on the right
        {0, 0, 9, 1, 0, 0, 0},                      // no buffer, no segment
    };
    for (const Case& c : cases) {
        int size = c.size, start = c.start, end = c.end;
        float phase = 0.25f;
        BufferSegmentIndicator segment(&PAGE, &PAGE, {0, 100}, &size, &start, &end, c.index, &phase, WIDE);
        const std::string label = std::to_string(c.start) + ".." + std::to_string(c.end);
        EXPECT_NEAR(segment.getSegmentRect().x1, c.x, 0.01f) << label;
        EXPECT_NEAR(segment.getSegmentRect().width(), c.width, 0.01f) << label;
        EXPECT_FLOAT_EQ(segment.getSegmentRect().y1, 107) << label;
        EXPECT_NEAR(segment.getChipRect().x1, c.chipLeft, 0.01f) << label;
        EXPECT_FLOAT_EQ(segment.getChipRect().width(), 18) << label;
        EXPECT_EQ(segment.showsChip(), c.index == 0);
        if (c.width == 0) continue;
        // Both ends of the segment get the hue their place has on the size bar (s = x / 442).
        for (float s : {0.0f, 1.0f}) {
            const float x = c.x + s * c.width;
            const float onSizeBar = x / 442 / 1.2f - phase;
            EXPECT_NEAR(s / segment.getHueScale() - segment.getHueOffset(), onSizeBar, 1e-5f) << label;
        }
    }
    int size = 100, start = 10, end = 19;
    float phase = 0;
    BufferSegmentIndicator segment(&PAGE, &PAGE, {0, 0}, &size, &start, &end, 0, &phase, WIDE);
    end = 29;
    segment.update();
    EXPECT_NEAR(segment.getSegmentRect().width(), 88.4f, 0.01f);
}

TEST(BufferIndicatorTest, ValuesAtTheIntegerLimitsAreLaidOutWithoutOverflow) {
    // The bound values may come from a prop or a file: the distances are taken beyond an int's range.
    int size = std::numeric_limits<int>::min(), start = std::numeric_limits<int>::max(),
        end = std::numeric_limits<int>::min();
    float phase = 0;
    BufferSizeIndicator bar(&PAGE, &PAGE, {0, 0}, &size, &phase, WIDE);
    EXPECT_EQ(bar.getLastAddressText(), "#-2147483649");
    size = 1 << 16;
    BufferSegmentIndicator segment(&PAGE, &PAGE, {0, 0}, &size, &start, &end, 0, &phase, WIDE);
    EXPECT_NEAR(segment.getSegmentRect().width(), 4294967296.0 * 442 / 65536, 1e3);
}

TEST(BufferIndicatorTest, HoveringARainbowBarRunsTheSharedPhase) {
    int size = 100, start = 0, end = 9, split = 50, type = 0;
    float phase = 0.998f;
    BufferSizeIndicator bar(&PAGE, &PAGE, {0, 0}, &size, &phase, WIDE);
    BufferSegmentIndicator segment(&PAGE, &PAGE, {0, 60}, &size, &start, &end, 0, &phase, WIDE);
    BufferAbIndicator ab(&PAGE, &PAGE, {0, 100}, &size, &split, &type, WIDE);
    auto away = mouseAt(500, 300);
    auto over = mouseAt(100, 10);
    bar.mouseMove(over);
    segment.mouseMove(over);
    bar.needsRedraw();
    segment.needsRedraw();
    bar.update();
    EXPECT_NEAR(phase, 0.003f, 1e-5f);  // wrapped
    segment.update();
    EXPECT_NEAR(phase, 0.003f, 1e-5f) << "the segment is not hovered";
    EXPECT_FALSE(segment.needsRedraw());
    auto onAb = mouseAt(100, 110);
    ab.mouseMove(onAb);
    ab.needsRedraw();
    ab.update();
    EXPECT_FALSE(ab.needsRedraw()) << "the A/B bar does not animate";
    bar.mouseDrag(away);
    bar.update();
    EXPECT_NEAR(phase, 0.003f, 1e-5f);
}

using BufferIndicatorDrawTest = DrawFixture;

TEST_F(BufferIndicatorDrawTest, TheAbLettersStandApartInsideTheBarHoweverNarrowThePart) {
    struct Case {
        int size, split, type;
    };
    // A split of 5 in 144 LEDs puts two part edges 15 px apart; none and all of the buffer put them on
    // one spot.
    for (const Case& c : {Case{144, 5, 2}, Case{144, 5, 1}, Case{144, 139, 1}, Case{100, 0, 0},
                          Case{100, 100, 0}, Case{288, 144, 2}, Case{100, 130, 2}}) {
        int size = c.size, split = c.split, type = c.type;
        BufferAbIndicator ab(&PAGE, &PAGE, {20, 0}, &size, &split, &type, WIDE);
        const std::string label =
            std::to_string(c.size) + "/" + std::to_string(c.split) + "/" + std::to_string(c.type);
        const auto letters = ab.getPlacedLetters();
        for (std::size_t j = 0; j < letters.size(); ++j) {
            EXPECT_GT(letters[j].width, 0) << label;
            EXPECT_GE(letters[j].x, 20) << label << " letter " << j;
            EXPECT_LE(letters[j].x + letters[j].width, 20 + 442) << label << " letter " << j;
            if (j > 0) {
                EXPECT_GE(letters[j].x,
                          letters[j - 1].x + letters[j - 1].width + BufferAbIndicator::LETTER_GAP)
                    << label << " letter " << j;
            }
        }
    }
    // Letters with room keep their place: centred on the part, or on its edge.
    int size = 100, split = 30, type = 0;
    BufferAbIndicator ab(&PAGE, &PAGE, {0, 0}, &size, &split, &type, WIDE);
    const auto letters = ab.getPlacedLetters();
    EXPECT_NEAR(letters[0].x + letters[0].width / 2, 66.3f, 0.01f);
    EXPECT_NEAR(letters[1].x + letters[1].width / 2, 287.3f, 0.01f);
}

TEST_F(BufferIndicatorDrawTest, ASegmentShowsTheColoursOfItsStretchOfTheWholeBar) {
    const Rect area{0, 0, WIDTH, HEIGHT};
    const BufferIndicatorStyle style{0, 0, 200};
    int size = 100, start = 70, end = 40;
    float phase = 0.1f;
    BufferSizeIndicator bar(&area, &area, {0, 0}, &size, &phase, style);
    BufferSegmentIndicator segment(&area, &area, {0, 60}, &size, &start, &end, 0, &phase, style);
    bar.draw();
    segment.draw();
    const kit::Surface s = render();
    // Bar row 22..26, segment row 67..71; the segment covers x 80 to 142, its chip at its right end.
    for (int x : {85, 100, 120}) {
        const auto onBar = s.pixel(x, 24);
        const auto onSegment = s.pixel(x, 69);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(onBar[c], onSegment[c], 6) << "x " << x << " channel " << c;
    }
    EXPECT_FALSE(lit(s, 60, 69)) << "only the segment is drawn";
    // Phase 0.1 moves the left end from red back to hue 0.9, between magenta and red.
    EXPECT_GT(s.pixel(2, 24)[0], 240);
    EXPECT_NEAR(s.pixel(2, 24)[2], 146, 12);
    EXPECT_LT(s.pixel(2, 24)[1], 10);
    EXPECT_TRUE(lit(s, 142, 69)) << "the chip";
}

}  // namespace
}  // namespace bw::test
