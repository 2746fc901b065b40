/*
 * Stores and reads a mouse event's transformed position, and gives callers a position from any
 * mouse event by testing its dynamic type.
 */
#include "utils/ExtendedMouseEvent.h"

namespace bw::utils {

void ExtendedMouseEvent::setTransformedPos(kit::ivec2 pos) {
    transformedPos = pos;
    hasTransformedPos = true;
}

kit::vec2 ExtendedMouseEvent::getPos() const {
    // Both branches are integer positions; the choice is made first and only the result turns into
    // float.
    return kit::vec2(hasTransformedPos ? transformedPos : pos());
}

kit::vec2 getMousePos(const kit::MouseEvent& event) {
    if (const auto* extended = dynamic_cast<const ExtendedMouseEvent*>(&event)) return extended->getPos();
    return kit::vec2(event.pos());
}

bool isPlainMouseEvent(const kit::MouseEvent& event) {
    return dynamic_cast<const ExtendedMouseEvent*>(&event) == nullptr;
}

}  // namespace bw::utils
