#pragma once
// A field for one colour channel (a float 0..1 of its owner's colour) shown and typed as a whole
// number 0 to 255. Up and Down step by 1/255, with Shift by 10/255, within 0..1. A typed number is
// divided by 255 and clamped to 0..1; no rounding and no default-text rule apply.
//
// The owner keeps the channel alive for the field's life. Main thread only.

#include "ui/TextArrayNumeric.h"

namespace bw {

class TextArrayColor : public TextArrayNumeric<float> {
public:
    TextArrayColor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, float* channel,
                   const TextArrayOptions& options);

    // The channel × 255, rounded half away from zero.
    void formatValue() override;
    void commitValue() override;
};

}  // namespace bw
