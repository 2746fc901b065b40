// Opening a large project while the program runs: a project of 16 rows × 300 elements (every element
// kind in turn, pictures among them, 4,800 elements) is written by the project code, then opened
// through the program's own open command while the main loop keeps updating and drawing the whole
// application at 1280 × 800, each frame finished on the GPU.
// Counters of the open: longest_frame_ms (the longest frame from the command until the opened project
// is wholly on screen), longest_reading_frame_ms (the longest while the file was read, before the model
// changed), swap_update_ms (the update of the frame that put the project into the model),
// first_draw_ms (the drawing of that frame), shown_frames (frames after it until every element in view
// has its texture: the timeline makes a share of the missing ones per redraw), open_s (the whole time
// until then) and frames, all of the last of three opens in one process; first_open_longest_frame_ms is
// the longest frame of the first, which also pays for what the process draws for the first time (the
// software renderer compiles its shader variants then). A second case opens the same file the synchronous
// way, as the program did before, and reports how long that held the main thread (blocked_ms), split into
// reading the archive (read_ms) and building the model (apply_ms); the drawing that follows is not counted
// there; it holds one open (Iterations(1)). $BW_BENCH_PROJECT names a file to write the project to and
// keep.

#include "BenchElements.h"
#include "BenchWindow.h"
#include "app/AppHost.h"
#include "app/BwShowcraft3App.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "gui/Gui.h"
#include "kit/Clock.h"
#include "kit/Image.h"
#include "model/AbstractElement.h"
#include "model/History.h"
#include "model/ImgElement.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "support/ProjectWriter.h"
#include "support/QuietHost.h"
#include "timeline/Waveform.h"
#include "ui/Dialog.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bw;
namespace fs = std::filesystem;

constexpr int WIDTH = 1280, HEIGHT = 800;
constexpr int ROWS = 16;
constexpr int ELEMENTS_PER_ROW = 300;
constexpr int PICTURES = 8;  // distinct pictures the picture elements take in turn
// An open that never ends is a fault, not a measurement.
constexpr double OPEN_LIMIT_S = 600;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's own home and temporary folders, the window, the running application and the project
// file, made once for the whole run.
struct Scene {
    fs::path root;
    std::unique_ptr<kit::Window> window;
    test::QuietHost* host = nullptr;
    std::unique_ptr<BwShowcraft3App> app;
    fs::path project;

    Scene() {
        std::string pattern = (fs::temp_directory_path() / "bw-open-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        fs::create_directories(root / "home");
        fs::create_directories(root / "tmp");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        window = bench::openRenderWindow(WIDTH, HEIGHT);
        // Every question (there should be none) is dismissed.
        setQuestionHandler([](const Question&, const AnswerCallback&) {});
        auto hostPtr = std::make_unique<test::QuietHost>();
        hostPtr->realClock = true;
        hostPtr->size = {WIDTH, HEIGHT};
        host = hostPtr.get();
        app = std::make_unique<BwShowcraft3App>(std::move(hostPtr), nullptr);
        app->setup();
        while (app->getStartupPhase() < 4) frame();
        // $BW_BENCH_PROJECT keeps the project there, for trying it in the program.
        const char* keep = std::getenv("BW_BENCH_PROJECT");
        project = writeProject(keep ? fs::path(keep) : root / "large.bwp");
    }

    ~Scene() {
        app->cleanup();
        app.reset();
        Dialog::clearStack();
        window->close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // One turn of the main loop.
    void frame() {
        app->update();
        app->draw();
        glFinish();
    }

    // The project, written by the project code from a model of its own.
    fs::path writeProject(const fs::path& path) {
        test::ProjectWriter writer(WIDTH, HEIGHT);
        const auto& list = writer.list;
        std::vector<int32_t> pictures;
        for (int p = 0; p < PICTURES; ++p) {
            const fs::path file = root / ("picture-" + std::to_string(p) + ".png");
            const kit::SurfaceRef picture = bench::makePicture(1600 + 16 * p, 1200);
            kit::writeImage(file, *picture);
            pictures.push_back(list->getImageStore().loadImage(file));
        }
        const bench::ShowKinds kinds;
        for (int r = 0; r < ROWS; ++r) {
            auto group = list->addGroup();
            const auto track = list->addTrack();
            group->setName("Row " + std::to_string(r + 1));
            for (int i = 0; i < ELEMENTS_PER_ROW; ++i) {
                const int kind = (r + i) % bench::ShowKinds::KINDS;
                std::shared_ptr<AbstractElement> e;
                if (kind < bench::ShowKinds::KINDS - 1) {
                    e = kinds.make(kind, i, i * 1000, 800);
                } else {
                    e = std::make_shared<ImgElement>(pictures[static_cast<size_t>(i % PICTURES)], 1.0f, 0.0f,
                                                     false, &list->getImageStore());
                    e->setTimes(i * 1000, i * 1000 + 800);
                }
                track->insertElement(e);
            }
        }
        return writer.save(path, ELEMENTS_PER_ROW * 1000);
    }

    // Back to an empty, saved project, so the next open asks nothing.
    void newProject() {
        globSaved = true;
        app->getProjectManager()->newProject();
        for (int i = 0; i < 3; ++i) frame();
        globStatusMessageQueue.drain();
    }
};

std::unique_ptr<Scene>& sceneSlot() {
    static std::unique_ptr<Scene> shared;
    return shared;
}

Scene& scene() {
    if (!sceneSlot()) sceneSlot() = std::make_unique<Scene>();
    return *sceneSlot();
}

// The application goes at exit before the program-wide GL objects its frames made (statics go in the
// reverse order of their making, interleaved with exit functions registered after them).
void endSceneAtExit() {
    std::atexit([] { sceneSlot().reset(); });
}

size_t listedGroups() {
    return scene().app->getTrackList()->getGroups(true).size();
}

// The program's open command, the main loop running until the project is on screen.
void BM_OpenWhileDrawing(benchmark::State& state) {
    Scene& s = scene();
    double longest = 0, longestReading = 0, applyUpdate = 0, firstDraw = 0, total = 0;
    double firstOpenLongest = 0;
    int64_t frames = 0, shownFrames = 0;
    for (auto _ : state) {
        s.newProject();
        const auto start = std::chrono::steady_clock::now();
        s.app->getProjectManager()->openProject(s.project);
        longest = longestReading = secondsSince(start);
        frames = 0;
        while (secondsSince(start) < OPEN_LIMIT_S) {
            const auto updateStart = std::chrono::steady_clock::now();
            s.app->update();
            const double update = secondsSince(updateStart);
            const bool swapped = listedGroups() == ROWS;
            const auto drawStart = std::chrono::steady_clock::now();
            s.app->draw();
            glFinish();
            const double draw = secondsSince(drawStart);
            ++frames;
            longest = std::max(longest, update + draw);
            if (swapped) {
                applyUpdate = update;
                firstDraw = draw;
                break;
            }
            longestReading = std::max(longestReading, update + draw);
        }
        const bool firstOpen = firstOpenLongest == 0;
        // The textures of the elements in view come over the next redraws: the project is wholly on
        // screen once a few frames in a row make none.
        shownFrames = 0;
        for (int still = 0; still < 3 && secondsSince(start) < OPEN_LIMIT_S; ++shownFrames) {
            const size_t bytes = AbstractElement::textureBytes();
            const auto frameStart = std::chrono::steady_clock::now();
            s.app->update();
            s.app->draw();
            glFinish();
            longest = std::max(longest, secondsSince(frameStart));
            still = AbstractElement::textureBytes() == bytes ? still + 1 : 0;
        }
        if (firstOpen) firstOpenLongest = longest;
        total = secondsSince(start);
        if (listedGroups() != ROWS) state.SkipWithError("the project did not open");
    }
    endSceneAtExit();
    state.counters["first_open_longest_frame_ms"] = firstOpenLongest * 1000;
    state.counters["longest_frame_ms"] = longest * 1000;
    state.counters["longest_reading_frame_ms"] = longestReading * 1000;
    state.counters["swap_update_ms"] = applyUpdate * 1000;
    state.counters["first_draw_ms"] = firstDraw * 1000;
    state.counters["shown_frames"] = static_cast<double>(shownFrames);
    state.counters["open_s"] = total;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_OpenWhileDrawing)->Iterations(3)->Unit(benchmark::kMillisecond);

// The synchronous open the program used before: read and apply on the main thread at once.
void BM_OpenSynchronously(benchmark::State& state) {
    Scene& s = scene();
    double blocked = 0, read = 0;
    for (auto _ : state) {
        s.newProject();
        const auto start = std::chrono::steady_clock::now();
        const bool opened =
            s.app->getProjectTree()->openProject(s.project, true, [&] { read = secondsSince(start); });
        blocked = secondsSince(start);
        if (!opened || listedGroups() != ROWS) state.SkipWithError("the project did not open");
        s.frame();
    }
    endSceneAtExit();
    state.counters["blocked_ms"] = blocked * 1000;
    state.counters["read_ms"] = read * 1000;
    state.counters["apply_ms"] = (blocked - read) * 1000;
}
BENCHMARK(BM_OpenSynchronously)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
