// Decoding a 4000 × 3000 photo-like picture, as JPEG and as PNG: the kit's decoders (libjpeg-turbo,
// libpng) against stb's decoders of the same formats, which the kit used before. The files are made
// once, in memory, by stb's writer (JPEG at quality 90, PNG at its default compression).
// Counter: megapixels decoded per second.

#include "kit/Image.h"
#include "kit/Surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

// stb's decoders for the comparison only, with internal linkage so they cannot meet the kit's copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace {

constexpr int WIDTH = 4000, HEIGHT = 3000;

// Smooth shading with fine noise, so that neither format compresses it to nothing.
std::vector<uint8_t> photo() {
    std::vector<uint8_t> rgb(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    std::minstd_rand noise(7);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * WIDTH + x) * 3];
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            const int n = static_cast<int>(noise() % 9) - 4;
            p[0] = static_cast<uint8_t>(std::clamp(128 + wave * 100 + n, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(x * 255.0 / WIDTH + n, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(y * 255.0 / HEIGHT - n, 0.0, 255.0));
        }
    return rgb;
}

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

struct Files {
    std::vector<uint8_t> jpeg, png;
    Files() {
        const std::vector<uint8_t> rgb = photo();
        stbi_write_jpg_to_func(append, &jpeg, WIDTH, HEIGHT, 3, rgb.data(), 90);
        stbi_write_png_to_func(append, &png, WIDTH, HEIGHT, 3, rgb.data(), WIDTH * 3);
    }
};

const Files& files() {
    static const Files f;
    return f;
}

void finish(benchmark::State& state, size_t bytes) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(WIDTH) * HEIGHT / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_kB"] = double(bytes) / 1024;
}

void kitDecode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        kit::Surface s = kit::loadImage(std::span<const uint8_t>(bytes));
        benchmark::DoNotOptimize(s.data());
    }
    finish(state, bytes.size());
}

void stbDecode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        int w = 0, h = 0, c = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &c, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    finish(state, bytes.size());
}

void BM_JpegLibjpegTurbo(benchmark::State& state) {
    kitDecode(state, files().jpeg);
}
void BM_JpegStb(benchmark::State& state) {
    stbDecode(state, files().jpeg);
}
void BM_PngLibpng(benchmark::State& state) {
    kitDecode(state, files().png);
}
void BM_PngStb(benchmark::State& state) {
    stbDecode(state, files().png);
}

BENCHMARK(BM_JpegLibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngStb)->Unit(benchmark::kMillisecond);

}  // namespace
