/*
 * Builds image buttons on top of Button: every constructor ends in one of the two drawable
 * constructors, which compute the padded image rect once from the options. Encoded bytes pass
 * through makeTextureIcon before that delegation. draw paints the background and label through the
 * protected helpers that the switch and toggle kinds reuse, then draws the icon. The image rect
 * stays relative and is shifted by the current position at each draw.
 */
#include "ui/ImgButton.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TextureIcon.h"

#include <utility>

namespace bw {

ImgButton::ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, kit::vec2 offset,
                     std::span<const uint8_t> encodedImage, const ButtonOptions& options)
    : ImgButton(parentRect, clipRect, actionId, offset, makeTextureIcon(encodedImage), options) {
    BW_ASSERT_MAIN_THREAD();
}

ImgButton::ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, kit::vec2 offset,
                     DrawableRef drawable, const ButtonOptions& options)
    : Button(parentRect, clipRect, actionId, offset, options), icon(std::move(drawable)) {
    BW_ASSERT_MAIN_THREAD();
    setImageRect(options);
}

ImgButton::ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback,
                     kit::vec2 offset, std::span<const uint8_t> encodedImage, const ButtonOptions& options)
    : ImgButton(parentRect, clipRect, std::move(callback), offset, makeTextureIcon(encodedImage), options) {
    BW_ASSERT_MAIN_THREAD();
}

ImgButton::ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback,
                     kit::vec2 offset, DrawableRef drawable, const ButtonOptions& options)
    : Button(parentRect, clipRect, std::move(callback), offset, options), icon(std::move(drawable)) {
    BW_ASSERT_MAIN_THREAD();
    setImageRect(options);
}

void ImgButton::setImageRect(const ButtonOptions& options) {
    BW_ASSERT_MAIN_THREAD();
    // Example: a 32×32 size with padding (4, 6) gives (4, 6, 28, 26), relative to the button.
    imageRect = {options.padding.x, options.padding.y, options.size.x - options.padding.x,
                 options.size.y - options.padding.y};
}

void ImgButton::drawBackgroundAndLabel() {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillRect(bounds, currentBackground);
    label.draw({0, 0});
}

void ImgButton::drawIcon(const DrawableRef& drawable) {
    BW_ASSERT_MAIN_THREAD();
    if (drawable) drawable->draw(imageRect.offset(position), enabled, hovered);
}

void ImgButton::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawBackgroundAndLabel();
    // The colour is set again on every draw, so a changed text colour reaches the icon on the next
    // frame.
    if (icon) icon->setColor(kit::Color(textColor));
    drawIcon(icon);
}

}  // namespace bw
