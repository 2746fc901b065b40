// Frame cost of the main window (update and draw of all eight windows, finished on the GPU) at
// 1280 x 800: idle with an empty show, idle with a show of 64 rows of 300 elements each, and with
// that show while the playhead runs. Windows re-render their buffers only when something changed,
// so the full show should cost little more than the empty one when idle.

#include "BenchWindow.h"
#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "gui/Gui.h"
#include "kit/Window.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "ui/Dialog.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

namespace {

using namespace bw;

constexpr int WIDTH = 1280, HEIGHT = 800;
constexpr int ROWS = 64;
constexpr int ELEMENTS_PER_ROW = 300;

struct Scene {
    std::unique_ptr<kit::Window> window;
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<Gui> gui;

    Scene() {
        window = bench::openRenderWindow(WIDTH, HEIGHT);
        Draw::setContentScale(1);
        setAppWindowSizeSource([] { return kit::ivec2{WIDTH, HEIGHT}; });
        globZoom = 0.01f;
        globPlayhead = 0;
        globPlaying = false;
        globShowStart = 0;
        globShowEnd = 0;
        trackList = std::make_shared<TrackList>();
        history = std::make_shared<History>();
        gui = std::make_unique<Gui>();
        gui->setup(nullptr, trackList, nullptr, nullptr, nullptr, history, nullptr, nullptr);
        history->setup(trackList);
    }

    // 64 rows of 300 elements; built once.
    void fillShow() {
        if (!trackList->isEmpty()) return;
        for (int r = 0; r < ROWS; ++r) {
            trackList->addGroup();
            const auto track = trackList->addTrack();
            for (int i = 0; i < ELEMENTS_PER_ROW; ++i) {
                auto e =
                    std::make_shared<KxSolidElement>(kit::Color{float(r % 7) / 7, 0.5f, float(i % 5) / 5});
                e->setTimes(i * 1000, i * 1000 + 800);
                track->insertElement(e);
            }
        }
        trackList->deselectAllElements();
        globShowEnd = ELEMENTS_PER_ROW * 1000;
        trackList->relayout();
        // Nobody records the edits of the build-up.
        while (takeAction(ACTION_RECORD_HISTORY)) {
        }
    }

    ~Scene() {
        gui.reset();
        Dialog::clearStack();
        setAppWindowSizeSource({});
        DrawRealtime::cleanup();
        Draw::cleanup();
        window->close();
    }

    void frame() {
        Draw::resetStats();
        Draw::pushViewport({WIDTH, HEIGHT}, {0, 0});
        Draw::clear({0, 0, 0});
        gui->update();
        gui->draw();
        Draw::flush();
        DrawRealtime::flush();
        Draw::popViewport();
        glFinish();
    }
};

// Building the show takes a while (19,200 elements, each with its pattern), and the benchmark library
// calls each function several times: one scene serves the whole run, empty first, then filled.
Scene& scene() {
    static Scene shared;
    return shared;
}

void measureFrames(benchmark::State& state, Scene& scene, bool playing) {
    // The first frames render every buffer and let the views settle.
    for (int i = 0; i < 5; ++i) scene.frame();
    globPlaying = playing;
    globPlayhead = 0;
    uint64_t batches = 0, quads = 0;
    for (auto _ : state) {
        if (playing) globPlayhead = (globPlayhead + 16) % 60000;  // one 60 Hz frame of the transport
        scene.frame();
        batches += Draw::getStats().batches;
        quads += Draw::getStats().quads;
    }
    globPlaying = false;
    state.counters["drawCalls"] = benchmark::Counter(double(batches), benchmark::Counter::kAvgIterations);
    state.counters["quads"] = benchmark::Counter(double(quads), benchmark::Counter::kAvgIterations);
}

void BM_IdleFrameEmptyShow(benchmark::State& state) {
    // Registered first, so it runs before the show is built.
    measureFrames(state, scene(), false);
}
BENCHMARK(BM_IdleFrameEmptyShow)->Unit(benchmark::kMillisecond);

void BM_IdleFrameFullShow(benchmark::State& state) {
    scene().fillShow();
    measureFrames(state, scene(), false);
}
BENCHMARK(BM_IdleFrameFullShow)->Unit(benchmark::kMillisecond);

// The playhead runs; the ruler's overlay follows it.
void BM_PlayingFrameFullShow(benchmark::State& state) {
    scene().fillShow();
    measureFrames(state, scene(), true);
}
BENCHMARK(BM_PlayingFrameFullShow)->Unit(benchmark::kMillisecond);

}  // namespace
