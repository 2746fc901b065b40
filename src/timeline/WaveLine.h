#pragma once
// The waveform line drawn under the tracks: the first channel of the music, normalised to its largest
// magnitude, thinned to one point every `step` frames (25 at 48000 Hz) plus the peaks and troughs
// that the thinning would lose, and cut into segments of 4800 thinned points so that drawing skips
// everything outside the visible time range. y runs from 0 (full scale up) to 50 (full scale down).
//
// A loading thread builds a line with generate() and hands it over whole; from then on it is not
// changed, so the main thread may draw it while another thread builds the next one. draw() is main
// thread only, with the GL context current.

#include "kit/Types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace bw {

// One piece of the line. Point x is in ms from the segment's start (kept small, so that a float stays
// exact to well under a pixel however long the music is); y in pixels from the line's top.
struct WaveSegment {
    std::vector<kit::vec2> points;
    int64_t start = 0;  // ms from the start of the music, truncated: the time of the first point
    int64_t end = 0;    // ms, truncated: the time of the frame after the last base point
};

class WaveLine {
public:
    static constexpr float AMPLITUDE = 25;    // half height, pixels
    static constexpr int CHUNK = 4800;        // base points per segment
    static constexpr int BASE_STEP = 25;      // frames per base point at 48000 Hz
    static constexpr float THRESHOLD = 0.2f;  // hysteresis band of the peak search, normalised
    static constexpr int REFERENCE_RATE = 48000;

    // Frames per base point at a sample rate: 25 × rate / 48000, at least 1.
    static int stepFor(int sampleRate);

    // Builds the line from the samples at the sample rate (frames per second, > 0). `cancelled` is
    // asked every few thousand samples; when it answers true generate stops and returns false, and
    // the line holds whatever it had built. Silence gives a flat line through the middle.
    bool generate(std::span<const float> samples, int sampleRate,
                  const std::function<bool()>& cancelled = {});

    const std::vector<WaveSegment>& segments() const { return segments_; }
    float msPerFrame() const { return msPerFrame_; }
    int step() const { return step_; }
    bool empty() const { return segments_.empty(); }

    // The visible part of the line in window points, for a line whose time 0 lies at origin.x and
    // whose top is origin.y, at `zoom` pixels per ms: the points of the segments that overlap
    // [visibleStart, visibleEnd). Where several points fall into one pixel column they are replaced by
    // a vertical stroke from the column's lowest to its highest value, which draws the same picture.
    std::vector<kit::vec2> visiblePoints(kit::vec2 origin, double zoom, int64_t visibleStart,
                                         int64_t visibleEnd) const;

    // Draws visiblePoints as a one-pixel line strip in the colour, blended over what is there with
    // the destination's alpha kept. Flushes the batched renderer first so that the line lies over
    // everything queued before.
    void draw(kit::vec2 origin, double zoom, int64_t visibleStart, int64_t visibleEnd,
              const kit::ColorA& color) const;

private:
    std::vector<WaveSegment> segments_;
    float msPerFrame_ = 0;
    int step_ = BASE_STEP;
};

}  // namespace bw
