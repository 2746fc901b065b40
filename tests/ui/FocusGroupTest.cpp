/*
 * Tests FocusGroup's keyboard walk. focusNext and focusPrevious move through the members in the
 * order they were added, wrap at either end, and blur the current member before focusing the next.
 * Focus is held in the global globFocusedId and compared with each member's focus id, so the
 * fixture resets it to -1 around each test. The group holds its members weakly, while the members
 * share ownership of the group.
 */
#include "core/Globals.h"
#include "ui/FocusGroup.h"
#include "ui/Focusable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bw::test {
namespace {

// A field that logs its blur and focus into a shared journal.
class Field : public Focusable {
public:
    // initFocusId gives each field its own id. A Focusable without this call keeps id -1, as the
    // Unset case shows.
    Field(std::string name, std::vector<std::string>* journal) : name(std::move(name)), journal(journal) {
        initFocusId();
    }
    void focus() override {
        journal->push_back("focus " + name);
        // Calling the base focus is what makes this field the focused one. blur only logs and does
        // not call the base.
        Focusable::focus();
    }
    void blur() override { journal->push_back("blur " + name); }

    std::string name;
    std::vector<std::string>* journal;
};

struct FocusGroupTest : ::testing::Test {
    void SetUp() override { globFocusedId = -1; }
    void TearDown() override { globFocusedId = -1; }

    std::shared_ptr<Field> field(const std::string& name) {
        auto f = std::make_shared<Field>(name, &journal);
        // The field needs both links: setFocusGroup points it at the group, and add puts it into
        // the walk order.
        f->setFocusGroup(group);
        group->add(f);
        return f;
    }

    std::vector<std::string> journal;
    std::shared_ptr<FocusGroup> group = FocusGroup::create();
};

TEST_F(FocusGroupTest, TabAndShiftTabWalkTheOrderAndWrap) {
    auto a = field("A");
    auto b = field("B");
    auto c = field("C");
    EXPECT_EQ(a->getFocusGroup(), group);  // shared, and the creator keeps its reference
    EXPECT_NE(a->getFocusId(), b->getFocusId());

    b->focus();
    journal.clear();
    group->focusNext();
    EXPECT_TRUE(c->isFocused());
    group->focusNext();
    EXPECT_TRUE(a->isFocused());
    group->focusPrevious();
    EXPECT_TRUE(c->isFocused());
    group->focusPrevious();
    EXPECT_TRUE(b->isFocused());
    // The old field commits before the next one takes the keyboard.
    EXPECT_EQ(journal, (std::vector<std::string>{"blur B", "focus C", "blur C", "focus A", "blur A",
                                                 "focus C", "blur C", "focus B"}));
}

TEST_F(FocusGroupTest, ASingleMemberIsBlurredAndFocusedAgain) {
    auto a = field("A");
    a->focus();
    journal.clear();
    group->focusNext();
    group->focusPrevious();
    // With one member the walk wraps onto that member, so each step blurs it and focuses it again.
    EXPECT_EQ(journal, (std::vector<std::string>{"blur A", "focus A", "blur A", "focus A"}));
    EXPECT_TRUE(a->isFocused());
}

TEST_F(FocusGroupTest, NothingHappensWithoutAFocusedMember) {
    auto a = field("A");
    auto b = field("B");
    auto stranger = std::make_shared<Field>("X", &journal);  // outside the group
    FocusGroup empty;

    // This runs once with nothing focused (-1) and once with focus on a field outside any group.
    // In both runs no member matches, so neither group logs anything or moves focus.
    for (int focused : {-1, stranger->getFocusId()}) {
        globFocusedId = focused;
        journal.clear();
        group->focusNext();
        group->focusPrevious();
        empty.focusNext();
        empty.focusPrevious();
        EXPECT_TRUE(journal.empty()) << focused;
        EXPECT_EQ(globFocusedId, focused);
    }
}

TEST_F(FocusGroupTest, AWidgetWithoutAnIdIsNeverFocused) {
    struct Unset : Focusable {};
    auto unset = std::make_shared<Unset>();
    group->add(unset);
    auto a = field("A");
    // The unset id -1 equals globFocusedId's "nothing focused" value, yet isFocused is false, so
    // an unset id never counts as focused.
    EXPECT_FALSE(unset->isFocused());  // id -1 while nothing is focused (-1) does not count
    group->focusNext();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(globFocusedId, -1);
}

TEST_F(FocusGroupTest, MembersAndGroupDoNotKeepEachOtherAlive) {
    auto a = field("A");
    std::weak_ptr<Field> gone;
    {
        auto b = field("B");
        gone = b;
    }
    EXPECT_TRUE(gone.expired());  // the group does not own its members
    auto c = field("C");
    a->focus();
    // The expired B is passed over, and getMembers is expected to leave it out, so two members
    // remain.
    group->focusNext();  // B is skipped
    EXPECT_TRUE(c->isFocused());
    EXPECT_EQ(group->getMembers().size(), 2u);

    std::weak_ptr<FocusGroup> weakGroup = group;
    group.reset();
    EXPECT_FALSE(weakGroup.expired());  // the members share it
    a.reset();
    c.reset();
    EXPECT_TRUE(weakGroup.expired());
}

}  // namespace
}  // namespace bw::test
