#pragma once
// What the application object needs of the platform beyond the kit's handlers: the application
// clock, its window, the display the window is on, the system pointer and the kit's own texture draw.
// The running program uses KitAppHost (the kit's application and window); tests use a fake with a clock
// and window they control. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "kit/GlTexture.h"
#include "kit/Signal.h"
#include "kit/Types.h"

namespace kit {
class App;
}

namespace bw {

class AppHost {
public:
    virtual ~AppHost() = default;

    // Seconds since the application object was made.
    virtual double now() = 0;

    // The window, in points.
    virtual kit::ivec2 windowSize() = 0;
    virtual void setWindowSize(kit::ivec2 size) = 0;
    // Desktop coordinates of the top-left corner.
    virtual void setWindowPos(kit::ivec2 pos) = 0;
    virtual void setBorderless(bool borderless) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual float contentScale() = 0;
    // Bounds of the display that holds the window's centre.
    virtual kit::Area displayBounds() = 0;
    // Calls f whenever the window has moved onto another display, until the connection is dropped.
    virtual kit::Connection onDisplayChange(std::function<void()> f) = 0;

    virtual void showCursor() = 0;
    virtual void hideCursor() = 0;

    virtual double averageFps() = 0;
    virtual void setFpsInterval(double seconds) = 0;

    // Draws the texture over the rectangle with the kit's own drawing (before the batch renderer
    // exists).
    virtual void drawTexture(const kit::gl::Texture& texture, const kit::Rect& rect) = 0;
};

// The host of the running program: the kit's application clock and the application's window.
class KitAppHost : public AppHost {
public:
    // The application is used from the first call on, so the host may be made inside its constructor.
    explicit KitAppHost(kit::App& app) : app_(app) {}

    double now() override;
    kit::ivec2 windowSize() override;
    void setWindowSize(kit::ivec2 size) override;
    void setWindowPos(kit::ivec2 pos) override;
    void setBorderless(bool borderless) override;
    void setTitle(const std::string& title) override;
    float contentScale() override;
    kit::Area displayBounds() override;
    kit::Connection onDisplayChange(std::function<void()> f) override;
    void showCursor() override;
    void hideCursor() override;
    double averageFps() override;
    void setFpsInterval(double seconds) override;
    void drawTexture(const kit::gl::Texture& texture, const kit::Rect& rect) override;

private:
    kit::App& app_;
};

}  // namespace bw
