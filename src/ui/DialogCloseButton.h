#pragma once
// The close button in a dialog's top-right corner: a 20 × 20 image button showing the "bClose.png"
// cross inset by 3 points, in the dialog colours, pushing ACTION_ESCAPE. The dialog closes itself on
// a press inside the button's bounds, so in a dialog the button never receives the press.
//
// The cross is decoded once for all dialogs. Should the picture be missing or broken, that is logged
// once and the button draws a plain cross instead, so that a dialog can always be closed.
//
// Main thread; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "ui/ImgButton.h"

namespace bw {

class DialogCloseButton : public ImgButton {
public:
    static constexpr float SIZE = 20;
    static constexpr float PADDING = 3;

    // Right-aligned and top-aligned at the offset inside `dialogRect`, which is also its clip rect.
    DialogCloseButton(const kit::Rect* dialogRect, kit::vec2 offset);

    // Drops any hover or pressed look (a dialog that opens does this).
    void resetColor();

    const kit::ColorA& getCurrentColor() const { return BW_ON_MAIN_THREAD(currentBackground); }
};

}  // namespace bw
