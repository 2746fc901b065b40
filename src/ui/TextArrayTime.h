#pragma once
// A text field bound to a time in whole milliseconds that belongs to its owner, shown as
// minutes:seconds.milliseconds ("01:05.250") and read back from what the user types (parts split at
// ":", ";", "," and "."; minutes, seconds, milliseconds; at most 97:15.159). The time is written when
// an edit ends with a changed text; an outside change shows on the next update. Up and Down do
// nothing. Centred text is placed as if it were as wide as "00:00.000", so the digits stand still
// while they change.
//
// The owner keeps the time alive for the field's life. Main thread only.

#include "ui/TextArray.h"

namespace bw {

class TextArrayTime : public TextArray {
public:
    TextArrayTime(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, int* milliseconds,
                  const TextArrayOptions& options);

    float centringWidth(float shownWidth) const override;
    void commitValue() override;
    void refresh() override;
};

}  // namespace bw
