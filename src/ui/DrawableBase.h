#pragma once
// A small picture that an owner draws into a rectangle of its own choosing (the icon of an image
// button, the icons of a menu item, the arrow of a dropdown). It has no place of its own: the owner
// passes the rectangle and its own enabled and hovered states, and asks how wide it wants to be.
// Held through shared references, so one drawable may serve several owners.
//
// The base draws nothing and is 0 wide; the kinds derive from it. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

class DrawableBase {
public:
    DrawableBase() = default;
    virtual ~DrawableBase() = default;

    virtual void draw(const kit::Rect& rect, bool enabled, bool hovered);
    virtual float getWidth() const { return BW_ON_MAIN_THREAD(0); }
    virtual void setColor(const kit::Color& color) { BW_ON_MAIN_THREAD(normalColor = color); }
    virtual void setHoverColor(const kit::Color& color) { BW_ON_MAIN_THREAD(hoverColor = color); }
    virtual void setDisabledColor(const kit::Color& color) { BW_ON_MAIN_THREAD(disabledColor = color); }

    // The normal colour, the hover colour while hovered, the disabled colour while the owner is
    // disabled (disabled wins over hovered); alpha 1.
    kit::ColorA stateColor(bool enabled, bool hovered) const;

    kit::Color normalColor{1, 1, 1};
    kit::Color hoverColor{1, 1, 1};
    kit::Color disabledColor{0.3f, 0.3f, 0.3f};
};

}  // namespace bw
