#include "timeline/WaveLine.h"

#include "MusicTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bw::test {
namespace {

std::vector<float> samples(size_t n, const std::function<float(size_t)>& f) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = f(i);
    return s;
}

size_t pointCount(const WaveLine& line) {
    size_t count = 0;
    for (const WaveSegment& s : line.segments()) count += s.points.size();
    return count;
}

TEST(WaveLine, StepFollowsTheRateAndIsNeverZero) {
    const std::pair<int, int> cases[] = {{48000, 25}, {44100, 22}, {96000, 50},
                                         {1920, 1},   {1000, 1},   {8000, 4}};
    for (auto [rate, step] : cases) EXPECT_EQ(WaveLine::stepFor(rate), step) << rate << " Hz";
}

// A 1000 Hz sine of amplitude 0.5 at 48000 Hz: a period of 48 frames, peaks at frames 12 + 48k and
// troughs at 36 + 48k, which the thinning to every 25th frame would mostly miss.
TEST(WaveLine, SineIsNormalisedAndKeepsItsPeaks) {
    const int rate = 48000;
    const size_t n = 4800;  // 100 periods
    const auto s = samples(n, sine(0.5, 1000, rate));
    WaveLine line;
    ASSERT_TRUE(line.generate(s, rate));
    ASSERT_EQ(line.segments().size(), 1u);
    const auto& points = line.segments()[0].points;

    float low = 50, high = 0;
    for (const auto& p : points) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_FLOAT_EQ(low, 0);
    EXPECT_FLOAT_EQ(high, 50);

    auto hasPoint = [&](size_t frame, float y) {
        const float x = static_cast<float>(frame) * 1000.0f / rate;
        return std::any_of(points.begin(), points.end(), [&](const kit::vec2& p) {
            return std::abs(p.x - x) < 1e-3f && std::abs(p.y - y) < 1e-3f;
        });
    };
    for (size_t k = 0; k < 100; ++k) {
        EXPECT_TRUE(hasPoint(12 + 48 * k, 50)) << "peak " << k;
        if (k < 99) {
            EXPECT_TRUE(hasPoint(36 + 48 * k, 0)) << "trough " << k;
        }
    }
    EXPECT_FALSE(hasPoint(36 + 48 * 99, 0)) << "the excursion still open at the end is not marked";
    // 192 thinned points, plus frame 0 and the 199 closed excursions less the 9 that fall on thinned
    // frames (frame 0, peaks 6, 31, 56, 81 and troughs 18, 43, 68, 93).
    EXPECT_EQ(points.size(), 192u + 191u);
}

TEST(WaveLine, SilenceDrawsAFlatLineThroughTheMiddle) {
    const std::vector<float> s(4800, 0.0f);
    WaveLine line;
    ASSERT_TRUE(line.generate(s, 48000));
    ASSERT_EQ(pointCount(line), 192u);
    for (const auto& p : line.segments()[0].points) EXPECT_EQ(p.y, WaveLine::AMPLITUDE);
}

// A signal inside the peak band marks no frame, so every point is a thinned one.
TEST(WaveLine, SegmentsHold4800ThinnedPointsAndTheirTimes) {
    struct Case {
        int rate;
        size_t frames;
        std::vector<size_t> sizes;
        std::vector<std::pair<int64_t, int64_t>> times;
    } cases[] = {
        // A closed segment ends at the frame after its last thinned point (2499.5 ms, truncated).
        {48000, 288000, {4801, 4801, 1920}, {{0, 2499}, {2500, 4999}, {5000, 6000}}},
        // 4800 thinned points are 105600 frames: 2394.56 ms.
        {44100, 211200, {4801, 4801}, {{0, 2394}, {2394, 4789}}},
        // A rate whose step would be 0: every frame is a point.
        {1000, 4801, {4801, 1}, {{0, 4800}, {4800, 4801}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> s(c.frames, 0.1f);
        WaveLine line;
        ASSERT_TRUE(line.generate(s, c.rate));
        ASSERT_EQ(line.segments().size(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const WaveSegment& seg = line.segments()[i];
            EXPECT_EQ(seg.points.size(), c.sizes[i]) << "segment " << i;
            EXPECT_EQ(seg.start, c.times[i].first) << "segment " << i;
            EXPECT_EQ(seg.end, c.times[i].second) << "segment " << i;
            EXPECT_GE(seg.points.front().x, 0.0f) << "x counts from the segment's start";
            EXPECT_LT(seg.points.front().x, 1.0f);
        }
    }
}

TEST(WaveLine, CancellationStopsTheWork) {
    const std::vector<float> s(48000, 0.3f);
    WaveLine line;
    int asked = 0;
    EXPECT_FALSE(line.generate(s, 48000, [&] { return ++asked > 2; }));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(line.generate(s, 48000, [] { return false; }));
}

TEST(WaveLine, VisiblePointsSkipHiddenSegmentsAndMergePixelColumns) {
    const int rate = 48000;
    const auto s = samples(288000, sine(0.5, 441, rate));  // 6 s: segments 0-2500, 2500-5000, 5000-6000
    WaveLine line;
    ASSERT_TRUE(line.generate(s, rate));
    const kit::vec2 origin{100, 20};

    // Zoomed in to two pixels a frame, every point of the middle segment stands alone, in window
    // coordinates.
    const auto near = line.visiblePoints(origin, 100.0, 3000, 4000);
    const auto& middle = line.segments()[1].points;
    ASSERT_EQ(near.size(), middle.size());
    EXPECT_FLOAT_EQ(near.front().x, 100 + 250000 + middle.front().x * 100);
    EXPECT_FLOAT_EQ(near.front().y, 20 + middle.front().y);

    // Zoomed out to 60 pixels, each column keeps at most two points spanning its lowest and highest.
    const auto far = line.visiblePoints(origin, 0.01, 0, 6000);
    EXPECT_LE(far.size(), 2u * 61u);
    float low = 1e9f, high = -1e9f;
    for (const auto& p : far) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
        EXPECT_GE(p.x, 100.0f);
        EXPECT_LE(p.x, 161.0f);
    }
    EXPECT_NEAR(low, 20, 0.05);
    EXPECT_NEAR(high, 70, 0.05);

    EXPECT_TRUE(line.visiblePoints(origin, 1.0, 7000, 9000).empty());
}

}  // namespace
}  // namespace bw::test
