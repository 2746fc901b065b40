#pragma once
// Helpers shared by the widget tests: a component that records what reaches it and can consume
// events, a plain content, and a fixed application window size.

#include "ui/Content.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace bw::test {

// A component that logs each event it receives (with whether it arrived handled) and, when asked,
// consumes the events it acts on. It draws a filled rectangle of its bounds when given a colour.
class ProbeComponent : public UiComponent {
public:
    ProbeComponent(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 offset, kit::vec2 size)
        : UiComponent(parent, clip, offset) {
        this->size = {0, 0, size.x, size.y};
        resize();
    }

    void update() override { ++updates; }
    void draw() override {
        ++draws;
        if (fill.a > 0) Draw::fillRect(bounds, fill);
    }
    void mouseMove(kit::MouseEvent& e) override { take("move", e); }
    void mouseDrag(kit::MouseEvent& e) override { take("drag", e); }
    void mouseDown(kit::MouseEvent& e) override { take("down", e); }
    void mouseUp(kit::MouseEvent& e) override { take("up", e); }
    void mouseWheel(kit::MouseEvent& e) override { take("wheel", e); }
    void mouseDoubleClick(kit::MouseEvent& e) override { take("double", e); }
    void keyDown(kit::KeyEvent& e) override { take("keyDown", e); }
    void keyUp(kit::KeyEvent& e) override { take("keyUp", e); }

    // Records the event; acts (and consumes, when `consumes`) only on an unhandled one.
    template <class Event>
    void take(const std::string& what, Event& e) {
        log.push_back(what + (e.handled() ? " handled" : ""));
        if (e.handled()) return;
        ++acted;
        if (consumes) e.setHandled();
    }

    std::vector<std::string> log;
    int acted = 0;
    int updates = 0;
    int draws = 0;
    bool consumes = false;
    kit::ColorA fill{0, 0, 0, 0};
};

// A content that counts its draws.
class ProbeContent : public Content {
public:
    using Content::Content;
    void draw() override {
        if (active) ++draws;
        Content::draw();
    }
    void add(const std::shared_ptr<UiComponent>& c) { components.push_back(c); }
    int draws = 0;
};

// Fixes the application window size for the test's lifetime; set() stands for the user resizing the
// window (whatever lays itself out by the size must then be told).
class ScopedWindowSize {
public:
    explicit ScopedWindowSize(kit::ivec2 size) : size_(size) {
        setAppWindowSizeSource([this] { return size_; });
    }
    ~ScopedWindowSize() { setAppWindowSizeSource({}); }
    ScopedWindowSize(const ScopedWindowSize&) = delete;
    ScopedWindowSize& operator=(const ScopedWindowSize&) = delete;

    void set(kit::ivec2 size) { size_ = size; }

private:
    kit::ivec2 size_;
};

inline kit::MouseEvent mouseAt(float x, float y, unsigned mods = 0, float wheel = 0) {
    return kit::MouseEvent(kit::Button::Left, {static_cast<int>(x), static_cast<int>(y)}, mods, wheel);
}

}  // namespace bw::test
