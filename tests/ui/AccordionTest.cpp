/*
 * Tests that an accordion toggles open and closed only from presses on its header, and grows its
 * height by the laid-out body. The fixture builds one accordion with two probe widgets in its
 * body. A press helper feeds left-button mouse-downs and can return the event so the test can
 * check whether it was handled. A toggle callback counts toggles and records the height at the
 * moment it runs, which shows the order of notification and layout.
 */
#include "support/WidgetTestSupport.h"

#include "ui/Accordion.h"

#include <gtest/gtest.h>

#include <memory>

namespace bw::test {
namespace {

using kit::Rect;

// A 210-wide accordion at (20, 40) whose body holds widgets 32 and 20 high, appended with spacing 5:
// body height 10 + 37 + 25 = 72.
struct AccordionTest : ::testing::Test {
    void SetUp() override {
        AccordionOptions o;
        o.width = 210;
        acc = std::make_shared<Accordion>(&parent, &parent, kit::vec2{20, 40}, "Sizing", o);
        // Children are built against the body's rect and clip, so their bounds follow the body
        // whenever the accordion moves or resizes it.
        first = std::make_shared<ProbeComponent>(acc->getBodyRect(), acc->getBodyClip(), kit::vec2{0, 0},
                                                 kit::vec2{100, 32});
        second = std::make_shared<ProbeComponent>(acc->getBodyRect(), acc->getBodyClip(), kit::vec2{0, 0},
                                                  kit::vec2{100, 20});
        acc->getBody()->appendComponent(first, 5);
        acc->getBody()->appendComponent(second, 5);
        acc->toggleCallback = [this] {
            ++toggles;
            heightSeenByCallback = acc->getHeight();
        };
        // Lays out the closed accordion so the first test can check header bounds and the body's
        // size before any toggle.
        acc->resize();
    }

    void press(float x, float y, kit::MouseEvent* out = nullptr) {
        kit::MouseEvent e = mouseAt(x, y, kit::mod::Left);
        acc->mouseDown(e);
        if (out) *out = e;
    }

    Rect parent{0, 0, 400, 600};
    std::shared_ptr<Accordion> acc;
    std::shared_ptr<ProbeComponent> first, second;
    int toggles = 0;
    float heightSeenByCallback = -1;
};

TEST_F(AccordionTest, HeaderPressOpensAndClosesAndTellsTheOwner) {
    // 72 is the 10 top padding plus 32 + 5 and 20 + 5 from the two appends.
    EXPECT_EQ(acc->getBody()->getSize().y, 72);
    // Closed, the accordion is just its 30-high header: y 40 to 70.
    EXPECT_EQ(acc->getBounds(), Rect(20, 40, 230, 70));
    EXPECT_EQ(acc->getIconRect(), Rect(25, 49, 37, 61));

    kit::MouseEvent e;
    press(100, 50, &e);
    EXPECT_TRUE(acc->isOpen());
    EXPECT_TRUE(e.handled());
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(heightSeenByCallback, 30) << "the callback runs before the accordion lays itself out";
    // Open height is header plus body: 30 + 72 = 102.
    EXPECT_EQ(acc->getHeight(), 102);
    EXPECT_EQ(*acc->getBodyRect(), Rect(20, 70, 230, 142));
    // The first child sits 10 below the body top (70 + 10 = 80); the second follows 32 + 5 later
    // at 117.
    EXPECT_EQ(first->getBounds(), Rect(20, 80, 120, 112));
    EXPECT_EQ(second->getBounds(), Rect(20, 117, 120, 137));

    press(100, 70);  // the header's bottom edge counts as the header
    EXPECT_FALSE(acc->isOpen());
    EXPECT_EQ(acc->getHeight(), 30);
    EXPECT_EQ(toggles, 2);
}

TEST_F(AccordionTest, PressesInTheBodyOrTakenByAHeaderComponentDoNotToggle) {
    auto headerButton =
        std::make_shared<ProbeComponent>(acc->getHeaderRect(), &parent, kit::vec2{150, 5}, kit::vec2{20, 20});
    headerButton->consumes = true;
    acc->getHeaderComponents().push_back(headerButton);
    // Relayout places the new header component inside the header rect before the press reaches it.
    acc->resize();

    press(100, 50);  // reaches the header component, which takes it
    EXPECT_FALSE(acc->isOpen());
    EXPECT_EQ(toggles, 0);

    // The second argument decides whether the toggle callback runs; false opens without notifying.
    acc->setOpen(true, false);
    EXPECT_EQ(toggles, 0) << "a silent open";
    EXPECT_EQ(acc->getHeight(), 102);
    first->consumes = true;
    kit::MouseEvent e;
    press(50, 90, &e);
    EXPECT_TRUE(acc->isOpen());
    EXPECT_EQ(first->acted, 1);
    EXPECT_TRUE(e.handled());

    // A closed section withholds events from its body.
    acc->setOpen(false, true);
    EXPECT_EQ(toggles, 1);
    press(50, 90);
    EXPECT_EQ(first->acted, 1);
}

TEST_F(AccordionTest, HoverFollowsTheHeaderOnly) {
    acc->setOpen(true, false);
    // Reading the redraw flag here clears it, so the later checks see only changes made by the
    // moves.
    acc->needsRedraw();
    kit::MouseEvent overHeader = mouseAt(100, 50);
    acc->mouseMove(overHeader);
    EXPECT_TRUE(acc->isHovered());
    EXPECT_TRUE(acc->needsRedraw());
    kit::MouseEvent overBody = mouseAt(100, 90);
    acc->mouseMove(overBody);
    EXPECT_FALSE(acc->isHovered());
    EXPECT_TRUE(acc->needsRedraw());
    // A move over the body clears the hover but is still passed on to the body's children.
    EXPECT_EQ(first->log.back(), "move");
}

}  // namespace
}  // namespace bw::test
