#include "kit/App.h"

#include "kit/Clock.h"
#include "kit/Dialogs.h"
#include "kit/Errors.h"
#include "kit/EventTranslator.h"
#include "kit/GlDraw.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <string>
#include <thread>

namespace kit {
namespace {

App* globApp = nullptr;
// The window that the application object under construction takes; set by the run loop only
// around the constructor call.
std::shared_ptr<Window> globWindowForNextApp;

// Keeps SDL's video subsystem up for the whole run, from before the settings function to after
// the window is gone.
class VideoUser {
public:
    VideoUser() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw WindowError(std::string("Cannot start the video subsystem: ") + SDL_GetError());
    }
    ~VideoUser() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    VideoUser(const VideoUser&) = delete;
    VideoUser& operator=(const VideoUser&) = delete;
};

// What a fresh context has, set again before every draw so that no frame inherits the state the
// previous one left: the window's frame buffer and viewport, window matrices in points, no blending,
// no depth test.
void resetFrameState(const Window& window) {
    ivec2 px = window.pixelSize();
    ivec2 pt = window.size();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, px.x, px.y);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    gl::setWindowMatrices(static_cast<float>(pt.x), static_cast<float>(pt.y));
}

}  // namespace

void FrameRateCounter::frame(double now) {
    BW_ASSERT_MAIN_THREAD();
    if (sampleStart_ < 0) {
        sampleStart_ = now;
        frames_ = 0;
        return;
    }
    ++frames_;
    double span = now - sampleStart_;
    if (span >= interval_ && span > 0) {
        average_ = frames_ / span;
        sampleStart_ = now;
        frames_ = 0;
    }
}

App::App() : window_(globWindowForNextApp) {
    BW_ASSERT_MAIN_THREAD();
    globApp = this;
    resetClock();
}

App::~App() {
    BW_ASSERT_MAIN_THREAD();
    if (globApp == this) globApp = nullptr;
}

App& App::get() {
    BW_ASSERT_MAIN_THREAD();
    if (!globApp) throw Error("There is no application object");
    return *globApp;
}

bool App::exists() {
    BW_ASSERT_MAIN_THREAD();
    return globApp != nullptr;
}

Window& App::window() {
    BW_ASSERT_MAIN_THREAD();
    if (!window_) throw Error("The application object has no window");
    return *window_;
}

const Window& App::window() const {
    BW_ASSERT_MAIN_THREAD();
    if (!window_) throw Error("The application object has no window");
    return *window_;
}

// The run loop; a friend of App for its private frame counters.
class AppRunner {
public:
    static int run(const GlSettings& glSettings, const std::function<void(WindowSettings&)>& prepare,
                   const std::function<std::unique_ptr<App>()>& make);

private:
    static void dispatch(App& app, Window& window, Input& input);
};

void AppRunner::dispatch(App& app, Window& window, Input& input) {
    BW_ASSERT_MAIN_THREAD();
    if (auto* m = std::get_if<MouseInput>(&input)) {
        MouseEvent& e = m->event;
        switch (m->kind) {
            case MouseKind::Down:
                app.mouseDown(e);
                break;
            case MouseKind::Up:
                app.mouseUp(e);
                break;
            case MouseKind::Move:
                window.mouseMoved.emit(e);
                app.mouseMove(e);
                break;
            case MouseKind::Drag:
                window.mouseDragged.emit(e);
                app.mouseDrag(e);
                break;
            case MouseKind::Wheel:
                app.mouseWheel(e);
                break;
        }
    } else if (auto* k = std::get_if<KeyInput>(&input)) {
        if (k->down)
            app.keyDown(k->event);
        else
            app.keyUp(k->event);
    } else if (auto* d = std::get_if<FileDrop>(&input)) {
        app.fileDrop(*d);
    } else if (std::holds_alternative<DisplayChanged>(input)) {
        window.displayChanged.emit();
    } else if (std::holds_alternative<CloseRequested>(input)) {
        app.quit();
    }
    // WindowResized needs nothing here: the loop compares the window's size once per frame.
}

int AppRunner::run(const GlSettings& glSettings, const std::function<void(WindowSettings&)>& prepare,
                   const std::function<std::unique_ptr<App>()>& make) {
    BW_ASSERT_MAIN_THREAD();
    // Drags keep reporting positions outside the window (edge scrolling, colour wheel), and the
    // click that activates the window is a click, as on the other platforms.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    VideoUser video;

    WindowSettings settings;
    if (prepare) prepare(settings);
    auto window = std::make_shared<Window>(settings, glSettings);
    KIT_LOG_INFO("Window " << window->size().x << "x" << window->size().y << ", GL "
                           << reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    // Compared once per frame; a size set in the constructor or in setup() is reported too.
    ivec2 reportedSize = window->size();
    std::unique_ptr<App> app;
    // The application object holds GL objects: it goes while the context is current, before the
    // context and the window, also when a handler throws.
    struct Teardown {
        std::unique_ptr<App>& app;
        Window& window;
        ~Teardown() {
            window.makeCurrent();
            app.reset();
            window.close();
        }
    } teardown{app, *window};

    globWindowForNextApp = window;
    try {
        app = make();
    } catch (...) {
        globWindowForNextApp.reset();
        throw;
    }
    globWindowForNextApp.reset();

    SDL_StartTextInput();
    // The file dialogs stay above the window and keep the user's attention while they are open.
    setDialogParent(window->nativeX11Id());
    struct DialogParentReset {
        ~DialogParentReset() {
            closeDialog();
            setDialogParent(0);
        }
    } dialogParentReset;
    app->setup();

    EventTranslator translator;
    using Clock = std::chrono::steady_clock;
    auto frameStart = Clock::now();
    const auto runStart = frameStart;

    while (!app->quitRequested()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            translator.feed(event);
            if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
        }
        for (Input& input : translator.take()) dispatch(*app, *window, input);
        if (app->quitRequested()) break;

        ivec2 size = window->size();
        if (size != reportedSize) {
            reportedSize = size;
            app->resize();
        }

        app->update();
        resetFrameState(*window);
        app->draw();
        window->swapBuffers();
        ++app->frameCount_;
        auto now = Clock::now();
        app->fps_.frame(std::chrono::duration<double>(now - runStart).count());

        // Vsync may or may not hold the swap; sleeping to the next frame's start keeps the rate.
        if (app->frameRate_ > 0) {
            auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / app->frameRate_));
            auto next = frameStart + period;
            if (next > now) {
                std::this_thread::sleep_until(next);
                frameStart = next;
            } else {
                frameStart = now;  // late: start counting again rather than rushing to catch up
            }
        } else {
            frameStart = now;
        }
    }
    app->cleanup();
    SDL_StopTextInput();
    return 0;
}

int runApp(const GlSettings& gl, const std::function<void(WindowSettings&)>& prepare,
           const std::function<std::unique_ptr<App>()>& make) {
    BW_ASSERT_MAIN_THREAD();
    return AppRunner::run(gl, prepare, make);
}

}  // namespace kit
