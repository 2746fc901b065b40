#pragma once
// A mouse event that carries a second, transformed position. The timeline re-sends the last pointer
// position while it scrolls during a drag: its own position is the pointer clamped into the track
// area, the transformed position the pointer itself. Receivers read every position through
// getMousePos, so they need not know which kind of event they got. Main thread; lives for one
// delivery.

#include "kit/Events.h"
#include "kit/Types.h"

namespace bw::utils {

class ExtendedMouseEvent : public kit::MouseEvent {
public:
    using kit::MouseEvent::MouseEvent;
    ExtendedMouseEvent() = default;
    explicit ExtendedMouseEvent(const kit::MouseEvent& event) : kit::MouseEvent(event) {}

    // Stores the second position and marks it present.
    void setTransformedPos(kit::ivec2 pos);
    // The transformed position when present, else the event's own position.
    kit::vec2 getPos() const;

    bool hasTransformedPos = false;
    kit::ivec2 transformedPos{0, 0};
};

// getPos of an ExtendedMouseEvent, else the event's own position.
kit::vec2 getMousePos(const kit::MouseEvent& event);
// True when the event is not an ExtendedMouseEvent (a real event from the window).
bool isPlainMouseEvent(const kit::MouseEvent& event);

}  // namespace bw::utils
