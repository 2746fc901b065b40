/*
 * Implements the declared rectangle, time-to-pixel and snapping helpers with plain per-component
 * minimum and maximum. pxToMs undoes msToPx, and findNearest keeps its best match in the caller's
 * variables so several calls can share one search.
 */
#include "utils/Geometry.h"

#include "utils/NumberUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace bw::utils {

kit::vec2 minCorner(kit::vec2 a, kit::vec2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

kit::vec2 maxCorner(kit::vec2 a, kit::vec2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

kit::Rect unite(const kit::Rect& a, const kit::Rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

kit::Rect intersect(const kit::Rect& a, const kit::Rect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

kit::vec2 distanceOutside(const kit::Rect& r, kit::vec2 p) {
    auto outside = [](float v, float low, float high) {
        // Example: r spanning x 10 to 20, p.x 4 gives 6, p.x 25 gives 5, p.x 15 gives 0.
        if (v < low) return low - v;
        if (v > high) return v - high;
        return 0.0f;
    };
    return {outside(p.x, r.x1, r.x2), outside(p.y, r.y1, r.y2)};
}

float msToPx(int ms, float zoom) {
    return static_cast<float>(ms) * zoom;
}

int pxToMs(float px, float zoom) {
    const float q = px / zoom;  // single precision, as msToPx, so that the pair round-trips
    // The half is added in double, so a quotient just below a half (0.49999997f) is not rounded up
    // to 1 by float addition before floor.
    return truncateToInt(std::floor(static_cast<double>(q) + 0.5));
}

std::vector<int> filterInRange(const std::vector<int>& values, int low, int high) {
    std::vector<int> kept;
    std::copy_if(values.begin(), values.end(), std::back_inserter(kept),
                 [&](int v) { return low <= v && v <= high; });
    return kept;
}

bool findNearest(int& value, int& best, int target, const std::vector<int>& values) {
    bool found = false;
    for (int v : values) {
        // 64-bit: the distance between two ints does not always fit an int.
        const int64_t d = std::llabs(static_cast<int64_t>(target) - v);
        // best must hold a starting bound before the first call. Because d < best and best fits an
        // int, the cast below never truncates. Example: target 100, values {90, 110, 100}, best 50
        // gives 90 with best 10; 110 ties and 100 is skipped.
        if (d > 0 && d < best) {
            best = static_cast<int>(d);
            value = v;
            found = true;
        }
    }
    return found;
}

}  // namespace bw::utils
