#pragma once
// The arrow of submenu items and dropdowns: an equilateral triangle of side 8 centred in the owner's
// rectangle, pointing down for orientation 1 and right for any other value. Grey at rest, white
// while hovered, dark grey while disabled (disabled wins); the drawable's colours play no part.
// 24 points wide. Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

#include <array>

namespace bw {

class SubmenuIndicator : public DrawableBase {
public:
    static constexpr int POINTS_RIGHT = 0;
    static constexpr int POINTS_DOWN = 1;

    explicit SubmenuIndicator(int orientation);

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(24); }

    // Apex first, then the two base corners.
    std::array<kit::vec2, 3> triangle(const kit::Rect& rect) const;

private:
    int orientation;
};

}  // namespace bw
