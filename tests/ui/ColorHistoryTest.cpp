/*
 * Tests the 12-entry colour history and the swatch widget that shows it. ColorHistory keeps recent
 * colours newest first; adding a colour moves a matching entry to the front or inserts it and
 * drops the oldest. Entries match when their channels truncate to the same 8-bit values. JSON is
 * written oldest first, and reading merges each entry in document order through the same add rule.
 * ColorHistoryComponent splits its length into twelve cells, applies a pressed cell's colour to a
 * bound colour, and adds the bound colour to the shared singleton history on a release when it has
 * changed.
 */
#include "core/ColorHistory.h"

#include "support/WidgetTestSupport.h"
#include "core/Colors.h"
#include "kit/Errors.h"
#include "ui/ColorHistoryComponent.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace bw {
namespace {

using test::mouseAt;

std::deque<kit::Color> initial() {
    // A fresh history holds the default colours, used as the baseline order.
    return ColorHistory().getColors();
}

TEST(ColorHistoryTest, AddingMovesOrInsertsAtTheFrontKeepingTwelve) {
    ColorHistory h;
    h.addColor({1, 0, 0});
    auto c = h.getColors();
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0], COLOR_RED);
    // Red was already among the defaults, so it moves to the front and the size stays 12.
    EXPECT_EQ(c[1], COLOR_BLACK);
    EXPECT_EQ(c[2], COLOR_ORANGE);
    EXPECT_EQ(c[11], COLOR_ROSE);

    h.addColor({0.2f, 0.2f, 0.2f});
    c = h.getColors();
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0], kit::Color(0.2f, 0.2f, 0.2f));
    // A new grey is inserted at the front and the oldest default falls off, leaving magenta last.
    EXPECT_EQ(c[11], COLOR_MAGENTA);
}

TEST(ColorHistoryTest, EntriesCompareByTruncatedEightBitValues) {
    const struct {
        kit::Color a, b;
        bool same;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0.501f, 0.5f, 0.5f}, true},
        {{0.5f, 0.5f, 0.5f}, {0.504f, 0.5f, 0.5f}, false},
        {{0.999f, 0, 0}, {0.997f, 0, 0}, true},
        {{0, 0, 1}, {0, 0, 0.999f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorHistory::sameEntry(c.a, c.b), c.same);

    // The exact floats of the newcomer replace the matched entry.
    ColorHistory h;
    h.addColor({0.5f, 0.5f, 0.5f});
    h.addColor({0.501f, 0.5f, 0.5f});
    const auto colors = h.getColors();
    EXPECT_EQ(colors[0], kit::Color(0.501f, 0.5f, 0.5f));
    EXPECT_EQ(colors[1], COLOR_BLACK);
}

TEST(ColorHistoryTest, JsonIsOldestFirstAndRestoresItsOrder) {
    ColorHistory h;
    // Entry 0 is the oldest default and entry 11 the newest; each entry holds only r, g and b.
    const kit::Json json = h.toJson();
    ASSERT_EQ(json.size(), 12u);
    EXPECT_FLOAT_EQ(json.at(0)["r"].as<float>(), 1);
    EXPECT_FLOAT_EQ(json.at(0)["g"].as<float>(), 0);
    EXPECT_FLOAT_EQ(json.at(0)["b"].as<float>(), 0.5f);
    EXPECT_EQ(json.at(11)["r"].as<float>(), 0);
    EXPECT_EQ(json.at(11).size(), 3u);

    ColorHistory other;
    other.addColor({0.1f, 0.2f, 0.3f});
    kit::Json doc = kit::Json::object();
    doc.add("colorHistory", json);
    // Reading the twelve entries oldest first moves each to the front in turn, which rebuilds the
    // default order and pushes out the colour added before.
    other.fromJson(doc);
    EXPECT_EQ(other.getColors(), initial());
}

TEST(ColorHistoryTest, FromJsonMergesInDocumentOrder) {
    ColorHistory h;
    const kit::Json doc =
        kit::Json::parse(R"({"ColorHistory": [{"R": 0.5, "G": 0, "B": 1}, {"r": 0.3, "g": 0.3, "b": 0.3}]})");
    h.fromJson(doc);
    const auto c = h.getColors();
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0], kit::Color(0.3f, 0.3f, 0.3f));
    EXPECT_EQ(c[1], COLOR_VIOLET);
    EXPECT_EQ(c[2], COLOR_BLACK);
    // The first entry, violet, was already present and moves up, then grey is inserted in front of
    // it.
    EXPECT_EQ(c[11], COLOR_MAGENTA);  // violet moved up, so only rose fell off

    ColorHistory untouched;
    // A document without a history key leaves the colours untouched.
    untouched.fromJson(kit::Json::parse(R"({"other": 1})"));
    EXPECT_EQ(untouched.getColors(), initial());
}

TEST(ColorHistoryTest, AnEntryWithoutAChannelRaisesAfterTheEarlierOnes) {
    ColorHistory h;
    const kit::Json doc =
        kit::Json::parse(R"({"colorHistory": [{"r": 0.3, "g": 0.3, "b": 0.3}, {"r": 1, "g": 1}]})");
    EXPECT_THROW(h.fromJson(doc), kit::JsonChildNotFound);
    // The first entry was merged before the second, lacking "b", raised the error.
    EXPECT_EQ(h.getColors()[0], kit::Color(0.3f, 0.3f, 0.3f));
}

class ColorHistoryComponentTest : public ::testing::Test {
protected:
    kit::Rect parent{0, 0, 300, 300};
};

TEST_F(ColorHistoryComponentTest, CellsAreAlwaysATwelfthAndABorderPressAppliesBoth) {
    kit::Color color{0, 0, 0};
    // The options are a vertical flag, width and height, then two zeros; this column is 15 × 175
    // at (10, 20).
    ColorHistoryComponent column(&parent, &parent, {10, 20}, &color, {true, 15, 175, 0, 0});
    column.resize();
    EXPECT_FLOAT_EQ(column.cellRect(1).height(), 175.0f / 12);
    EXPECT_FLOAT_EQ(column.cellRect(0).y1, 20);

    ColorHistoryComponent row(&parent, &parent, {0, 0}, &color, {false, 120, 10, 0, 0});
    row.resize();
    // A 120-wide row gives cells 10 wide, so cell 2 spans 20 to 30.
    EXPECT_EQ(row.cellRect(2), kit::Rect(20, 0, 30, 10));

    ColorHistoryComponent even(&parent, &parent, {0, 0}, &color, {true, 15, 180, 0, 0});
    even.resize();
    const auto before = ColorHistory::getInstance()->getColors();
    // With 180 high, cells are 15 high, so y = 15 is the edge shared by cells 0 and 1.
    auto down = mouseAt(5, 15);  // where cells 0 and 1 meet
    even.mouseDown(down);
    EXPECT_TRUE(down.handled());
    // Both cells are applied in order; cell 1 ends as the colour and, moved to the front last,
    // ends first in the history.
    EXPECT_EQ(color, before[1]);  // the lower one last
    const auto after = ColorHistory::getInstance()->getColors();
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
}

TEST_F(ColorHistoryComponentTest, AReleaseAddsAChangedColourOnce) {
    kit::Color color{0.123f, 0.456f, 0.789f};
    ColorHistoryComponent swatches(&parent, &parent, {0, 0}, &color, {});
    swatches.resize();
    const auto history = ColorHistory::getInstance();
    auto up = mouseAt(200, 200);
    up.setHandled();
    // The release is taken even though the event is already marked handled.
    swatches.mouseUp(up);
    EXPECT_EQ(history->getColors()[0], color);

    history->addColor({0.9f, 0.9f, 0.1f});
    kit::KeyEvent key(kit::key::Return, 0, 0);
    // A key release also adds the colour, but only when it differs from the one added at the last
    // release.
    swatches.keyUp(key);  // unchanged since the last release: nothing added
    EXPECT_EQ(history->getColors()[0], kit::Color(0.9f, 0.9f, 0.1f));
    color = {0.3f, 0.6f, 0.9f};
    swatches.keyUp(key);
    EXPECT_EQ(history->getColors()[0], color);
}

TEST_F(ColorHistoryComponentTest, AHiddenColumnIgnoresPresses) {
    kit::Color color{0.25f, 0.25f, 0.25f};
    ColorHistoryComponent column(&parent, &parent, {0, 0}, &color, {});
    column.resize();
    column.hide();
    auto down = mouseAt(5, 5);
    column.mouseDown(down);
    EXPECT_EQ(color, kit::Color(0.25f, 0.25f, 0.25f));
    // A hidden widget neither changes the colour nor marks the press handled.
    EXPECT_FALSE(down.handled());
}

}  // namespace
}  // namespace bw
