#include "ui/Focusable.h"

#include "core/Globals.h"
#include "utils/TextUtils.h"

namespace bw {

void Focusable::focus() {
    globFocusedId = focusId;
}

bool Focusable::isFocused() const {
    return focusId != -1 && focusId == globFocusedId;
}

void Focusable::initFocusId() {
    if (focusId == -1) focusId = utils::nextId();
}

}  // namespace bw
