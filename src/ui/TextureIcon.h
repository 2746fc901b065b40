#pragma once
// A picture drawn as an icon, tinted by the drawable's state colour, into the largest square that
// shares the bottom-right corner of the owner's rectangle (for a square rectangle: the rectangle).
// 24 points wide.
//
// A picture decoded from bytes is kept as a surface and becomes a texture at its first draw, so
// that widgets holding icons can be made before the GL context exists (and in tests without a
// window). A picture that cannot be decoded raises the kit's ImageError out of the constructor.
//
// Main thread only; draw with the GL context current.

#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace bw {

class TextureIcon : public DrawableBase {
public:
    // Normal colour = tint; hover white; disabled (0.3, 0.3, 0.3).
    TextureIcon(std::span<const uint8_t> encodedImage, const kit::Color& tint);
    TextureIcon(kit::gl::TextureRef texture, const kit::Color& tint);

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(24); }

    // The square the icon fills inside the rectangle.
    static kit::Rect iconSquare(const kit::Rect& rect);
    // The texture, made from the decoded picture on first use (needs the GL context).
    const kit::gl::TextureRef& getTexture();

private:
    kit::gl::TextureRef texture;
    std::optional<kit::Surface> pending;  // decoded, not yet uploaded
};

// A white-tinted icon from an encoded picture (the image buttons' icons), usually the bytes of an
// image resource: makeTextureIcon(kit::loadResource("bClose.png")).
std::shared_ptr<TextureIcon> makeTextureIcon(std::span<const uint8_t> encodedImage);
std::shared_ptr<TextureIcon> makeTintedTextureIcon(kit::gl::TextureRef texture);

}  // namespace bw
