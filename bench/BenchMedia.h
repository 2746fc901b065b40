#pragma once
// Files like a user's that the benchmarks open: photo-like pictures and a piece of music.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "kit/Surface.h"

namespace bench {

// A w × h picture written to `file` (JPEG or PNG by its extension) that weighs and decodes like a
// photo rather than a smooth test card: a gradient with a sensor's grain of a few levels on every
// channel. `seed` varies the grain and the blue channel.
inline void writePhotoLike(const std::filesystem::path& file, int w, int h, int seed) {
    kit::Surface surface(w, h, false);
    std::minstd_rand random(static_cast<unsigned>(seed + 1));
    const auto grain = [&random](int v) {
        return static_cast<uint8_t>(std::clamp(v + static_cast<int>(random() % 33) - 16, 0, 255));
    };
    for (int y = 0; y < h; ++y) {
        uint8_t* row = surface.row(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = grain(x * 255 / w);
            row[3 * x + 1] = grain(y * 255 / h);
            row[3 * x + 2] = grain(((x / 8) ^ (y / 8)) + seed);
        }
    }
    kit::writeImage(file, surface, 0.9f);
}

// `seconds` of stereo music at 44.1 kHz written to `file` as MP3 (or the libsndfile format given): a
// chord with a beat and a little noise, so that the encoder has real work and the waveform real peaks.
// Throws std::runtime_error when the file cannot be written.
inline void writeMusic(const std::filesystem::path& file, int seconds,
                       int format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) {
    constexpr int RATE = 44100;
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 2;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) throw std::runtime_error("cannot write " + file.string() + ": " + sf_strerror(nullptr));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    std::vector<float> chunk(2 * RATE);
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < RATE; ++i) {
            const double t = second + static_cast<double>(i) / RATE;
            const double beat = 0.5 + 0.5 * std::exp(-8 * std::fmod(t, 0.5));
            const double chord = std::sin(2 * std::numbers::pi * 220 * t) +
                                 std::sin(2 * std::numbers::pi * 277 * t) +
                                 std::sin(2 * std::numbers::pi * 330 * t);
            chunk[2 * i] = static_cast<float>(0.25 * beat * chord) + noise(random);
            chunk[2 * i + 1] = static_cast<float>(0.2 * beat * chord) + noise(random);
        }
        sf_writef_float(out, chunk.data(), RATE);
    }
    sf_close(out);
}

}  // namespace bench
