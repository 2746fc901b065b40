#pragma once
// The check mark of checked menu items: the picture "iconCheckbox.png" in a 14 × 14 square centred
// in the owner's rectangle, white while enabled and grey while disabled; the hovered state and the
// drawable's colours play no part. 24 points wide. One texture serves every instance; it is loaded
// at the first draw and kept until the GL statics are released.
//
// Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

namespace bw {

class CheckboxIcon : public DrawableBase {
public:
    CheckboxIcon() = default;

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(24); }

    static kit::Rect markSquare(const kit::Rect& rect);
};

}  // namespace bw
