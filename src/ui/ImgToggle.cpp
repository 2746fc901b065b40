/*
 * Builds the toggle on ImgButton: the base keeps the on icon and a callback that flips the bound
 * bool, and this class keeps the off icon. Encoded pictures are decoded through makeTextureIcon
 * before that delegation.
 */
#include "ui/ImgToggle.h"

#include "kit/ThreadCheck.h"
#include "ui/TextureIcon.h"

#include <utility>

namespace bw {

ImgToggle::ImgToggle(const kit::Rect* parentRect, const kit::Rect* clipRect, bool* v, kit::vec2 offset,
                     std::span<const uint8_t> onImage, std::span<const uint8_t> offImage,
                     const ButtonOptions& options)
    : ImgToggle(parentRect, clipRect, v, offset, makeTextureIcon(onImage), makeTextureIcon(offImage),
                options) {
    BW_ASSERT_MAIN_THREAD();
}

ImgToggle::ImgToggle(const kit::Rect* parentRect, const kit::Rect* clipRect, bool* v, kit::vec2 offset,
                     DrawableRef onIcon, DrawableRef off, const ButtonOptions& options)
    : ImgButton(
          parentRect, clipRect,
          [v] {
              BW_ASSERT_MAIN_THREAD();
              if (v) *v = !*v;
          },
          offset, std::move(onIcon), options),
      value(v),
      offIcon(std::move(off)) {}

void ImgToggle::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawBackgroundAndLabel();
    // A null bool shows the off picture. Unlike the base draw, this draw does not set the icon's
    // colour from the text colour.
    drawIcon(value && *value ? icon : offIcon);
}

}  // namespace bw
