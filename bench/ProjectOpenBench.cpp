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
//
// BM_UserSession measures what a user meets instead: for each case a fresh process starts the program
// itself (its own application class, host and run loop, paced as it paces itself, in a window of its
// own), opens a show of N rows × 300 elements of every kind (every seventh a picture from 20 photo-like
// 1920 × 1080 JPEGs, with five minutes of music) through the open command as its first open, then
// idles, pages, wheel-scrolls, idles and plays. Each phase reports the median and longest main-thread
// CPU per frame (update start to update start, so drawing, the swap and the input count), and its
// median against the empty program's (x_empty); apply_ms is the frame that put the project in and
// after_apply_ms the frame after it; apply_update_ms and apply_draw_ms split the apply frame into the
// program's update (the model changes there) and its drawing; autosave_ms the frame that starts an autosave;
// played_ms how far the playhead ran while playing; peak_rss_mib the process's peak. N is the argument (64,
// 256).

#include "BenchElements.h"
#include "BenchMedia.h"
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
#include "project/ProjectMusic.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "support/ProjectWriter.h"
#include "support/QuietHost.h"
#include "timeline/Waveform.h"
#include "ui/Dialog.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// What a project holds as its music: a file, never played.
class MusicFile : public ProjectMusic {
public:
    explicit MusicFile(fs::path file) : file_(std::move(file)) {}
    void loadMusic(const fs::path& file, bool) override { take(file); }
    void openMusic(const fs::path& file) override { take(file); }
    void keepMusicFile(const fs::path& file) override { take(file); }
    bool isLoading() const override { return false; }
    fs::path musicPath() const override { return file_; }
    Current current() const override { return {file_, changes_, std::nullopt, 0}; }
    void joinLoads() override {}
    void abandonLoads() override {}

private:
    void take(const fs::path& file) {
        file_ = file;
        ++changes_;
    }
    fs::path file_;
    uint64_t changes_ = 0;
};

// A show of `rows` rows × ELEMENTS_PER_ROW elements of every kind in turn, the pictures taking the
// files in turn, written by the project code from a model of its own to `path`, with the music
// (none when empty).
fs::path writeShow(const fs::path& path, int rows, const std::vector<fs::path>& pictureFiles,
                   const fs::path& music) {
    test::ProjectWriter writer(WIDTH, HEIGHT, std::make_shared<MusicFile>(music));
    const auto& list = writer.list;
    std::vector<int32_t> pictures;
    for (const fs::path& file : pictureFiles) pictures.push_back(list->getImageStore().loadImage(file));
    const bench::ShowKinds kinds;
    for (int r = 0; r < rows; ++r) {
        auto group = list->addGroup();
        const auto track = list->addTrack();
        group->setName("Row " + std::to_string(r + 1));
        for (int i = 0; i < ELEMENTS_PER_ROW; ++i) {
            const int kind = (r + i) % bench::ShowKinds::KINDS;
            std::shared_ptr<AbstractElement> e;
            if (kind < bench::ShowKinds::KINDS - 1) {
                e = kinds.make(kind, i, i * 1000, 800);
            } else {
                e = std::make_shared<ImgElement>(pictures[static_cast<size_t>(i) % pictures.size()], 1.0f,
                                                 0.0f, false, &list->getImageStore());
                e->setTimes(i * 1000, i * 1000 + 800);
            }
            track->insertElement(e);
        }
    }
    return writer.save(path, ELEMENTS_PER_ROW * 1000);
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

    // The project, written by the project code from a model of its own, with synthetic pictures.
    fs::path writeProject(const fs::path& path) {
        std::vector<fs::path> pictures;
        for (int p = 0; p < PICTURES; ++p) {
            const fs::path file = root / ("picture-" + std::to_string(p) + ".png");
            kit::writeImage(file, *bench::makePicture(1600 + 16 * p, 1200));
            pictures.push_back(file);
        }
        return writeShow(path, ROWS, pictures, {});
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

// ---------------------------------------------------------------- what a user meets

constexpr const char* SESSION_FLAG = "--user-session";
constexpr int SESSION_PICTURES = 20;
constexpr int MUSIC_SECONDS = 5 * 60;
// Frames per measured phase, and the longest a phase may take: the slow frames of a large show must
// not stretch a run past what a benchmark may take.
constexpr int PHASE_FRAMES = 60;
constexpr int PLAY_FRAMES = 180;
constexpr double PHASE_LIMIT_S = 40;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's peak and present resident size, MiB, as the kernel counts them.
double statusMib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}

// The session's phases in the order they run; each frame counts in the phase it ran in.
enum class Phase {
    Startup,
    Empty,
    Reading,
    Apply,
    AfterApply,
    Showing,
    IdleOpened,
    Paging,
    Scrolling,
    Idle,
    Autosave,
    Playing,
    Done
};
constexpr const char* PHASE_NAMES[] = {"startup",  "empty",       "reading", "apply",     "after_apply",
                                       "showing",  "idle_opened", "paging",  "scrolling", "idle",
                                       "autosave", "playing",     "done"};

struct SessionSetup {
    fs::path project;
    int rows = 0;
    fs::path result;
};

SessionSetup& sessionSetup() {
    static SessionSetup setup;
    return setup;
}

// The program, driven as a user drives it: every frame it first takes the session's input (as the run
// loop delivers input before the update), then updates and draws as the program does.
class SessionApp : public BwShowcraft3App {
public:
    void update() override {
        const double cpu = threadCpuSeconds();
        if (lastCpu_ >= 0) frames_[static_cast<size_t>(framePhase_)].push_back((cpu - lastCpu_) * 1000);
        lastCpu_ = cpu;
        step();
        const double updateStart = threadCpuSeconds();
        BwShowcraft3App::update();
        updateMs_ = (threadCpuSeconds() - updateStart) * 1000;
        if (framePhase_ == Phase::Reading && getTrackList() &&
            getTrackList()->getGroups(true).size() == static_cast<size_t>(sessionSetup().rows)) {
            framePhase_ = Phase::Apply;
            enter(Phase::AfterApply);
        }
    }

    // The apply frame's update (the model) and drawing apart.
    void draw() override {
        const double drawStart = threadCpuSeconds();
        BwShowcraft3App::draw();
        if (framePhase_ == Phase::Apply) {
            applyUpdateMs_ = updateMs_;
            applyDrawMs_ = (threadCpuSeconds() - drawStart) * 1000;
        }
    }

private:
    void enter(Phase phase) {
        phase_ = phase;
        count_ = 0;
        phaseStart_ = std::chrono::steady_clock::now();
    }

    // The phase is over once it had its frames or its time.
    bool over(int frames) const { return count_ >= frames || secondsSince(phaseStart_) > PHASE_LIMIT_S; }

    void key(int code) {
        kit::KeyEvent down(code, 0, 0);
        keyDown(down);
        kit::KeyEvent up(code, 0, 0);
        keyUp(up);
    }

    void step() {
        framePhase_ = phase_;
        ++count_;
        switch (phase_) {
            case Phase::Startup:
                if (getStartupPhase() >= 4 && count_ > 30) enter(Phase::Empty);
                break;
            case Phase::Empty:
                if (over(PHASE_FRAMES)) {
                    framePhase_ = Phase::Reading;
                    enter(Phase::Reading);
                    getProjectManager()->openProject(sessionSetup().project);
                }
                break;
            case Phase::Reading:
                if (secondsSince(phaseStart_) > 600) finish();  // an open that never ends
                break;
            case Phase::AfterApply:
                enter(Phase::Showing);
                textureBytes_ = AbstractElement::textureBytes();
                break;
            case Phase::Showing: {
                // Shown once a few frames in a row make no element texture.
                const size_t bytes = AbstractElement::textureBytes();
                still_ = bytes == textureBytes_ ? still_ + 1 : 0;
                textureBytes_ = bytes;
                if (still_ >= 3 || over(600)) enter(Phase::IdleOpened);
                break;
            }
            case Phase::IdleOpened:
                if (over(PHASE_FRAMES)) enter(Phase::Paging);
                break;
            case Phase::Paging:
                if (count_ % 6 == 1) key(kit::key::PageDown);
                if (over(12 * 6)) enter(Phase::Scrolling);
                break;
            case Phase::Scrolling: {
                const kit::Rect& rows = getGui().getWindowRect(GuiWindow::Timeline);
                kit::MouseEvent at(
                    kit::Button::None,
                    kit::ivec2(static_cast<int>(rows.center().x), static_cast<int>(rows.center().y)), 0,
                    count_ <= PHASE_FRAMES ? -1.0f : 1.0f);
                if (count_ == 1) mouseMove(at);
                if (count_ % 2 == 1) mouseWheel(at);
                if (over(2 * PHASE_FRAMES)) enter(Phase::Idle);
                break;
            }
            case Phase::Idle:
                if (over(PHASE_FRAMES)) {
                    // The autosave the program starts on its own once the show has changed, in a frame
                    // of its own.
                    framePhase_ = Phase::Autosave;
                    getProjectTree()->autosave();
                    enter(Phase::Playing);
                }
                break;
            case Phase::Playing:
                // From the show's start (paging may have left the playhead at its end).
                if (count_ == 1) key(kit::key::Home);
                if (count_ == 2) {
                    playFrom_ = globPlayhead.load();
                    key(kit::key::Space);
                }
                if (over(PLAY_FRAMES)) {
                    played_ = globPlayhead.load() - playFrom_;
                    key(kit::key::Space);
                    finish();
                }
                break;
            case Phase::Done:
                break;
            default:
                break;
        }
    }

    void finish() {
        enter(Phase::Done);
        std::ofstream out(sessionSetup().result);
        for (size_t p = 0; p < frames_.size(); ++p) {
            std::vector<double> v = frames_[p];
            if (v.empty()) continue;
            std::sort(v.begin(), v.end());
            out << PHASE_NAMES[p] << ' ' << v.size() << ' ' << v[v.size() / 2] << ' ' << v.back() << '\n';
        }
        out << "peak_rss_mib 1 " << statusMib("VmHWM:") << ' ' << statusMib("VmRSS:") << '\n';
        out << "played_ms 1 " << played_ << ' ' << played_ << '\n';
        out << "apply_split 1 " << applyUpdateMs_ << ' ' << applyDrawMs_ << '\n';
        quit();
    }

    std::array<std::vector<double>, std::size(PHASE_NAMES)> frames_;  // main-thread CPU per frame, ms
    Phase phase_ = Phase::Startup;
    Phase framePhase_ = Phase::Startup;
    int count_ = 0;
    std::chrono::steady_clock::time_point phaseStart_ = std::chrono::steady_clock::now();
    double lastCpu_ = -1;
    size_t textureBytes_ = 0;
    int still_ = 0;
    int32_t playFrom_ = 0;  // ms
    int32_t played_ = 0;    // ms the playhead ran while playing
    double updateMs_ = 0;   // main-thread CPU of this frame's update
    double applyUpdateMs_ = 0, applyDrawMs_ = 0;
};

// The files of the show, made once per run in a folder of this process's own.
struct SessionMedia {
    fs::path folder;
    std::vector<fs::path> pictures;
    fs::path music;

    SessionMedia() {
        std::string pattern = (fs::temp_directory_path() / "bw-session-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        for (int p = 0; p < SESSION_PICTURES; ++p) {
            pictures.push_back(folder / ("photo-" + std::to_string(p) + ".jpg"));
            bench::writePhotoLike(pictures.back(), 1920, 1080, p);
        }
        music = folder / "music.mp3";
        bench::writeMusic(music, MUSIC_SECONDS);
    }
    ~SessionMedia() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Runs the program in a fresh process with a home of its own and returns its exit status.
int runSessionProcess(const fs::path& project, int rows, const fs::path& result, const fs::path& home) {
    const std::string homeVar = "HOME=" + home.string();
    const std::string tmpVar = "TMPDIR=" + (home / "tmp").string();
    std::vector<std::string> env{homeVar, tmpVar};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0) env.push_back(entry);
    }
    // No sound device on a benchmark machine: the music plays into SDL's silent driver.
    if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string(), flag = SESSION_FLAG,
                projectText = project.string(), rowsText = std::to_string(rows), resultText = result.string();
    char* argv[] = {self.data(),     flag.data(),       projectText.data(),
                    rowsText.data(), resultText.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BM_UserSession(benchmark::State& state) {
    static SessionMedia media;
    const int rows = static_cast<int>(state.range(0));
    const fs::path project = media.folder / ("show-" + std::to_string(rows) + ".bwp");
    if (!fs::exists(project)) {
        // The writer's image store keeps its copies in the program's temporary folder.
        globTmpDir = media.folder / "tmp";
        writeShow(project, rows, media.pictures, media.music);
    }
    const fs::path result = media.folder / ("result-" + std::to_string(rows) + ".txt");
    const fs::path home = media.folder / ("home-" + std::to_string(rows));
    int status = 0;
    for (auto _ : state) {
        fs::remove_all(home);
        fs::create_directories(home / "tmp");
        status = runSessionProcess(project, rows, result, home);
    }
    if (status != 0) {
        state.SkipWithError(("the program ended with status " + std::to_string(status)).c_str());
        return;
    }
    std::ifstream in(result);
    std::map<std::string, std::array<double, 3>> phases;
    std::string name;
    for (std::array<double, 3> v; in >> name >> v[0] >> v[1] >> v[2];) phases[name] = v;
    const double empty = phases.count("empty") ? phases["empty"][1] : 0;
    std::fprintf(stderr, "\n%d rows: main-thread CPU per frame, ms\n%-12s %6s %9s %9s %8s\n", rows, "phase",
                 "frames", "median", "longest", "x_empty");
    for (const char* phase : PHASE_NAMES) {
        const auto found = phases.find(phase);
        if (found == phases.end()) continue;
        const auto& [frames, median, longest] = found->second;
        std::fprintf(stderr, "%-12s %6.0f %9.2f %9.2f %8.2f\n", phase, frames, median, longest,
                     empty > 0 ? median / empty : 0);
        const std::string key = phase;
        if (key == "startup" || key == "reading" || key == "done") continue;
        if (key == "apply" || key == "after_apply" || key == "autosave") {
            state.counters[key + "_ms"] = longest;
        } else {
            state.counters[key + "_median_ms"] = median;
            state.counters[key + "_longest_ms"] = longest;
            if (key != "empty") state.counters[key + "_x_empty"] = empty > 0 ? median / empty : 0;
        }
    }
    if (phases.count("reading")) state.counters["reading_longest_ms"] = phases["reading"][2];
    if (phases.count("peak_rss_mib")) state.counters["peak_rss_mib"] = phases["peak_rss_mib"][1];
    if (phases.count("played_ms")) state.counters["played_ms"] = phases["played_ms"][1];
    if (phases.count("apply_split")) {
        state.counters["apply_update_ms"] = phases["apply_split"][1];
        state.counters["apply_draw_ms"] = phases["apply_split"][2];
    }
    if (!phases.count("apply")) state.SkipWithError("the project did not open");
}
BENCHMARK(BM_UserSession)->Arg(64)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The program run by a session process: the show to open, its size and where the figures go.
int runSession(char** argv) {
    sessionSetup() = {argv[2], std::atoi(argv[3]), argv[4]};
    return BwShowcraft3App::runProgram<SessionApp>();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == SESSION_FLAG) return runSession(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
