/*
 * Focus is one program-wide id: focusing writes this widget's id, and the widget stays focused
 * only while that id still matches.
 */
#include "ui/Focusable.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "utils/TextUtils.h"

namespace bw {

void Focusable::focus() {
    BW_ASSERT_MAIN_THREAD();
    globFocusedId = focusId;
}

bool Focusable::isFocused() const {
    BW_ASSERT_MAIN_THREAD();
    return focusId != -1 && focusId == globFocusedId;
}

void Focusable::initFocusId() {
    BW_ASSERT_MAIN_THREAD();
    if (focusId == -1) focusId = utils::nextId();
}

}  // namespace bw
