#pragma once
// The second base of widgets that take keyboard input (text and numeric fields, focusable rows).
// One program-wide value, globFocusedId, names the focus id that has the keyboard; a widget is
// focused exactly when its own id equals it. Giving focus to one widget does not blur another by
// itself: the old one simply stops matching. A FocusGroup blurs the old member before it focuses
// the next. Main thread only.

#include <memory>
#include "kit/ThreadCheck.h"

namespace bw {

class FocusGroup;

class Focusable {
public:
    virtual ~Focusable() = default;

    // Takes the keyboard: the base writes the focus id into globFocusedId; widgets also start
    // editing.
    virtual void focus();
    // Ends editing and commits the value; nothing in the base.
    virtual void blur() { BW_ASSERT_MAIN_THREAD(); }

    // True when this widget has an id and it is the focused one. A widget that was never set up
    // (id -1) is never focused, also while nothing is (globFocusedId -1).
    bool isFocused() const;
    int getFocusId() const { return BW_ON_MAIN_THREAD(focusId); }

    // Joins the Tab order of a group. The member shares the group with its creator and the other
    // members; it does not add itself to the group's members (the creator calls FocusGroup::add).
    void setFocusGroup(std::shared_ptr<FocusGroup> group) {
        BW_ON_MAIN_THREAD(focusGroup = std::move(group));
    }
    const std::shared_ptr<FocusGroup>& getFocusGroup() const { return BW_ON_MAIN_THREAD(focusGroup); }

protected:
    Focusable() = default;
    // Gives the widget its program-wide unique id (once; later calls keep it).
    void initFocusId();

    int focusId = -1;
    std::shared_ptr<FocusGroup> focusGroup;  // may be empty
};

}  // namespace bw
