/*
 * Builds the switch on ImgButton with a callback that steps the bound int; draw picks the picture
 * by the int's current value instead of the base icon.
 */
#include "ui/ImgSwitch.h"

#include "kit/ThreadCheck.h"

#include <utility>

namespace bw {

ImgSwitch::ImgSwitch(const kit::Rect* parentRect, const kit::Rect* clipRect, int* v,
                     std::vector<DrawableRef> list, kit::vec2 offset, const ButtonOptions& options)
    : ImgButton(
          parentRect, clipRect,
          [v, n = static_cast<int>(list.size())] {
              BW_ASSERT_MAIN_THREAD();
              if (v) *v = nextValue(*v, n);
          },
          offset, list.empty() ? DrawableRef{} : list.front(), options),
      value(v),
      images(std::move(list)) {}

int ImgSwitch::nextValue(int v, int n) {
    BW_ASSERT_MAIN_THREAD();
    if (n <= 0) return 0;
    // Example with n = 3: v 2 gives 0 and v −1 gives 0; adding n keeps a negative remainder from
    // leaving the range.
    const int next = (v % n + n + 1) % n;
    return next;
}

void ImgSwitch::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawBackgroundAndLabel();
    if (value && *value >= 0 && *value < static_cast<int>(images.size()))
        drawIcon(images[static_cast<size_t>(*value)]);
}

}  // namespace bw
