#pragma once
// An image button bound to an owner's bool: a press flips the bool, and the button shows its "on"
// picture while the bool is true and its "off" picture otherwise. The bool belongs to the owner,
// who outlives the toggle. Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/ImgButton.h"

namespace bw {

class ImgToggle : public ImgButton {
public:
    ImgToggle(const kit::Rect* parentRect, const kit::Rect* clipRect, bool* value, kit::vec2 offset,
              std::span<const uint8_t> onImage, std::span<const uint8_t> offImage,
              const ButtonOptions& options);
    ImgToggle(const kit::Rect* parentRect, const kit::Rect* clipRect, bool* value, kit::vec2 offset,
              DrawableRef onIcon, DrawableRef offIcon, const ButtonOptions& options);
    ~ImgToggle() override = default;

    void draw() override;

    const DrawableRef& getOffIcon() const { return BW_ON_MAIN_THREAD(offIcon); }

private:
    bool* value;
    DrawableRef offIcon;
};

}  // namespace bw
