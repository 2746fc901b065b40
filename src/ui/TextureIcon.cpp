/*
 * Holds an icon either as a decoded surface waiting for upload or as a ready texture. getTexture
 * uploads the surface on first need and drops it, and draw fits the texture into a square at the
 * rectangle's bottom-right corner in the state colour.
 */
#include "ui/TextureIcon.h"

#include "kit/Image.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <utility>

namespace bw {

TextureIcon::TextureIcon(std::span<const uint8_t> encodedImage, const kit::Color& tint)
    : pending(kit::loadImage(encodedImage)) {
    BW_ASSERT_MAIN_THREAD();
    normalColor = tint;
}

TextureIcon::TextureIcon(kit::gl::TextureRef tex, const kit::Color& tint) : texture(std::move(tex)) {
    BW_ASSERT_MAIN_THREAD();
    normalColor = tint;
}

kit::Rect TextureIcon::iconSquare(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    const float side = std::min(rect.width(), rect.height());
    // A 100 × 30 rectangle at the origin gives side 30 and the square (70, 0, 100, 30).
    return {rect.x2 - side, rect.y2 - side, rect.x2, rect.y2};
}

const kit::gl::TextureRef& TextureIcon::getTexture() {
    BW_ASSERT_MAIN_THREAD();
    // Uploads only once. The surface is released afterwards, and an icon made from a texture never
    // has one.
    if (!texture && pending) {
        texture = kit::gl::Texture::create(*pending);
        pending.reset();
    }
    return texture;
}

void TextureIcon::draw(const kit::Rect& rect, bool enabled, bool hovered) {
    BW_ASSERT_MAIN_THREAD();
    // Without the renderer nothing can be drawn, and there may be no GL context to upload into.
    if (!Draw::isInitialized()) return;
    // An icon with neither a texture nor a surface draws nothing.
    if (const kit::gl::TextureRef& t = getTexture())
        Draw::drawTexture(t, iconSquare(rect), stateColor(enabled, hovered));
}

std::shared_ptr<TextureIcon> makeTextureIcon(std::span<const uint8_t> encodedImage) {
    return std::make_shared<TextureIcon>(encodedImage, kit::Color{1, 1, 1});
}

std::shared_ptr<TextureIcon> makeTintedTextureIcon(kit::gl::TextureRef texture) {
    return std::make_shared<TextureIcon>(std::move(texture), kit::Color{1, 1, 1});
}

}  // namespace bw
