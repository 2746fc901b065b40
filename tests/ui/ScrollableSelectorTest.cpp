/*
 * Tests ScrollableSelector through a small list subclass: wheel scrolling by whole rows, the
 * scroll gliding to its target, the hover row following the scroll, clamping after the list
 * shrinks, automatic selection of the first item, pressing to select, and dragging the scroll bar.
 * The fixture places one selector over a 400 by 400 parent, and each test fills it, calls update
 * once to lay it out, then sends mouse events. Tests read state through getters such as
 * getFirstRow, getScroll and thumbRect.
 */
#include "ui/ScrollableSelector.h"

#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using test::mouseAt;

// Stores the selection in a public flag so tests can both read it and set it behind the selector's
// back; getTexts returns a single column holding the name.
class Item : public SelectorItem {
public:
    explicit Item(std::string name) : name(std::move(name)) {}
    std::vector<std::string> getTexts() override { return {name}; }
    void select() override { selected = true; }
    void deselect() override { selected = false; }
    bool isSelected() override { return selected; }
    std::string name;
    bool selected = false;
};

class ListSelector : public ScrollableSelector {
public:
    using ScrollableSelector::ScrollableSelector;
    // Returns new base-class pointers that share ownership of the same Item objects, so flags set
    // through the selector show up in items.
    std::vector<std::shared_ptr<SelectorItem>> getItems() override { return {items.begin(), items.end()}; }
    unsigned getItemCount() override { return static_cast<unsigned>(items.size()); }

    // Replaces the whole list, so the item count changes and the next update reacts to the new
    // count; names run "item 0", "item 1" and so on.
    void fill(int n) {
        items.clear();
        for (int i = 0; i < n; ++i) items.push_back(std::make_shared<Item>("item " + std::to_string(i)));
    }
    // Lets the scroll glide to its target.
    void settle() {
        // Twenty frames are enough for the glides in these tests, for example from a scroll of 20
        // to a target of 40.
        for (int i = 0; i < 20; ++i) update();
    }
    std::vector<std::shared_ptr<Item>> items;
};

class ScrollableSelectorTest : public ::testing::Test {
protected:
    // The position is truncated to whole pixels, and notches is the wheel amount; in these tests
    // negative notches move towards later rows.
    kit::MouseEvent wheelAt(kit::vec2 p, float notches) {
        return kit::MouseEvent(kit::Button::None, {static_cast<int>(p.x), static_cast<int>(p.y)}, 0, notches);
    }
    kit::Rect parent{0, 0, 400, 400};
    ListSelector sel{&parent, &parent, {0, 0}, {}};
};

TEST_F(ScrollableSelectorTest, FewItemsShowNoBarAndDoNotScroll) {
    sel.fill(4);
    sel.update();
    // Four rows fit in the list, so the thumb is an empty rect and the wheel has nothing to
    // scroll.
    EXPECT_EQ(sel.thumbRect(), kit::Rect{});
    auto w = wheelAt(sel.getListRect().center(), -3);
    sel.mouseWheel(w);
    EXPECT_EQ(sel.getFirstRow(), 0);
}

TEST_F(ScrollableSelectorTest, WheelScrollsByWholeRowsWithinRange) {
    sel.fill(10);
    sel.update();
    const kit::Rect t = sel.thumbRect();
    EXPECT_FLOAT_EQ(t.height(), 72);
    const kit::vec2 mid = sel.getListRect().center() - kit::vec2(50, 0);
    const struct {
        float notches;
        int firstRow;
    } steps[] = {{-2, 2}, {1, 1}, {-3, 4}, {-0.5f, 4}, {0.5f, 4}, {10, 0}};
    for (const auto& s : steps) {
        auto w = wheelAt(mid, s.notches);
        sel.mouseWheel(w);
        EXPECT_EQ(sel.getFirstRow(), s.firstRow) << s.notches;
    }
    // The corner lies outside the list, so this wheel is ignored and the first row stays at 0.
    auto outside = wheelAt({390, 390}, -3);
    sel.mouseWheel(outside);
    EXPECT_EQ(sel.getFirstRow(), 0);
}

TEST_F(ScrollableSelectorTest, ScrollGlidesAndTheHoverFollows) {
    sel.fill(10);
    sel.update();
    const kit::vec2 p{50, sel.getListRect().y1 + 5};
    auto move = mouseAt(p.x, p.y);
    sel.mouseMove(move);
    EXPECT_EQ(sel.getHoveredRow(), 0);
    auto w = wheelAt(p, -2);
    sel.mouseWheel(w);
    // Two notches set a target of 40, which is 20 per row; the first update covers half of that
    // distance.
    EXPECT_FLOAT_EQ(sel.getScrollTarget(), 40);
    sel.update();
    EXPECT_FLOAT_EQ(sel.getScroll(), 20);
    // The pointer stays at y1 + 5, which now lies over content y 25, so the hovered row is 1.
    EXPECT_EQ(sel.getHoveredRow(), 1);
    sel.settle();
    EXPECT_FLOAT_EQ(sel.getScroll(), 40);
    EXPECT_EQ(sel.getHoveredRow(), 2);
}

TEST_F(ScrollableSelectorTest, ShrinkingListScrollsBack) {
    sel.fill(10);
    sel.update();
    auto w = wheelAt(sel.getListRect().center() - kit::vec2(50, 0), -4);
    sel.mouseWheel(w);
    sel.settle();
    ASSERT_EQ(sel.getFirstRow(), 4);
    sel.fill(5);
    sel.update();
    // With five items the largest first row is 0, so the update clamps the row at once, and the
    // scroll then glides back to 0 over the following frames.
    EXPECT_EQ(sel.getFirstRow(), 0);
    sel.settle();
    EXPECT_FLOAT_EQ(sel.getScroll(), 0);
}

TEST_F(ScrollableSelectorTest, FirstItemIsSelectedWhenTheCountChangesWithoutSelection) {
    sel.fill(3);
    sel.update();
    EXPECT_TRUE(sel.items[0]->selected);
    sel.items[0]->selected = false;
    sel.update();  // same count: nothing chosen
    EXPECT_FALSE(sel.items[0]->selected);
    // The count changes to four, but item 2 is already selected, so the selector does not pick
    // item 0.
    sel.items.push_back(std::make_shared<Item>("new"));
    sel.items[2]->selected = true;
    sel.update();
    EXPECT_FALSE(sel.items[0]->selected);
}

TEST_F(ScrollableSelectorTest, PressSelectsOnlyTheRowUnderThePointer) {
    sel.fill(10);
    sel.update();
    const kit::Rect row2 = sel.rowRect(2);
    auto down = mouseAt(50, row2.y1 + 5);
    sel.mouseDown(down);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sel.items[i]->selected, i == 2) << i;

    // Presses on the header, on the footer and on the bar strip beside row 2 must not change the
    // selection.
    const kit::vec2 elsewhere[] = {{50, sel.getHeaderRect().y1 + 5},
                                   {50, sel.getFooterRect().y1 + 5},
                                   {sel.getScrollBarRect().x1 + 2, row2.y1 + 5}};
    for (const auto& p : elsewhere) {
        auto e = mouseAt(p.x, p.y);
        sel.mouseDown(e);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(sel.items[i]->selected, i == 2) << p.x << "," << p.y;
    }
}

TEST_F(ScrollableSelectorTest, DraggingTheBarScrollsInProportion) {
    sel.fill(10);
    sel.update();
    const kit::Rect bar = sel.getScrollBarRect();
    // A press at the bottom of the bar jumps to the last first row, 4; dragging to the bar's
    // middle gives 2, half of that range.
    auto down = mouseAt(bar.x1 + 2, bar.y2);
    sel.mouseDown(down);
    EXPECT_EQ(sel.getFirstRow(), 4);
    auto drag = mouseAt(bar.x1 + 2, bar.y1 + bar.height() / 2);
    sel.mouseDrag(drag);
    EXPECT_EQ(sel.getFirstRow(), 2);
    auto up = mouseAt(0, 0);
    sel.mouseUp(up);
    // The mouse is already up, so this drag is ignored and the row stays at 2.
    auto later = mouseAt(bar.x1 + 2, bar.y1);
    sel.mouseDrag(later);
    EXPECT_EQ(sel.getFirstRow(), 2);
}

}  // namespace
}  // namespace bw
