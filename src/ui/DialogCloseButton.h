#pragma once
// The close button in a dialog's top-right corner: a 20 × 20 image button (the "bClose.png" image,
// inset by 3 points) in the dialog colours, with hover and pressed looks. The dialog closes itself
// on a press inside the button's bounds, so the button never receives the press in a dialog; on
// its own a left press pushes ACTION_ESCAPE like any action button.
//
// It stands in for the toolkit's image button until that exists, with the same looks and handlers.
// Main thread; draw with the GL context current.

#include "kit/GlTexture.h"
#include "ui/UiComponent.h"

namespace bw {

class DialogCloseButton : public UiComponent {
public:
    static constexpr float SIZE = 20;
    static constexpr float PADDING = 3;

    // Right-aligned and top-aligned at the offset inside `dialogRect`, which is also its clip rect.
    DialogCloseButton(const kit::Rect* dialogRect, kit::vec2 offset);

    void update() override;
    void draw() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;

    // Drops any hover or pressed look (a dialog that opens does this).
    void resetColor();

    const kit::ColorA& getCurrentColor() const { return currentColor_; }
    bool isHovered() const { return hovered_; }

private:
    kit::ColorA normalColor_{0.22f, 0.22f, 0.22f, 1};
    kit::ColorA hoverColor_{0.44f, 0.44f, 0.44f, 1};
    kit::ColorA pressedColor_{0, 0.4765f, 0.7968f, 1};
    kit::ColorA currentColor_{normalColor_};
    kit::ColorA lastDrawnColor_{normalColor_};
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace bw
