#pragma once
// The header widget of a track row (name field, device indicator) as the show model sees it. The
// model knows no widget: the timeline installs a factory with TrackGroup::setHeaderFactory that
// makes its header widget; without one (headless tests) a group has no header.
//
// Main thread only.

#include "kit/Types.h"

namespace bw {

class DeviceType;

class TrackHeader {
public:
    virtual ~TrackHeader() = default;

    // Per-frame step of the widget.
    virtual void update() = 0;
    // True when the header must be drawn again.
    virtual bool needsRedraw() = 0;
    // Moves the header to a point (the top-left corner of its row), or by a vector.
    virtual void setPosition(kit::vec2 topLeft) = 0;
    virtual void offset(kit::vec2 delta) = 0;
    // Shows the type's short code and preview kind and takes the colours of its family.
    virtual void setDeviceType(const DeviceType& type) = 0;
    // Copies the group's name into the name field, and sizes the field to the text.
    virtual void updateName() = 0;
    virtual void fitNameWidth() = 0;
};

}  // namespace bw
