// The application shell under a real display (Xvfb in CI): lifecycle order, window settings and
// run-time changes, input delivery and teardown. Each test runs the loop unpaced and ends it itself,
// so none waits on a clock.

#include "kit/App.h"
#include "kit/Errors.h"
#include "kit/GlContext.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kit::App;
using kit::ivec2;

// Frames a test lets the loop run (unpaced) before it gives up on what it waits for; only reached
// when the awaited thing never comes.
constexpr uint64_t FRAME_LIMIT = 20000;

// Records lifecycle events in order for LifecycleApp and its settings function. It is global
// because the app is destroyed before run returns, and it is cleared at the start of the test.
std::vector<std::string> globCalls;

class LifecycleApp : public App {
public:
    LifecycleApp() {
        // Records whether a GL context already exists and whether App::get already returns this
        // object while the constructor runs; the test expects both.
        globCalls.push_back(std::string("construct") + (kit::gl::contextAlive() ? " gl" : "") +
                            (&App::get() == this ? " global" : ""));
        // A frame rate of 0 runs the loop unpaced.
        setFrameRate(0);
    }
    ~LifecycleApp() override {
        // " gl" is recorded only when the context is both alive and still current, showing the app
        // is destroyed before the context is released.
        bool current = SDL_GL_GetCurrentContext() != nullptr;
        globCalls.push_back(std::string("destroy") + (kit::gl::contextAlive() && current ? " gl" : ""));
    }
    void setup() override {
        globCalls.push_back("setup");
        const auto& w = window();
        EXPECT_EQ(w.size(), ivec2(700, 400));
        EXPECT_EQ(w.pos(), ivec2(30, 40));
        EXPECT_TRUE(w.borderless());
        EXPECT_EQ(w.title(), "BwShowcraft3App");
        EXPECT_TRUE(w.visible());
        EXPECT_EQ(w.pixelSize(), ivec2(700, 400));
        // Although the settings ask for highDensity, the pixel size equals the window size and the
        // scale is 1.0.
        EXPECT_EQ(w.contentScale(), 1.0f);
        EXPECT_EQ(w.display().bounds, kit::displays().front().bounds);
    }
    void update() override {
        globCalls.push_back("update");
        // Frames count from 0. Quitting at frame 2 still lets that frame draw, giving three update
        // and draw pairs.
        if (frameCount() == 2) quit();  // the third frame is the last
    }
    void draw() override { globCalls.push_back("draw"); }
    void cleanup() override {
        globCalls.push_back(std::string("cleanup") + (kit::gl::contextAlive() ? " gl" : ""));
    }
};

TEST(AppTest, RunsTheLifecycleInOrderAndReleasesTheAppBeforeTheContext) {
    globCalls.clear();
    kit::GlSettings gl;  // 3.2 core asked; Mesa gives a later core version
    // run builds the window from the settings, constructs the app, runs the loop, and returns its
    // exit code.
    int rc = kit::run<LifecycleApp>(gl, [](kit::WindowSettings& s) {
        // The settings function runs before any window but can read the displays.
        globCalls.push_back(App::exists() ? "prepare with app" : "prepare");
        EXPECT_FALSE(kit::displays().empty());
        s.size = {700, 400};
        s.pos = ivec2{30, 40};
        s.borderless = true;
        s.highDensity = true;
        s.title = "BwShowcraft3App";
    });
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> expected = {
        "prepare", "construct gl global", "setup",     "update", "draw", "update", "draw", "update",
        "draw",    "cleanup gl",          "destroy gl"};
    EXPECT_EQ(globCalls, expected);
    EXPECT_FALSE(kit::gl::contextAlive());
    EXPECT_FALSE(App::exists());
}

class WindowOpsApp : public App {
public:
    // Observations are static so they outlive the app, which is destroyed before run returns.
    static inline std::vector<ivec2> resizes;
    static inline ivec2 pos{0, 0};
    static inline bool borderless = true;
    static inline std::string title;

    WindowOpsApp() { setFrameRate(0); }
    void setup() override {
        window().setSize(500, 300);
        window().setPos(40, 60);
        window().setBorderless(false);
        window().setTitle("Brimwater Showcraft");
        // Cursor visibility is checked through SDL's own query after each call.
        window().hideCursor();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        window().showCursor();
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
    // The test expects the latest recorded size to be the 500x300 set in setup.
    void resize() override { resizes.push_back(window().size()); }
    void update() override {
        // The display server confirms size and position in its own time.
        pos = window().pos();
        borderless = window().borderless();
        title = window().title();
        // The loop ends once a resize has arrived and the position has been applied. FRAME_LIMIT
        // ends it otherwise, and the assertion on resizes then tells a timeout from success.
        if ((!resizes.empty() && pos == ivec2(40, 60)) || frameCount() >= FRAME_LIMIT) quit();
    }
};

TEST(AppTest, RunTimeWindowChangesAndSetSizeIsReportedThroughResize) {
    WindowOpsApp::resizes.clear();
    kit::run<WindowOpsApp>(kit::GlSettings{}, [](kit::WindowSettings& s) {
        s.size = {700, 400};
        s.borderless = true;
    });
    ASSERT_FALSE(WindowOpsApp::resizes.empty()) << "no resize() within " << FRAME_LIMIT << " frames";
    EXPECT_EQ(WindowOpsApp::resizes.back(), ivec2(500, 300));
    EXPECT_EQ(WindowOpsApp::pos, ivec2(40, 60));
    EXPECT_FALSE(WindowOpsApp::borderless);
    EXPECT_EQ(WindowOpsApp::title, "Brimwater Showcraft");
}

// Pushes synthetic SDL events into the queue the loop reads, as the display server would.
void push(SDL_Event e) {
    // SDL_PushEvent returns 1 when the event was queued. The assertion ends only this helper, so
    // the caller carries on.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class InputApp : public App {
public:
    static inline std::vector<std::string> log;
    static inline std::vector<std::filesystem::path> dropped;
    static inline int drops = 0;
    static inline int cleanups = 0;

    InputApp() { setFrameRate(0); }
    void setup() override {
        // Positions far from anything the real pointer could report.
        moved_ = window().mouseMoved.connect([](kit::MouseEvent& e) {
            if (e.x() == 901) log.push_back("signal move");
        });
        dragged_ = window().mouseDragged.connect([](kit::MouseEvent& e) {
            if (e.x() == 902) {
                log.push_back("signal drag");
                e.setHandled();
            }
        });
        display_ = window().displayChanged.connect([] { log.push_back("display changed"); });

        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window().id();
        e.motion.x = 901;
        push(e);
        // The same motion event with the left button held is reported as a drag, not as a move.
        e.motion.x = 902;
        e.motion.state = SDL_BUTTON_LMASK;
        push(e);

        e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window().id();
        e.key.keysym.sym = SDLK_z;
        e.key.keysym.scancode = SDL_SCANCODE_Z;
        // Expected as "key 122 122 32": the code and the character both equal SDLK_z, which is
        // 122, followed by the mods value.
        e.key.keysym.mod = KMOD_LCTRL | KMOD_NUM;
        push(e);

        e = {};
        // Begin, two files, complete: the test expects one fileDrop call carrying both paths in
        // order.
        e.type = SDL_DROPBEGIN;
        push(e);
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup("/tmp/one.png");  // the loop frees it, as SDL's own
        push(e);
        e.drop.file = SDL_strdup("/tmp/two.wav");
        push(e);
        e.drop.file = nullptr;
        e.type = SDL_DROPCOMPLETE;
        push(e);

        e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window().id();
        e.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
        push(e);
        // Closing the window ends the loop with code 0 and one cleanup; FRAME_LIMIT in update only
        // covers a close that never arrives.
        e.window.event = SDL_WINDOWEVENT_CLOSE;  // the user closes the window
        push(e);
    }
    void mouseMove(kit::MouseEvent& e) override {
        if (e.x() == 901) log.push_back("app move");
    }
    void mouseDrag(kit::MouseEvent& e) override {
        if (e.x() == 902) log.push_back(std::string("app drag") + (e.handled() ? " handled" : ""));
    }
    void keyDown(kit::KeyEvent& e) override {
        log.push_back("key " + std::to_string(e.code()) + " " + std::to_string(e.character()) + " " +
                      std::to_string(e.mods()));
    }
    void fileDrop(kit::FileDrop& drop) override {
        ++drops;
        dropped = drop.paths;
    }
    void update() override {
        if (frameCount() >= FRAME_LIMIT) quit();
    }
    void cleanup() override { ++cleanups; }

private:
    // Each connection returned by connect is kept as a member for the life of the app.
    kit::Connection moved_, dragged_, display_;
};

TEST(AppTest, DeliversInputWithWindowSignalsBeforeTheHandlersAndEndsWhenClosed) {
    InputApp::log.clear();
    InputApp::dropped.clear();
    InputApp::drops = 0;
    InputApp::cleanups = 0;
    int rc = kit::run<InputApp>(kit::GlSettings{});
    EXPECT_EQ(rc, 0);
    const std::vector<std::string> expected = {"signal move",      "app move",       "signal drag",
                                               "app drag handled", "key 122 122 32", "display changed"};
    EXPECT_EQ(InputApp::log, expected);
    EXPECT_EQ(InputApp::drops, 1);
    EXPECT_EQ(InputApp::dropped, (std::vector<std::filesystem::path>{"/tmp/one.png", "/tmp/two.wav"}));
    EXPECT_EQ(InputApp::cleanups, 1);
}

class ThrowingApp : public App {
public:
    static inline bool destroyedWithContext = false;
    // Records whether the context was alive and current while the app was destroyed after setup
    // threw.
    ~ThrowingApp() override { destroyedWithContext = kit::gl::contextAlive() && SDL_GL_GetCurrentContext(); }
    void setup() override { throw kit::ImageError("no splash"); }
};

TEST(AppTest, AFailingSetupStillReleasesAppContextAndWindowInOrder) {
    ThrowingApp::destroyedWithContext = false;
    // run rethrows the setup exception. The checks below show the app went first, then the
    // context, and that no App remains.
    EXPECT_THROW(kit::run<ThrowingApp>(kit::GlSettings{}), kit::ImageError);
    EXPECT_TRUE(ThrowingApp::destroyedWithContext);
    EXPECT_FALSE(kit::gl::contextAlive());
    EXPECT_FALSE(App::exists());
}

TEST(AppTest, AnAppMadeOutsideTheLoopHasNoWindow) {
    // An App made directly still registers as the global app, but it has no window, so window()
    // throws kit::Error.
    App app;
    EXPECT_EQ(&App::get(), &app);
    EXPECT_THROW(app.window(), kit::Error);
}

TEST(DisplayTest, ListsDisplaysWithBoundsAndTheScaleOverride) {
    auto list = kit::displays();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].index, 0);
    EXPECT_GT(list[0].width(), 0);
    EXPECT_GT(list[0].height(), 0);
    EXPECT_EQ(list[0].contentScale, 1.0f);

    // BW_CONTENT_SCALE overrides the scale: "2" gives 2.0, and a value that does not parse falls
    // back to 1.0. It is unset at the end so later tests see the real scale.
    setenv("BW_CONTENT_SCALE", "2", 1);
    EXPECT_EQ(kit::displays()[0].contentScale, 2.0f);
    setenv("BW_CONTENT_SCALE", "nonsense", 1);
    EXPECT_EQ(kit::displays()[0].contentScale, 1.0f);
    unsetenv("BW_CONTENT_SCALE");
}

TEST(FrameRateCounterTest, AveragesOverTheSamplingInterval) {
    // Frames at 0, 0.125, 0.25 and 0.375 complete no 0.5 s interval, so the average is still 0.
    // The frame at 0.5 makes 4 frames in 0.5 s, which is 8.
    kit::FrameRateCounter fps(0.5);
    double t = 0;
    fps.frame(t);
    for (int i = 0; i < 3; ++i) fps.frame(t += 0.125);
    EXPECT_EQ(fps.average(), 0.0);  // no full interval yet
    fps.frame(t += 0.125);          // 4 frames in 0.5 s
    EXPECT_DOUBLE_EQ(fps.average(), 8.0);
    // After the interval drops to 0.25, the frames at 0.5625 and 0.625 leave the last average of
    // 8. The frame at 0.75 ends the interval counted from 0.5: 3 frames in 0.25 s, which is 12.
    fps.setInterval(0.25);
    fps.frame(t += 0.0625);
    fps.frame(t += 0.0625);
    EXPECT_DOUBLE_EQ(fps.average(), 8.0);
    fps.frame(t += 0.125);  // 3 frames in 0.25 s
    EXPECT_DOUBLE_EQ(fps.average(), 12.0);
}

}  // namespace
