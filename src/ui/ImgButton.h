#pragma once
// A button that shows a drawable (usually a picture) inset by the options' padding, over its
// background and under its text. Before each draw the icon's normal colour becomes the options'
// text colour; its hover and disabled looks come from the icon's own colours.
//
// A picture given as encoded bytes becomes a white-tinted TextureIcon; a picture that cannot be
// decoded raises the kit's ImageError out of the constructor. Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/DrawableBase.h"

#include <cstdint>
#include <memory>
#include <span>

namespace bw {

using DrawableRef = std::shared_ptr<DrawableBase>;

class ImgButton : public Button {
public:
    ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, kit::vec2 offset,
              std::span<const uint8_t> encodedImage, const ButtonOptions& options);
    ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, kit::vec2 offset,
              DrawableRef icon, const ButtonOptions& options);
    ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback, kit::vec2 offset,
              std::span<const uint8_t> encodedImage, const ButtonOptions& options);
    ImgButton(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback, kit::vec2 offset,
              DrawableRef icon, const ButtonOptions& options);
    ~ImgButton() override = default;

    void draw() override;

    // Relative to the button's position.
    const kit::Rect& getImageRect() const { return BW_ON_MAIN_THREAD(imageRect); }
    const DrawableRef& getIcon() const { return BW_ON_MAIN_THREAD(icon); }

protected:
    // Background and label, shared by the image button kinds.
    void drawBackgroundAndLabel();
    // The icon in the image rect at the button's position (nothing for an empty icon).
    void drawIcon(const DrawableRef& drawable);

    kit::Rect imageRect;
    DrawableRef icon;

private:
    void setImageRect(const ButtonOptions& options);
};

}  // namespace bw
