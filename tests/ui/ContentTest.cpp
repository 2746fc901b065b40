/*
 * Tests the Content container, which holds components and passes updates, resizes and input events
 * to them. While inactive it does nothing. Once shown, it forwards every event to all of its
 * components regardless of the handled flag. needsRedraw reports dirty components and clears their
 * flags. Appended components are stacked in a column, and the content writes its own area from its
 * size, viewport and scroll. Static helpers on a content list switch which entry is shown and
 * ignore indexes that are out of range.
 */
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct ContentTest : ::testing::Test {
    // All sides start at -1, so a test can tell whether the content ever wrote the area.
    Rect area{-1, -1, -1, -1};
    // The viewport is 200 x 100 with its corner at (10, 20).
    Rect view{10, 20, 210, 120};
    std::shared_ptr<ProbeContent> content = std::make_shared<ProbeContent>(&area, &view);

    std::shared_ptr<ProbeComponent> probe() {
        // Each probe is 50 x 50 at the content's origin, so a press at (20, 30) lands on every one
        // of them.
        auto p = std::make_shared<ProbeComponent>(&area, &view, vec2{0, 0}, vec2{50, 50});
        content->add(p);
        return p;
    }
};

TEST_F(ContentTest, AnInactiveContentIgnoresEverything) {
    auto p = probe();
    kit::MouseEvent e = mouseAt(20, 30);
    kit::KeyEvent k(kit::key::Return, '\r', 0);
    content->mouseDown(e);
    content->keyDown(k);
    content->update();
    content->resize();
    // The probe saw nothing because the content was never shown.
    EXPECT_TRUE(p->log.empty());
    EXPECT_EQ(p->updates, 0);
    EXPECT_EQ(area, Rect(-1, -1, -1, -1));  // resize wrote nothing
    EXPECT_FALSE(content->needsRedraw());

    content->show();
    EXPECT_EQ(area, view);
    EXPECT_EQ(p->updates, 1);  // show brings it up to date at once
    content->hide();
    EXPECT_FALSE(content->needsRedraw());
}

TEST_F(ContentTest, EveryComponentIsCalledAndTheFirstConsumerWins) {
    auto first = probe();
    auto second = probe();
    auto third = probe();
    first->consumes = true;
    content->show();

    kit::MouseEvent press = mouseAt(20, 30, kit::mod::Left);
    content->mouseDown(press);
    EXPECT_TRUE(press.handled());
    EXPECT_EQ(first->acted, 1);
    // The second probe is still called, but it sees the event already handled by the first and
    // does not act. The third does not act either.
    EXPECT_EQ(second->log, std::vector<std::string>{"down handled"});
    EXPECT_EQ(third->acted, 0);

    // The content does not look at the flag: an event that arrives handled still reaches everyone.
    kit::KeyEvent key(kit::key::Tab, '\t', 0);
    key.setHandled();
    content->keyDown(key);
    EXPECT_EQ(first->log.back(), "keyDown handled");
    EXPECT_EQ(third->log.back(), "keyDown handled");
    EXPECT_EQ(first->acted, 1);
}

TEST_F(ContentTest, NeedsRedrawAsksEveryComponent) {
    auto a = probe();
    auto b = probe();
    content->show();
    EXPECT_TRUE(content->needsRedraw());  // shown: dirty
    EXPECT_FALSE(a->isDirty());
    EXPECT_FALSE(b->isDirty());
    EXPECT_FALSE(content->needsRedraw());
    a->setDirty();
    b->setDirty();
    EXPECT_TRUE(content->needsRedraw());
    EXPECT_FALSE(b->isDirty());  // not left for a second re-render
    EXPECT_FALSE(content->needsRedraw());
}

TEST_F(ContentTest, AppendStacksComponentsAndRelayoutStartsAtTheTopMargin) {
    auto a = std::make_shared<ProbeComponent>(&area, &view, vec2{4, 99}, vec2{10, 20});
    auto b = std::make_shared<ProbeComponent>(&area, &view, vec2{6, 99}, vec2{10, 30});
    a->setVerticalAlign(ALIGN_BOTTOM);
    content->appendComponent(a, 5);
    content->appendComponent(b, 10);
    // Appending keeps the x offsets and resets y. a lands at 0 and b at 0 + 20 + 5 = 25, so each
    // gap follows the component it was appended with. The height is 25 + 30 + 10 = 65.
    EXPECT_EQ(a->getOffset(), vec2(4, 0));
    EXPECT_EQ(b->getOffset(), vec2(6, 25));
    // Appending forces top alignment, overriding the ALIGN_BOTTOM set above.
    EXPECT_EQ(a->getVerticalAlign(), ALIGN_TOP);
    EXPECT_EQ(content->getSize(), vec2(0, 65));
    EXPECT_EQ(content->getComponents().size(), 2u);

    content->setTopMargin(8);
    content->relayoutColumn();
    // A top margin of 8 moves everything down by 8: offsets 8 and 33, height 73.
    EXPECT_EQ(a->getOffset().y, 8);
    EXPECT_EQ(b->getOffset().y, 33);
    EXPECT_EQ(content->getSize().y, 73);
}

TEST_F(ContentTest, AreaFollowsSizeViewportAndScroll) {
    content->show();
    EXPECT_EQ(area, view);  // size (0, 0): the viewport
    content->setSize({0, 500});
    content->resize();
    // The area starts at the viewport's corner (10, 20) and takes the set size: width 0, height
    // 500.
    EXPECT_EQ(area, Rect(10, 20, 10, 520));
    content->setSize({300, 500});
    content->setScrollOffset({5, 100});
    content->resize();
    // A scroll of (5, 100) is subtracted from the corner: x = 10 - 5 = 5..305 and y = 20 - 100 =
    // -80..420.
    EXPECT_EQ(area, Rect(5, -80, 305, 420));
}

TEST_F(ContentTest, ListHelpersSwitchAndIgnoreBadIndexes) {
    Rect a2, v2;
    ContentList list{content, std::make_shared<ProbeContent>(&a2, &v2)};
    Content::showOnly(list, 1);
    EXPECT_FALSE(list[0]->isActive());
    EXPECT_TRUE(list[1]->isActive());
    // Index 5 does not exist, so nothing is switched and entry 1 stays active.
    Content::showOnly(list, 5);
    EXPECT_TRUE(list[1]->isActive());
    // Indexes below zero or past the end give null instead of failing.
    EXPECT_EQ(Content::at(list, -1), nullptr);
    EXPECT_EQ(Content::at(list, 2), nullptr);
    EXPECT_FALSE(Content::needsRedrawAt(list, 2));
    EXPECT_TRUE(Content::needsRedrawAt(list, 1));
    Content::invalidateAll(list);
    EXPECT_TRUE(list[0]->isDirty());                   // inactive, yet marked
    EXPECT_FALSE(Content::anyNeedsRedraw({list[0]}));  // but an inactive content never asks
}

}  // namespace
}  // namespace bw::test
