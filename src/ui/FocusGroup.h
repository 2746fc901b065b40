#pragma once
// The Tab order of a set of keyboard-editable widgets: the order in which members were added,
// wrapping around at both ends. The focused member calls focusNext on Tab and focusPrevious on
// Shift+Tab. Main thread only.
//
// Members hold the group through a shared reference; the group holds its members weakly, so that
// a group and its members never keep each other alive. A member that has gone is skipped.

#include <memory>
#include <vector>

namespace bw {

class Focusable;

class FocusGroup {
public:
    static std::shared_ptr<FocusGroup> create();

    // Appends the widget to the order; a widget added twice stands twice in it.
    void add(const std::shared_ptr<Focusable>& member);
    // Blurs the focused member and focuses the one after it. Nothing happens when no member is
    // focused.
    void focusNext();
    // Blurs the focused member and focuses the one before it (the first one's is the last).
    void focusPrevious();

    // The members still alive, in Tab order.
    std::vector<std::shared_ptr<Focusable>> getMembers() const;

private:
    std::vector<std::weak_ptr<Focusable>> members_;
};

}  // namespace bw
