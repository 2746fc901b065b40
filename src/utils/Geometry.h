#pragma once
// Rectangle arithmetic, timeline time <-> pixel conversion and the look-ups behind snapping.
// Any thread: the conversions take the zoom (pixels per ms) from the caller.

#include "kit/Types.h"

#include <vector>

namespace bw::utils {

// Component-wise minimum / maximum of two points.
kit::vec2 minCorner(kit::vec2 a, kit::vec2 b);
kit::vec2 maxCorner(kit::vec2 a, kit::vec2 b);

// (min x1, min y1, max x2, max y2); corners are taken as they are, never reordered.
kit::Rect unite(const kit::Rect& a, const kit::Rect& b);
// (max x1, max y1, min x2, min y2); rectangles that do not overlap give x1 > x2 or y1 > y2.
kit::Rect intersect(const kit::Rect& a, const kit::Rect& b);
// How far p lies outside r on each axis (0 inside or on the border; never negative).
kit::vec2 distanceOutside(const kit::Rect& r, kit::vec2 p);

// Timeline milliseconds to pixels at the given zoom (pixels per ms).
float msToPx(int ms, float zoom);
// Timeline pixels to milliseconds at the given zoom, halves rounded upwards (2.5 gives 3, -2.5
// gives -2); saturated at the int limits.
int pxToMs(float px, float zoom);

// The values v with low <= v <= high, in their order.
std::vector<int> filterInRange(const std::vector<int>& values, int low, int high);

// Snapping look-up: for each candidate v (in order) whose distance to target is above 0 and below
// best, best becomes that distance and value becomes v. True when a nearer value was found. A
// candidate equal to the target is never taken; of two at the same distance the earlier wins.
// value and best carry over, so a second call with another target continues the same search.
bool findNearest(int& value, int& best, int target, const std::vector<int>& values);

}  // namespace bw::utils
