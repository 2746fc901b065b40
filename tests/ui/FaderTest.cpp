/*
 * Tests the Fader template. A press on the track maps its horizontal offset to a value, and each
 * pair of neighbouring stops gets an equal share of the track. update moves the knob back to match
 * the bound value. The fader writes through the pointer it is given, so each test reads that
 * variable to see the result. Its text entry takes typed values within min and max, which may lie
 * outside the stops. The fixture resets globFocusedId around each test so that no entry stays
 * focused into the next one.
 */
#include "ui/Fader.h"

#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"
#include "core/Globals.h"

#include <gtest/gtest.h>

#include <string>

namespace bw {
namespace {

using test::mouseAt;

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override { globFocusedId = -1; }
    void TearDown() override { globFocusedId = -1; }

    // A press and release at x points from the track's left end, on the track's middle.
    template <class T>
    static void pressAt(Fader<T>& f, float x) {
        // The press lands one point below the track's top edge, so it is on the track. The press
        // and the release are separate events at the same place.
        const kit::Rect t = f.getTrackRect();
        auto down = mouseAt(t.x1 + x, t.y1 + 1);
        f.mouseDown(down);
        auto up = mouseAt(t.x1 + x, t.y1 + 1);
        f.mouseUp(up);
    }

    kit::Rect parent{0, 0, 400, 200};
};

TEST_F(FaderTest, DefaultStopsRunFromZeroToHundred) {
    float v = 10;
    Fader<float> f(&parent, &parent, {0, 0}, &v, {});
    EXPECT_EQ(f.getStops(), (std::vector<float>{0, 100}));
    const struct {
        float x;
        float value;
    } cases[] = {{100, 50}, {0, 0}, {200, 100}, {199, 99.5f}};
    for (const auto& c : cases) {
        pressAt(f, c.x);
        EXPECT_FLOAT_EQ(v, c.value) << c.x;
    }
}

TEST_F(FaderTest, StopsDivideTheTrackIntoEqualSegments) {
    double v = 0;
    FaderOptions<double> o;
    o.stops = {100, 300, 2000, 10000};
    o.size = {300, 32};
    Fader<double> f(&parent, &parent, {0, 0}, &v, o);
    // Four stops split the 300-point track into three 100-point segments. x 150 is halfway through
    // the second segment, which runs from 300 to 2000, so the value is 300 + 0.5 × 1700 = 1150.
    pressAt(f, 150);
    EXPECT_DOUBLE_EQ(v, 1150);
    v = 2000;
    f.update();
    // 2000 is the third stop, two segments in, so the knob stands at 200 points.
    EXPECT_FLOAT_EQ(f.getKnobPos(), 200);
    v = 50;  // below the first stop: the knob stands at the left end, the value stays
    f.update();
    EXPECT_FLOAT_EQ(f.getKnobPos(), 0);
    EXPECT_EQ(v, 50);
}

TEST_F(FaderTest, OneStopCountsFromZero) {
    float v = 0;
    FaderOptions<float> o;
    o.stops = {50};
    Fader<float> f(&parent, &parent, {0, 0}, &v, o);
    // A single stop gets 0 added in front of it, so the default 200-point track covers 0 to 50 and
    // x 100 gives 25.
    EXPECT_EQ(f.getStops(), (std::vector<float>{0, 50}));
    pressAt(f, 100);
    EXPECT_FLOAT_EQ(v, 25);
}

TEST_F(FaderTest, IntKnobValuesRoundHalfUp) {
    int v = 0;
    FaderOptions<int> o;
    o.size = {300, 32};  // 100 / 300 per point
    Fader<int> f(&parent, &parent, {0, 0}, &v, o);
    pressAt(f, 37);  // 12.33
    EXPECT_EQ(v, 12);
    pressAt(f, 38);  // 12.67
    EXPECT_EQ(v, 13);
    FaderOptions<int> halves;
    // The default options give 200 points for 0 to 100, so x 25 is exactly 12.5, which rounds up
    // to 13.
    Fader<int> g(&parent, &parent, {0, 0}, &v, halves);
    pressAt(g, 25);  // 12.5
    EXPECT_EQ(v, 13);
}

TEST_F(FaderTest, KnobRoundingDoesNotReachTypedValues) {
    float v = 0;
    FaderOptions<float> o;
    o.inputPrecision = 1;
    o.size = {300, 32};
    o.displayPrecision = 2;
    Fader<float> f(&parent, &parent, {0, 0}, &v, o);
    pressAt(f, 37);
    // A press at 37 points (12.33) gives 12 from the knob. A typed 2.5 keeps its decimal and puts
    // the knob at 2.5 × 3 = 7.5 points.
    EXPECT_FLOAT_EQ(v, 12);
    auto& entry = *f.getEntry();
    entry.startEditing();
    entry.text.setText("2.5");
    entry.endEditing();
    EXPECT_FLOAT_EQ(v, 2.5f);
    f.update();
    EXPECT_FLOAT_EQ(f.getKnobPos(), 7.5f);
}

TEST_F(FaderTest, EntryLimitsDifferFromTheTrackRange) {
    float v = 0;
    FaderOptions<float> o;
    o.min = -1000;
    o.max = 100;
    o.stops = {-100, 0, 50};
    // The stops from -100 to 50 span the track, while the entry accepts anything from -1000 to
    // 100.
    Fader<float> f(&parent, &parent, {0, 0}, &v, o);
    auto& entry = *f.getEntry();
    entry.startEditing();
    entry.text.setText("-500");
    entry.endEditing();
    EXPECT_FLOAT_EQ(v, -500);
    f.update();
    // -500 lies below the first stop, so the knob stands at the track's left end while the value
    // keeps -500.
    EXPECT_FLOAT_EQ(f.getKnobPos(), 0);

    const kit::Rect t = f.getTrackRect();
    auto down = mouseAt(t.x1 + 10, t.y1);
    f.mouseDown(down);
    // After a press on the track, a drag far to the left and below it still moves the value, which
    // is held at the first stop, -100.
    auto drag = mouseAt(t.x1 - 300, t.y1 + 50);  // far outside: still dragging
    f.mouseDrag(drag);
    EXPECT_FLOAT_EQ(v, -100);
}

TEST_F(FaderTest, DoubleClickResetsToTheDefaultWithinTheStops) {
    float v = 300;
    FaderOptions<float> o;
    o.stops = {100, 1000};
    o.defaultValue = 50;
    Fader<float> f(&parent, &parent, {0, 0}, &v, o);
    // A default of 50 lies below the first stop, so it is expected to be raised to 100.
    EXPECT_FLOAT_EQ(f.getDefaultValue(), 100);
    const kit::Rect t = f.getTrackRect();
    auto dbl = mouseAt(t.x1 + 120, t.y1);
    // A double click 120 points in sets the default value, not the value under the pointer.
    f.mouseDoubleClick(dbl);
    EXPECT_FLOAT_EQ(v, 100);
    EXPECT_FLOAT_EQ(f.getKnobPos(), 0);

    // A disabled fader keeps its value.
    v = 300;
    f.setEnabled(false);
    f.mouseDoubleClick(dbl);
    EXPECT_FLOAT_EQ(v, 300);
    EXPECT_FALSE(f.getEntry()->isEnabled());
}

TEST_F(FaderTest, HitAreaIncludesAMarginAndTheReleaseAlwaysEndsTheDrag) {
    float v = 0;
    Fader<float> f(&parent, &parent, {0, 0}, &v, {});
    const kit::Rect t = f.getTrackRect();
    EXPECT_FLOAT_EQ(t.height(), 3);
    // The track is 3 points tall. A press 2 points above it still starts a drag without marking
    // the event handled, while 4 points above does not start one.
    auto above = mouseAt(t.x1 + 100, t.y1 - 2);
    f.mouseDown(above);
    EXPECT_TRUE(f.isDragging());
    EXPECT_FALSE(above.handled());
    auto up = mouseAt(0, 0);
    // This release is far from the track and already marked handled, yet it still ends the drag.
    up.setHandled();
    f.mouseUp(up);
    EXPECT_FALSE(f.isDragging());

    auto tooFar = mouseAt(t.x1 + 100, t.y1 - 4);
    f.mouseDown(tooFar);
    EXPECT_FALSE(f.isDragging());
}

TEST_F(FaderTest, EntrySitsAtTheBottomLeftWithTheLabelInFront) {
    float v = 0;
    FaderOptions<float> o;
    o.label = "Speed";
    Fader<float> f(&parent, &parent, {20, 30}, &v, o);
    const auto& entry = *f.getEntry();
    EXPECT_FLOAT_EQ(entry.getBounds().x1, f.getBounds().x1);
    EXPECT_FLOAT_EQ(entry.getBounds().y2, f.getBounds().y2);
    // By default the entry box is 45 points wide and takes 8 characters with precision 0. The
    // label comes first, so the box starts more than 10 points right of the fader's left edge.
    EXPECT_FLOAT_EQ(entry.getBox().width(), 45);
    EXPECT_GT(entry.getBox().x1, f.getBounds().x1 + 10);
    EXPECT_EQ(entry.getOptions().maxLength, 8);
    EXPECT_EQ(entry.getOptions().inputPrecision, 0);
}

using FaderDrawTest = test::DrawFixture;

TEST_F(FaderDrawTest, KnobStandsAtTheValueOnTheTrack) {
    kit::Rect parent{0, 0, 256, 256};
    float v = 75;
    Fader<float> f(&parent, &parent, {20, 20}, &v, {});
    f.draw();
    const kit::Surface s = render();
    const kit::Rect t = f.getTrackRect();
    // The samples are taken on the track's vertical middle: 150 points in, where the knob for 75
    // stands on the default 200-point track for 0 to 100, and 50 points in, on the bare track.
    const int y = static_cast<int>((t.y1 + t.y2) / 2);
    const auto knob = s.pixel(static_cast<int>(t.x1 + 150), y);
    EXPECT_GT(knob[2], 150);  // the knob's blue
    const auto track = s.pixel(static_cast<int>(t.x1 + 50), y);
    EXPECT_NEAR(track[0], 62, 4);  // the track's grey
    EXPECT_LT(track[2], 80);
}

}  // namespace
}  // namespace bw
