#pragma once
// The description under the firmware wizard's big choice buttons: the buttons write their text into
// `hoverText` while the pointer rests on them, and the tooltip fades the old text out and the new one
// in, by a fifth of full opacity per frame. Lines are centred in the clip rectangle, the first one
// 370 points below its top.
//
// Owned by the wizard window's content. Main thread; the parent and clip rectangles belong to the
// content, which outlives it.

#include <string>

#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

namespace bw {

class ExternalTooltip : public UiComponent {
public:
    static constexpr float FADE_STEP = 0.2f;
    static constexpr float TOP = 370;
    static constexpr float LINE_STEP = 20;
    static constexpr float FONT_SIZE = 13;

    ExternalTooltip(const kit::Rect* parentRect, const kit::Rect* clipRect);

    void update() override;
    void draw() override;
    // Takes the parent's size again: the window's rectangle is only known once it is laid out.
    void resize() override;

    // Written by the buttons while hovered; empty otherwise.
    std::string hoverText;

    const std::string& getShownText() const { return BW_ON_MAIN_THREAD(shownText_); }
    float getAlpha() const { return BW_ON_MAIN_THREAD(alpha_); }

private:
    std::string lastText_;
    std::string nextText_;
    std::string shownText_;
    float alpha_ = 0;
    bool fadingOut_ = false;
    bool fadingIn_ = false;
};

}  // namespace bw
