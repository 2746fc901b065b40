#pragma once
// The application shell: a base class with virtual handlers and the run loop that drives it.
//
//   kit::run<MyApp>(kit::GlSettings{}, [](kit::WindowSettings& s) { s.size = {700, 400}; });
//
// run() starts SDL video (so the settings function can read kit::displays()), calls the settings
// function, opens the window with its GL context, constructs the application object, calls setup()
// once and then, every frame, delivers the pending input, update() and draw(), paced to the frame
// rate (60 per second by default). When the loop ends (quit() or the window is closed) it calls
// cleanup(), destroys the application object while the GL context is still current, then releases
// the context and the window.
//
// Everything here runs on the main thread; handlers are called between frames.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Window.h"

#include <functional>
#include <memory>

namespace kit {

// Average frame rate over a sampling interval: the average is recomputed each time a frame ends
// at least one interval after the previous sample.
class FrameRateCounter {
public:
    explicit FrameRateCounter(double interval = 1.0) : interval_(interval) {}
    void setInterval(double seconds) { BW_ON_MAIN_THREAD(interval_ = seconds); }
    double interval() const { return BW_ON_MAIN_THREAD(interval_); }
    // Called once per finished frame with the time in seconds.
    void frame(double now);
    double average() const { return BW_ON_MAIN_THREAD(average_); }

private:
    double interval_;
    double sampleStart_ = -1;
    int frames_ = 0;
    double average_ = 0;
};

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    virtual void setup() { BW_ASSERT_MAIN_THREAD(); }
    virtual void update() { BW_ASSERT_MAIN_THREAD(); }
    virtual void draw() { BW_ASSERT_MAIN_THREAD(); }
    virtual void cleanup() { BW_ASSERT_MAIN_THREAD(); }

    virtual void mouseDown(MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseUp(MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseMove(MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDrag(MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseWheel(MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void keyDown(KeyEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void keyUp(KeyEvent&) { BW_ASSERT_MAIN_THREAD(); }
    // The window's size changed (by the user or by Window::setSize); read it from window().
    virtual void resize() { BW_ASSERT_MAIN_THREAD(); }
    virtual void fileDrop(FileDrop&) { BW_ASSERT_MAIN_THREAD(); }

    // The running application. Throws kit::Error when there is none.
    static App& get();
    static bool exists();

    // The application's window. Throws kit::Error for an object made outside run() (tests).
    Window& window();
    const Window& window() const;
    std::shared_ptr<Window> windowRef() const { return BW_ON_MAIN_THREAD(window_); }

    // Ends the loop after the current frame.
    void quit() { BW_ON_MAIN_THREAD(quitRequested_ = true); }
    bool quitRequested() const { return BW_ON_MAIN_THREAD(quitRequested_); }

    double averageFps() const { return BW_ON_MAIN_THREAD(fps_.average()); }
    void setFpsInterval(double seconds) { BW_ON_MAIN_THREAD(fps_.setInterval(seconds)); }
    double fpsInterval() const { return BW_ON_MAIN_THREAD(fps_.interval()); }
    // Frames per second the loop is paced to; 0 runs unpaced (tests).
    void setFrameRate(double fps) { BW_ON_MAIN_THREAD(frameRate_ = fps); }
    double frameRate() const { return BW_ON_MAIN_THREAD(frameRate_); }
    // Frames completed so far (update and draw both ran).
    uint64_t frameCount() const { return BW_ON_MAIN_THREAD(frameCount_); }

private:
    friend class AppRunner;
    std::shared_ptr<Window> window_;
    bool quitRequested_ = false;
    FrameRateCounter fps_;
    double frameRate_ = 60;
    uint64_t frameCount_ = 0;
};

// The non-template body of run(): `make` constructs the application object once the window exists.
int runApp(const GlSettings& gl, const std::function<void(WindowSettings&)>& prepare,
           const std::function<std::unique_ptr<App>()>& make);

template <class A>
int run(const GlSettings& gl, const std::function<void(WindowSettings&)>& prepare = {}) {
    return runApp(gl, prepare, [] { return std::unique_ptr<App>(std::make_unique<A>()); });
}

}  // namespace kit
