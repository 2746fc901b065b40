#pragma once
// An RGBA colour that glides toward a target, one step per frame: each channel moves `speed` of the
// remaining difference, and the colour lands on the target once red, green and blue (measured before
// the step) are each within their tolerance, so a change of alpha alone still fades over several
// frames. Plain value type, main thread.

#include "kit/Types.h"

namespace bw {

struct AnimatedColor {
    kit::ColorA current{1, 1, 1, 1};
    kit::ColorA target{1, 1, 1, 1};
    kit::ColorA tolerance{0.01f, 0.01f, 0.01f, 0.01f};
    float speed = 0.4f;

    // One step toward the target; nothing once it is reached.
    void update();
};

}  // namespace bw
