#pragma once
// An application host without a window of its own, for running the whole application in tests and
// benchmarks: it keeps the size it is given, reports one 1920 × 1080 display and shows nothing. Its
// clock is `clock`, which the caller steps, unless `realClock` is set. Main thread only.

#include <functional>
#include <string>

#include "app/AppHost.h"
#include "kit/Clock.h"
#include "kit/Signal.h"

namespace bw::test {

class QuietHost : public AppHost {
public:
    double now() override { return realClock ? kit::elapsedSeconds() : clock; }
    kit::ivec2 windowSize() override { return size; }
    void setWindowSize(kit::ivec2 s) override { size = s; }
    void setWindowPos(kit::ivec2) override {}
    void setBorderless(bool) override {}
    void setTitle(const std::string&) override {}
    float contentScale() override { return 1; }
    kit::Area displayBounds() override { return {0, 0, 1920, 1080}; }
    kit::Connection onDisplayChange(std::function<void()> f) override {
        return changed.connect(std::move(f));
    }
    void showCursor() override {}
    void hideCursor() override {}
    double averageFps() override { return 60; }
    void setFpsInterval(double) override {}
    void drawTexture(const kit::gl::Texture&, const kit::Rect&) override {}

    double clock = 0;
    bool realClock = false;
    kit::ivec2 size{700, 400};
    kit::Signal<> changed;
};

}  // namespace bw::test
