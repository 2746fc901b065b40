// Frame cost of the batched 2-D renderer: 20,000 mixed quads (fills, gradients, textures, circles,
// diamonds, lines, outlines) and 2,000 text labels drawn into a hidden window, finished on the GPU.
// The time is the whole frame; build_cpu_ms is the main thread's CPU time spent building the batches
// (our code), flush_ms the wall time of the driver's part (the flush and the finish; with Mesa's
// software renderer this is its rasterising, on its own threads). CPU time rather than wall time for
// the building, so that a busy machine does not count in it. One hidden window serves every benchmark
// of the process. Counters: draw calls (batches) and quads per frame, build_cpu_ms and flush_ms per
// frame.

#include "BenchWindow.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/Window.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/TextLabel.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bw;

constexpr int WIDTH = 1280, HEIGHT = 800;
constexpr int QUADS = 20000;
constexpr int LABELS = 2000;

// A hidden window with the renderer up for the benchmark's run; everything GL is released before
// the window goes.
struct Scene {
    std::unique_ptr<kit::Window> window;
    std::vector<kit::gl::TextureRef> icons;
    std::vector<TextLabel> labels;

    Scene() {
        window = bench::openRenderWindow(WIDTH, HEIGHT);
        for (int i = 0; i < 8; ++i) {
            kit::Surface s(32, 32, true);
            s.fill({uint8_t(30 * i), uint8_t(255 - 30 * i), 128, 255});
            icons.push_back(kit::gl::Texture::create(s));
        }
        const char* words[] = {"Track 1",       "Fade in",   "Strobe", "Cue 42",
                               "Rainbow chase", "00:01.250", "Props"};
        for (int i = 0; i < LABELS; ++i) labels.emplace_back(words[i % 7], i % 3 ? 13.0f : 10.0f);
    }

    ~Scene() {
        labels.clear();
        icons.clear();
        DrawRealtime::cleanup();
        Draw::cleanup();
        window->close();
    }
};

void drawQuads(const Scene& scene) {
    const kit::ColorA a{0.2f, 0.5f, 0.8f, 1}, b{0.9f, 0.3f, 0.1f, 0.7f};
    for (int i = 0; i < QUADS; ++i) {
        const float x = float((i * 37) % (WIDTH - 40)), y = float((i * 53) % (HEIGHT - 40));
        switch (i % 8) {
            case 0:
            case 1:
                Draw::fillRect({x, y, x + 30, y + 12}, a);
                break;
            case 2:
                Draw::fillRectGradient({x, y, x + 30, y + 12}, a, b);
                break;
            case 3:
            case 4:
                Draw::drawTexture(scene.icons[size_t(i) % scene.icons.size()], {x, y, x + 16, y + 16});
                break;
            case 5:
                Draw::fillCircle({x + 8, y + 8}, 6, b);
                break;
            case 6:
                Draw::fillDiamond({x + 8, y + 8}, 5, a);
                break;
            default:
                Draw::drawLine(x, y, x + 25, y + 10, b, 1.5f);
                break;
        }
    }
}

Scene& scene() {
    static Scene shared;
    return shared;
}

template <class DrawLabels>
void runFrames(benchmark::State& state, Scene& scene, DrawLabels drawLabels) {
    using Clock = std::chrono::steady_clock;
    const auto threadCpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double buildSeconds = 0, flushSeconds = 0;
    auto frame = [&] {
        const double startCpu = threadCpuSeconds();
        Draw::resetStats();
        Draw::pushViewport({WIDTH, HEIGHT}, {0, 0});
        Draw::clear({0.1f, 0.1f, 0.1f});
        drawQuads(scene);
        drawLabels();
        buildSeconds += threadCpuSeconds() - startCpu;
        const Clock::time_point built = Clock::now();
        Draw::flush();
        DrawRealtime::flush();
        Draw::popViewport();
        glFinish();
        flushSeconds += std::chrono::duration<double>(Clock::now() - built).count();
    };
    // The first frame uploads the atlas pages and lets the driver compile the shader.
    frame();
    buildSeconds = flushSeconds = 0;
    uint64_t batches = 0, quads = 0;
    for (auto _ : state) {
        frame();
        batches += Draw::getStats().batches;
        quads += Draw::getStats().quads;
    }
    state.counters["drawCalls"] = benchmark::Counter(double(batches), benchmark::Counter::kAvgIterations);
    state.counters["quads"] = benchmark::Counter(double(quads), benchmark::Counter::kAvgIterations);
    state.counters["build_cpu_ms"] =
        benchmark::Counter(buildSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["flush_ms"] = benchmark::Counter(flushSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// The usual case: widgets keep labels whose glyph layout is cached.
void BM_FrameWithLabels(benchmark::State& state) {
    Scene& scene = ::scene();
    runFrames(state, scene, [&] {
        for (int i = 0; i < LABELS; ++i)
            scene.labels[size_t(i)].draw(
                {float((i * 71) % (WIDTH - 100)), float(20 + (i * 29) % (HEIGHT - 40))});
    });
}
BENCHMARK(BM_FrameWithLabels)->Unit(benchmark::kMillisecond);

// The same frame with Draw::drawText, which lays the string out on every call.
void BM_FrameWithDrawText(benchmark::State& state) {
    Scene& scene = ::scene();
    runFrames(state, scene, [&] {
        for (int i = 0; i < LABELS; ++i) {
            const TextLabel& l = scene.labels[size_t(i)];
            Draw::drawText(l.text, {float((i * 71) % (WIDTH - 100)), float(20 + (i * 29) % (HEIGHT - 40))},
                           l.color, l.fontSize);
        }
    });
}
BENCHMARK(BM_FrameWithDrawText)->Unit(benchmark::kMillisecond);

}  // namespace
