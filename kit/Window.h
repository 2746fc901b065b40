#pragma once
// The program's one window with its OpenGL context. Sizes and positions are in points (window
// coordinates); pixelSize() is the drawable in device pixels for GL viewports and frame buffers.
// Main thread only.
//
// The window object may outlive the native window (a program-wide object keeps a reference or a
// signal connection): after close() the queries return the last known values and the setters do
// nothing.

#include "kit/Display.h"
#include "kit/Events.h"
#include "kit/Signal.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <optional>
#include <string>

struct SDL_Window;

namespace kit {

// How the window starts. Applied before the window is shown.
struct WindowSettings {
    ivec2 size{640, 480};
    // Desktop coordinates of the top-left corner; centred on the main display when empty.
    std::optional<ivec2> pos;
    bool borderless = false;
    bool resizable = true;
    // The window works in the display's real pixels (pixelSize() may exceed size()).
    bool highDensity = false;
    bool hidden = false;  // stays hidden (tests)
    std::string title = "kit";
};

// The OpenGL context requested. The driver may give a later compatible core version.
struct GlSettings {
    int major = 3;
    int minor = 2;
    bool coreProfile = true;
    int samples = 0;
    int depthBits = 24;
    int stencilBits = 0;
    int colorBits = 8;  // per channel
    bool debug = false;
    bool vsync = true;
};

class Window {
public:
    // Creates the native window and its GL context and makes the context current. Throws WindowError.
    Window(const WindowSettings& settings, const GlSettings& gl);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    ivec2 size() const;
    int width() const { return BW_ON_MAIN_THREAD(size().x); }
    int height() const { return BW_ON_MAIN_THREAD(size().y); }
    ivec2 pixelSize() const;
    ivec2 pos() const;
    // Setting the size makes the application's resize() run before its next update.
    void setSize(ivec2 size);
    void setSize(int w, int h) {
        BW_ASSERT_MAIN_THREAD();
        setSize(ivec2{w, h});
    }
    // Desktop coordinates of the top-left corner of the client area.
    void setPos(ivec2 pos);
    void setPos(int x, int y) {
        BW_ASSERT_MAIN_THREAD();
        setPos(ivec2{x, y});
    }
    void setBorderless(bool borderless);
    bool borderless() const;
    void setTitle(const std::string& title);
    std::string title() const;
    bool visible() const;

    float contentScale() const;
    // The display that holds the window's centre.
    Display display() const;

    void showCursor();
    void hideCursor();
    bool cursorHidden() const { return BW_ON_MAIN_THREAD(cursorHidden_); }

    // Emitted before the application's own mouseMove / mouseDrag handler sees the event.
    Signal<MouseEvent&> mouseMoved;
    Signal<MouseEvent&> mouseDragged;
    // Emitted when the window has moved onto another display.
    Signal<> displayChanged;

    // --- for the kit's run loop ---
    void swapBuffers();
    void makeCurrent();
    uint32_t id() const;
    // The X11 window id, for programs whose windows belong to this one; 0 on other window systems.
    unsigned long nativeX11Id() const;
    // Releases the GL context, then the native window. Called after the application object is gone.
    void close();
    bool isOpen() const { return BW_ON_MAIN_THREAD(native_ != nullptr); }

private:
    SDL_Window* native_ = nullptr;
    void* context_ = nullptr;
    // The last values read from the native window, kept for after close().
    mutable ivec2 lastSize_{0, 0};
    mutable ivec2 lastPixelSize_{0, 0};
    mutable ivec2 lastPos_{0, 0};
    bool cursorHidden_ = false;
    std::string title_;
};

}  // namespace kit
