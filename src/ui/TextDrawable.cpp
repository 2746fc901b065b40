/*
 * Draws a measured label inside a drawable's rectangle, placing it by the item's alignment and
 * colouring it by the state.
 */
#include "ui/TextDrawable.h"

#include "kit/ThreadCheck.h"

namespace bw {

TextDrawable::TextDrawable(const std::string& text, int align, const kit::Color& color)
    : label(text, 13), alignment(align) {
    BW_ASSERT_MAIN_THREAD();
    normalColor = color;
}

void TextDrawable::draw(const kit::Rect& rect, bool enabled, bool hovered) {
    BW_ASSERT_MAIN_THREAD();
    const float y = rect.y1 + rect.height() / 2 + 4;
    float x;
    // For a rectangle from x 0 to 100 and a 40-point text: end gives 100 − 40 − 6 = 54, start
    // gives 6, centre gives 30.
    if (alignment == ALIGN_END)
        x = rect.x2 - label.size.x - rightPadding;
    else if (alignment == ALIGN_START)
        x = rect.x1 + indent;
    else
        x = rect.x1 + (rect.width() - label.size.x) / 2;
    // Anchor 0, because x is already the text's left end.
    label.setPosition({x, y}, 0);
    label.setColor(stateColor(enabled, hovered));
    label.draw({0, 0});
}

std::shared_ptr<TextDrawable> makeTextDrawable(const std::string& text, int alignment,
                                               const kit::Color& color) {
    return std::make_shared<TextDrawable>(text, alignment, color);
}

}  // namespace bw
