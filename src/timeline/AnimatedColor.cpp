/*
 * Moves current toward target on each update by the fraction speed of the remaining gap per
 * channel. When r, g and b were all within tolerance before the step, current snaps to target,
 * alpha included.
 */
#include "timeline/AnimatedColor.h"

#include <cmath>

#include "kit/ThreadCheck.h"

namespace bw {

void AnimatedColor::update() {
    BW_ASSERT_MAIN_THREAD();
    if (current == target) return;
    const bool close = std::fabs(target.r - current.r) <= tolerance.r &&
                       std::fabs(target.g - current.g) <= tolerance.g &&
                       std::fabs(target.b - current.b) <= tolerance.b;
    current.r += speed * (target.r - current.r);
    current.g += speed * (target.g - current.g);
    current.b += speed * (target.b - current.b);
    current.a += speed * (target.a - current.a);
    if (close) current = target;
}

}  // namespace bw
