#pragma once
// A colour swatch: a disc of radius 5 centred in the owner's rectangle, always in the normal colour.
// 20 points wide. Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

namespace bw {

class ColorIndicator : public DrawableBase {
public:
    explicit ColorIndicator(const kit::Color& color);

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(20); }
};

}  // namespace bw
