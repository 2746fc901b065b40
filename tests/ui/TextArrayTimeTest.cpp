/*
 * Tests TextArrayTime, a field bound to an int count of milliseconds. It shows the count as
 * minutes, seconds and milliseconds and parses typed times when an edit ends. The cases trace how
 * typed parts are read, how negative and long values appear, where the text is placed, and how a
 * change to the bound int overrides what is being typed.
 */
#include "ui/TextArrayTime.h"

#include "core/Globals.h"
#include "ui/Draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace bw {
namespace {

class TextArrayTimeTest : public ::testing::Test {
protected:
    void SetUp() override { globFocusedId = -1; }
    void TearDown() override { globFocusedId = -1; }
    kit::Rect parent{0, 0, 400, 100};
};

TEST_F(TextArrayTimeTest, CommitsTypedTimes) {
    int ms = 0;
    TextArrayTime f(&parent, &parent, {0, 0}, &ms, {});
    // Parts are read as minutes, seconds and milliseconds, split by a colon or a dot, with spaces
    // and a minus sign ignored. 5 alone is five minutes, and 0:05.5 is 5 s plus 5 ms. 1.30.250 is
    // 1 min 30 s 250 ms, and :5 leaves minutes at 0. A trailing separator adds nothing and a
    // fourth part is dropped. 1m30s and an eleven-digit minute count both end at 5835159.
    const struct {
        const char* typed;
        int ms;
        const char* shown;
    } cases[] = {
        {"1:30", 90000, "01:30.000"},    {"5", 300000, "05:00.000"},
        {"0:05.5", 5005, "00:05.005"},   {"1.30.250", 90250, "01:30.250"},
        {":5", 5000, "00:05.000"},       {"1:30:", 90000, "01:30.000"},
        {"-1:00", 60000, "01:00.000"},   {"1 : 30", 90000, "01:30.000"},
        {"1m30s", 5835159, "97:15.159"}, {"1:2:3:4", 62003, "01:02.003"},
        {"1:05.25", 65025, "01:05.025"}, {"99999999999:0", 5835159, "97:15.159"},
    };
    for (const auto& c : cases) {
        // Each case goes through a full edit, so endEditing parses the new text and rewrites it
        // from the stored value.
        f.startEditing();
        f.text.setText(c.typed);
        f.endEditing();
        EXPECT_EQ(ms, c.ms) << c.typed;
        EXPECT_EQ(f.getText(), c.shown) << c.typed;
    }
    // An empty text differs from the shown one and commits zero.
    f.startEditing();
    f.text.setText("");
    f.endEditing();
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(f.getText(), "00:00.000");
}

TEST_F(TextArrayTimeTest, ShowsNegativeAndLongTimesAndFollowsVisibleChanges) {
    int ms = -1500;
    TextArrayTime f(&parent, &parent, {0, 0}, &ms, {});
    // A negative value shows its sign before the digits. 6000000 ms is 100 minutes, so the minute
    // field grows past two digits.
    EXPECT_EQ(f.getText(), "-00:01.500");
    ms = 6000000;
    f.update();
    EXPECT_EQ(f.getText(), "100:00.000");

    // Outside its clip rectangle the field keeps the old text.
    kit::Rect far{1000, 1000, 1100, 1100};
    // The second rectangle is the clip area; placed far from the field, it keeps update from
    // rewriting the text.
    TextArrayTime hidden(&parent, &far, {0, 0}, &ms, {});
    ms = 1000;
    hidden.update();
    EXPECT_EQ(hidden.getText(), "100:00.000");
}

TEST_F(TextArrayTimeTest, PlacesTextOnAWholeBaselineAndCentresOnAFixedWidth) {
    int ms = 0;
    // The y offset 0.3 is rounded so the baseline lands on a whole pixel. Centring uses the width
    // of 00:00.000, so changing the value to 61111 ms leaves x unchanged.
    TextArrayTime centred(&parent, &parent, {0, 0.3f}, &ms,
                          TextArrayOptions().setTextAlign(2).setSize(100, 23));
    const float x = centred.getTextPosition().x;
    EXPECT_FLOAT_EQ(x, centred.getBox().x1 + (100 - Draw::measureText("00:00.000", 13).x) / 2);
    ms = 61111;
    centred.update();
    EXPECT_FLOAT_EQ(centred.getTextPosition().x, x);
    const float y = centred.getTextPosition().y;
    EXPECT_EQ(y, std::round(y));

    TextArrayTime right(&parent, &parent, {0, 0}, &ms, TextArrayOptions().setTextAlign(1).setSize(100, 23));
    // An empty right-aligned field measures 0 and keeps 3 points before the right edge.
    right.text.setText("");
    right.updateLayout();
    EXPECT_FLOAT_EQ(right.getTextPosition().x, right.getBox().x2 - Draw::measureText("0", 13).x - 3);
}

TEST_F(TextArrayTimeTest, AnOutsideChangeReplacesTheTextEvenWhileTyping) {
    int ms = 1000;
    TextArrayTime f(&parent, &parent, {0, 0}, &ms, {});
    f.startEditing();
    f.text.setText("2:0");
    ms = 3000;  // the playhead moves while the user types
    // The outside change wins over the typed 2:0, and editing continues.
    f.update();
    EXPECT_EQ(f.getText(), "00:03.000");
    EXPECT_TRUE(f.isEditing());
    // Ending the edit commits nothing: the text is what the field shows for the value.
    f.endEditing();
    EXPECT_EQ(ms, 3000);
}

TEST_F(TextArrayTimeTest, UpAndDownDoNothing) {
    int ms = 1000;
    TextArrayTime f(&parent, &parent, {0, 0}, &ms, {});
    f.startEditing();
    kit::KeyEvent up(kit::key::Up, 0, 0);
    f.keyDown(up);
    EXPECT_EQ(ms, 1000);
}

}  // namespace
}  // namespace bw
