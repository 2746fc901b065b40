// Frame cost of the main window (update and draw of all eight windows, finished on the GPU) at
// 1280 x 800: idle with an empty show, idle with a show of N rows of 300 elements each (every element
// kind in turn: solid, gradient, flash, pulse, rainbow, dots, picture), with that show while the view
// pages through it, and while the playhead runs and the timeline follows it, so that every playing
// frame scrolls. N is the argument (16, 64, 256). Windows re-render their buffers only when something
// changed, so the full show should cost little more than the empty one when idle. The CPU column is
// the main thread's CPU time. Counters: drawCalls (of both batch renderers) and quads per frame,
// rss_mib (the process's resident size after the frames).
// Also: the change check that follows a mouse or key release, alone, at 256 rows.

#include "BenchElements.h"
#include "BenchWindow.h"
#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "gui/Gui.h"
#include "kit/Window.h"
#include "model/History.h"
#include "model/Track.h"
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
constexpr int ELEMENTS_PER_ROW = 300;

// The window stays for the whole run; the show and the windows on it are made again for each row
// count.
struct Scene {
    std::unique_ptr<kit::Window> window;
    bench::ShowKinds kinds;  // after the window: the picture's texture needs the context
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<Gui> gui;
    int rows = -1;

    Scene() : window(bench::openRenderWindow(WIDTH, HEIGHT)) {
        Draw::setContentScale(1);
        setAppWindowSizeSource([] { return kit::ivec2{WIDTH, HEIGHT}; });
        makeShow(0);
    }

    // An empty show, or `count` rows of 300 elements of every kind in turn.
    void makeShow(int count) {
        if (count == rows) return;
        gui.reset();
        history.reset();
        trackList.reset();
        Dialog::clearStack();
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
        rows = count;
        if (count == 0) return;
        for (int r = 0; r < count; ++r) {
            trackList->addGroup();
            const auto track = trackList->addTrack();
            for (int i = 0; i < ELEMENTS_PER_ROW; ++i)
                track->insertElement(kinds.make(r + i, i, i * 1000, 800));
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
        history.reset();
        trackList.reset();
        kinds.pictureTexture.reset();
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

Scene& scene() {
    static Scene shared;
    return shared;
}

// The transport's step per playing frame, ms: at the benchmark's zoom the view moves 20 px a frame.
constexpr int32_t PLAYING_STEP_MS = 2000;
// The step per scrolling frame: a page of the timeline's view at the benchmark's zoom.
constexpr int32_t SCROLLING_STEP_MS = 100000;

// What moves between the measured frames: nothing; the view, a page a frame, as the user scrolls
// through the show; or the playhead, with the timeline following it.
enum class Motion { Idle, Scrolling, Playing };

void measureFrames(benchmark::State& state, Scene& scene, Motion motion) {
    // The first frames render every buffer and let the views settle.
    for (int i = 0; i < 5; ++i) scene.frame();
    globPlaying = motion == Motion::Playing;
    globPlayhead = 0;
    // A scrolling frame brings elements into view that no frame drew before, until the show's end.
    const int32_t step = motion == Motion::Scrolling ? SCROLLING_STEP_MS : PLAYING_STEP_MS;
    uint64_t batches = 0, quads = 0;
    for (auto _ : state) {
        if (motion != Motion::Idle) {
            globPlayhead = (globPlayhead + step) % std::max<int32_t>(globShowEnd, 1);
            // As the transport does while it plays: the timeline keeps the playhead in view.
            pushAction(ACTION_SCROLL_TO_PLAYHEAD);
        }
        scene.frame();
        batches += Draw::getStats().batches + DrawRealtime::getStats().batches;
        quads += Draw::getStats().quads + DrawRealtime::getStats().quads;
    }
    globPlaying = false;
    state.counters["drawCalls"] = benchmark::Counter(double(batches), benchmark::Counter::kAvgIterations);
    state.counters["quads"] = benchmark::Counter(double(quads), benchmark::Counter::kAvgIterations);
    state.counters["rss_mib"] = bench::residentBytes() / (1 << 20);
}

void BM_IdleFrameEmptyShow(benchmark::State& state) {
    scene().makeShow(0);
    measureFrames(state, scene(), Motion::Idle);
}
BENCHMARK(BM_IdleFrameEmptyShow)->Unit(benchmark::kMillisecond);

void BM_IdleFrameFullShow(benchmark::State& state) {
    scene().makeShow(static_cast<int>(state.range(0)));
    measureFrames(state, scene(), Motion::Idle);
}

// The view pages through the show, as the user scrolls it.
void BM_ScrollingFrameFullShow(benchmark::State& state) {
    scene().makeShow(static_cast<int>(state.range(0)));
    measureFrames(state, scene(), Motion::Scrolling);
}

// The playhead runs and the timeline scrolls with it every frame.
void BM_PlayingFrameFullShow(benchmark::State& state) {
    scene().makeShow(static_cast<int>(state.range(0)));
    measureFrames(state, scene(), Motion::Playing);
}

// The change check after a mouse or key release (and after each recorded edit; idle frames do not
// run it): every element compares its parameters with their snapshots, here with nothing changed.
void BM_ChangeCheckFullShow(benchmark::State& state) {
    scene().makeShow(static_cast<int>(state.range(0)));
    scene().trackList->checkModified();
    for (auto _ : state) benchmark::DoNotOptimize(scene().trackList->checkModified());
}

// Idle, scrolling and playing at each row count in turn, so that each show is built once.
BENCHMARK(BM_IdleFrameFullShow)->ArgName("rows")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollingFrameFullShow)->ArgName("rows")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingFrameFullShow)->ArgName("rows")->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrameFullShow)->ArgName("rows")->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollingFrameFullShow)->ArgName("rows")->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingFrameFullShow)->ArgName("rows")->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrameFullShow)->ArgName("rows")->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollingFrameFullShow)->ArgName("rows")->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayingFrameFullShow)->ArgName("rows")->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeCheckFullShow)->ArgName("rows")->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
