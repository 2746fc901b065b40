#pragma once
// Decoded audio held in memory: one float array per channel (planar), all of the same length.

#include <cstddef>
#include <vector>

namespace kit::audio {

struct Buffer {
    int sampleRate = 0;                        // frames per second
    std::vector<std::vector<float>> channels;  // channels[c][frame], normally within -1 … 1

    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
    size_t channelCount() const { return channels.size(); }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

}  // namespace kit::audio
