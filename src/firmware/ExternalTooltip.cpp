/*
 * Fades hover text in and out. When update() sees a new hoverText, it fades the shown text down to
 * zero in steps of 0.2 per frame. It then swaps in the new text and fades it up again, unless the
 * new text is empty. draw() splits the shown text at newlines and centres each line across the
 * clip rectangle, stepping down a fixed line height.
 */
#include "firmware/ExternalTooltip.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

ExternalTooltip::ExternalTooltip(const kit::Rect* parentRect, const kit::Rect* clipRect)
    : UiComponent(parentRect, clipRect, {0, 0}) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

void ExternalTooltip::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Covers the whole parent, starting at its origin.
    size = {0, 0, parentRect->width(), parentRect->height()};
    updatePosition();
}

void ExternalTooltip::update() {
    BW_ASSERT_MAIN_THREAD();
    // Only the latest text is kept in nextText_, so several changes during one fade end on the
    // last one.
    if (hoverText != lastText_) {
        lastText_ = hoverText;
        dirty = true;
        nextText_ = hoverText;
        fadingOut_ = true;
    }
    // A fade-in takes precedence over a pending fade-out. If the text changes mid fade-in, the old
    // text reaches full opacity before it starts fading out. From 0, steps of 0.2 reach the clamp
    // after five or six frames, depending on float rounding.
    if (fadingIn_) {
        alpha_ += FADE_STEP;
        if (alpha_ > 1) {
            alpha_ = 1;
            fadingIn_ = false;
        }
        dirty = true;
    } else if (fadingOut_) {
        alpha_ -= FADE_STEP;
        if (alpha_ < 0) {
            alpha_ = 0;
            shownText_ = nextText_;
            // An empty next text leaves nothing shown, with alpha resting at 0.
            fadingIn_ = !nextText_.empty();
            fadingOut_ = false;
        }
        dirty = true;
    }
}

void ExternalTooltip::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || shownText_.empty()) return;
    const kit::ColorA color{0.442f, 0.442f, 0.458f, alpha_};
    float top = clipRect->y1 + TOP;
    std::size_t start = 0;
    // <= lets a trailing newline draw one final empty line. Example: "a\n" draws "a", then "" at
    // start 2, then stops at start 3.
    while (start <= shownText_.size()) {
        std::size_t end = shownText_.find('\n', start);
        if (end == std::string::npos) end = shownText_.size();
        const std::string line = shownText_.substr(start, end - start);
        const kit::vec2 extent = Draw::measureText(line, FONT_SIZE);
        const float x = clipRect->x1 + (clipRect->x2 - clipRect->x1 - extent.x) / 2;
        Draw::drawText(line, {x, top + extent.y}, color, FONT_SIZE);
        // Lines advance a fixed 20 whatever their measured height.
        top += LINE_STEP;
        start = end + 1;
    }
}

}  // namespace bw
