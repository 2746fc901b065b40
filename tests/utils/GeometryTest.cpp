/*
 * Checks the geometry helpers: intersecting and uniting rectangles corner by corner, and the
 * per-axis distance of a point outside a rectangle. It also checks converting milliseconds to
 * pixels at a zoom and back, with rounding and saturation, and the filters used for snapping to
 * nearby values.
 */
#include "utils/Geometry.h"


#include <gtest/gtest.h>

#include <climits>

namespace bw::utils {
namespace {

TEST(Rectangles, CombineCornersWithoutReordering) {
    const kit::Rect a(0, 0, 10, 10), b(20, 20, 30, 30), c(5, -5, 15, 8);
    // Intersect takes the larger first corner and the smaller second corner, and unite the
    // reverse. Nothing is swapped afterwards, so a result can be inverted.
    EXPECT_EQ(intersect(a, b), kit::Rect(20, 20, 10, 10));  // no overlap: x1 > x2
    EXPECT_EQ(unite(a, b), kit::Rect(0, 0, 30, 30));
    EXPECT_EQ(intersect(a, c), kit::Rect(5, 0, 10, 8));
    EXPECT_EQ(unite(a, c), kit::Rect(0, -5, 15, 10));
    EXPECT_EQ(minCorner({1280, 800}, {1820, 700}), kit::vec2(1280, 700));
    EXPECT_EQ(maxCorner({1280, 800}, {1820, 700}), kit::vec2(1820, 800));
}

TEST(Rectangles, DistanceOutsideIsZeroOnTheBorder) {
    const kit::Rect r(0, 0, 10, 10);
    const std::pair<kit::vec2, kit::vec2> cases[] = {
        {{5, 5}, {0, 0}},    {{0, 10}, {0, 0}},  {{10, 0}, {0, 0}},
        {{-5, 20}, {5, 10}}, {{12, -3}, {2, 3}}, {{4, 11}, {0, 1}},
    };
    // Per axis, the distance is how far the point lies beyond the nearer edge: (-5, 20) is 5 left
    // of 0 and 10 below 10.
    for (const auto& [p, d] : cases) EXPECT_EQ(distanceOutside(r, p), d) << p.x << "," << p.y;
}

TEST(TimePixels, ConvertsAtTheGivenZoom) {
    EXPECT_FLOAT_EQ(msToPx(1000, 0.01f), 10.0f);
    EXPECT_EQ(pxToMs(10.4f, 0.01f), 1040);
    EXPECT_FLOAT_EQ(msToPx(1000, 2.0f), 2000.0f);
    const std::pair<float, int> rounding[] = {{2.5f, 3}, {-2.5f, -2}, {2.49f, 2}, {-2.51f, -3}, {0.0f, 0}};
    // Pixels convert to the nearer whole millisecond with halves rounded upwards: 2.5 gives 3 and
    // -2.5 gives -2. Results past the int range saturate.
    for (const auto& [px, ms] : rounding) EXPECT_EQ(pxToMs(px, 1.0f), ms) << px;
    EXPECT_EQ(pxToMs(1e12f, 1.0f), INT_MAX);
    EXPECT_EQ(pxToMs(-1e12f, 1.0f), INT_MIN);
}

TEST(TimePixels, RoundTripsEveryTimeAtEveryZoom) {
    for (float zoom : {0.0008f, 0.001234f, 0.009999f, 0.01f, 0.3f, 1.0f, 7.3f, 20.8f}) {
        int failures = 0, first = -1;
        for (int t = 0; t <= 4000000; ++t) {
            // Every time from 0 to 4,000,000 ms must convert to pixels and back unchanged; only
            // the first failing time is kept for the message.
            if (pxToMs(msToPx(t, zoom), zoom) != t && failures++ == 0) first = t;
        }
        EXPECT_EQ(failures, 0) << "zoom " << zoom << ", first at " << first;
    }
}

TEST(Snapping, FilterKeepsTheRangeInOrder) {
    // Values from 0 to 7, both ends included, are kept in their order.
    EXPECT_EQ(filterInRange({5, -3, 10, 7}, 0, 7), (std::vector<int>{5, 7}));
    EXPECT_TRUE(filterInRange({}, 0, 7).empty());
}

TEST(Snapping, FindNearestSkipsTheTargetAndPrefersTheEarlier) {
    const std::vector<int> values = {100, 200, 300};
    int value = -1, best = 50;
    // The value equal to the target is skipped, and 100 and 300, each 100 away, do not beat the
    // best distance of 50.
    EXPECT_FALSE(findNearest(value, best, 200, values));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(best, 50);

    best = 1000;
    // 200 and 300 are both 50 away; only a strictly nearer value replaces the find, so the earlier
    // 200 stays.
    EXPECT_TRUE(findNearest(value, best, 250, values));
    EXPECT_EQ(value, 200);
    EXPECT_EQ(best, 50);

    // A second target continues the same search: only a nearer value replaces the first find.
    EXPECT_FALSE(findNearest(value, best, 360, values));
    EXPECT_TRUE(findNearest(value, best, 290, values));
    EXPECT_EQ(value, 300);
    EXPECT_EQ(best, 10);
}

TEST(Snapping, FindNearestCopesWithDistancesBeyondInt) {
    int value = -1, best = INT_MAX;
    EXPECT_FALSE(findNearest(value, best, INT_MAX, {INT_MIN}));
    // The distance from INT_MAX to INT_MIN does not fit in an int and must not wrap to a small
    // value. 1, at INT_MAX - 1, beats the best of INT_MAX.
    EXPECT_TRUE(findNearest(value, best, INT_MAX, {INT_MIN, 1}));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(best, INT_MAX - 1);
}

}  // namespace
}  // namespace bw::utils
