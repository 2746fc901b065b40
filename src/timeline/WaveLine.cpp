#include "timeline/WaveLine.h"

#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {

// Samples between two questions to the cancel predicate.
constexpr size_t CANCEL_CHECK_INTERVAL = 4096;

}  // namespace

int WaveLine::stepFor(int sampleRate) {
    return std::max(1, static_cast<int>(int64_t{BASE_STEP} * sampleRate / REFERENCE_RATE));
}

bool WaveLine::generate(std::span<const float> s, int sampleRate, const std::function<bool()>& cancelled) {
    segments_.clear();
    if (sampleRate <= 0) return true;
    const size_t n = s.size();
    msPerFrame_ = 1000.0f / static_cast<float>(sampleRate);
    step_ = stepFor(sampleRate);
    // Times in double: frame counts of long music exceed a float's exact range.
    const double msPerFrame = 1000.0 / sampleRate;
    auto timeOf = [&](size_t i) { return static_cast<double>(i) * msPerFrame; };
    // Asked once per block of samples, so that the loops below stay free of it.
    auto stop = [&] { return cancelled && cancelled(); };

    // Normalise to the largest magnitude; a full-scale sample ends the search early. Silence keeps
    // scale 0 and so draws a flat line.
    float largest = 0;
    for (size_t i = 0; i < n && largest != 1.0f; ++i) largest = std::max(largest, std::abs(s[i]));
    const float scale = largest > 0 ? 1.0f / largest : 0.0f;

    // Mark the extreme of every excursion beyond the band, found when the signal crosses to the other
    // side: those frames keep a point although the thinning skips them. They come in rising order.
    std::vector<size_t> extremes;
    int state = 0, lastState = 0;
    size_t candidate = 0;
    float candidateValue = 0;
    for (size_t block = 0; block < n; block += CANCEL_CHECK_INTERVAL) {
        if (stop()) return false;
        const size_t blockEnd = std::min(n, block + CANCEL_CHECK_INTERVAL);
        for (size_t i = block; i < blockEnd; ++i) {
            const float x = scale * s[i];
            if ((state > 0 && x > candidateValue) || (state < 0 && x < candidateValue)) {
                candidateValue = x;
                candidate = i;
            }
            if (x > THRESHOLD)
                state = 1;
            else if (x < -THRESHOLD)
                state = -1;
            if (state != lastState) {
                if (extremes.empty() || extremes.back() != candidate) extremes.push_back(candidate);
                lastState = state;
            }
        }
    }

    // One point every step frames, each followed by the marked frames up to the next one.
    const size_t step = static_cast<size_t>(step_);
    int chunk = 0;
    double base = 0;  // the current segment's start, ms
    auto point = [&](size_t i) {
        return kit::vec2(static_cast<float>(timeOf(i) - base), AMPLITUDE * s[i] * scale + AMPLITUDE);
    };
    size_t next = 0;  // the first marked frame not yet passed
    for (size_t i = 0; i < n; i += step) {
        if (i % CANCEL_CHECK_INTERVAL < step && stop()) return false;
        if (chunk == 0) {
            segments_.emplace_back();
            segments_.back().start = static_cast<int64_t>(timeOf(i));
            base = static_cast<double>(segments_.back().start);
        }
        std::vector<kit::vec2>& points = segments_.back().points;
        points.push_back(point(i));
        if (++chunk == CHUNK) {
            chunk = 0;
            if (i + 1 < n) points.push_back(point(i + 1));
            segments_.back().end = static_cast<int64_t>(timeOf(i + 1));
        }
        for (; next < extremes.size() && extremes[next] < i + step; ++next)
            if (extremes[next] > i) points.push_back(point(extremes[next]));
    }
    if (!segments_.empty()) segments_.back().end = static_cast<int64_t>(timeOf(n));
    return true;
}

std::vector<kit::vec2> WaveLine::visiblePoints(kit::vec2 origin, double zoom, int64_t visibleStart,
                                               int64_t visibleEnd) const {
    std::vector<kit::vec2> out;
    // The pixel column being gathered and what it has seen.
    bool open = false;
    double column = 0;
    int count = 0;
    kit::vec2 first;
    float low = 0, high = 0;
    // A column of several points becomes one vertical stroke from its lowest to its highest value,
    // begun at the end nearer to the previous point, so that the strip covers each pixel about once
    // (every pass of a blended line over a pixel would make it more opaque).
    auto close = [&] {
        if (!open) return;
        if (count == 1) {
            out.push_back(first);
            return;
        }
        const float x = static_cast<float>(column) + 0.5f;
        const float previous = out.empty() ? first.y : out.back().y;
        const bool lowFirst = std::abs(previous - low) <= std::abs(previous - high);
        out.push_back({x, lowFirst ? low : high});
        out.push_back({x, lowFirst ? high : low});
    };
    for (const WaveSegment& segment : segments_) {
        if (segment.start >= visibleEnd || segment.end <= visibleStart) continue;
        const double left = origin.x + static_cast<double>(segment.start) * zoom;
        for (const kit::vec2& p : segment.points) {
            const kit::vec2 q(static_cast<float>(left + p.x * zoom), origin.y + p.y);
            const double c = std::floor(static_cast<double>(q.x));
            if (open && c == column) {
                ++count;
                low = std::min(low, q.y);
                high = std::max(high, q.y);
                continue;
            }
            close();
            open = true;
            column = c;
            count = 1;
            first = q;
            low = high = q.y;
        }
    }
    close();
    return out;
}

void WaveLine::draw(kit::vec2 origin, double zoom, int64_t visibleStart, int64_t visibleEnd,
                    const kit::ColorA& color) const {
    BW_ASSERT_MAIN_THREAD();
    const std::vector<kit::vec2> points = visiblePoints(origin, zoom, visibleStart, visibleEnd);
    if (points.size() < 2) return;
    Draw::flush();
    kit::gl::ScopedMatrices matrices;
    kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
    kit::gl::ScopedBlend blend(true);
    const kit::ColorA previous = kit::gl::currentColor();
    kit::gl::color(color);
    kit::gl::drawLineStrip(points);
    kit::gl::color(previous);
}

}  // namespace bw
