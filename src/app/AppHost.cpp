/*
 * Forwards each AppHost call of the running program to the kit. The clock goes to
 * kit::elapsedSeconds, the window queries and setters go to the kit application's window, the
 * frame-rate calls go to the application, and the texture draw goes to the kit's own GL drawing.
 * Every method first asserts the main thread. The host keeps only a reference to the application
 * and no state of its own, so each call reads the window afresh.
 */
#include "app/AppHost.h"

#include "kit/App.h"
#include "kit/Clock.h"
#include "kit/GlDraw.h"
#include "kit/ThreadCheck.h"

#include <utility>

namespace bw {

double KitAppHost::now() {
    BW_ASSERT_MAIN_THREAD();
    return kit::elapsedSeconds();
}

kit::ivec2 KitAppHost::windowSize() {
    BW_ASSERT_MAIN_THREAD();
    // Once the window is closed, this returns the last size the window read rather than failing.
    return app_.window().size();
}

void KitAppHost::setWindowSize(kit::ivec2 size) {
    BW_ASSERT_MAIN_THREAD();
    app_.window().setSize(size);
}

void KitAppHost::setWindowPos(kit::ivec2 pos) {
    BW_ASSERT_MAIN_THREAD();
    app_.window().setPos(pos);
}

void KitAppHost::setBorderless(bool borderless) {
    BW_ASSERT_MAIN_THREAD();
    app_.window().setBorderless(borderless);
}

void KitAppHost::setTitle(const std::string& title) {
    BW_ASSERT_MAIN_THREAD();
    app_.window().setTitle(title);
}

float KitAppHost::contentScale() {
    BW_ASSERT_MAIN_THREAD();
    return app_.window().contentScale();
}

kit::Area KitAppHost::displayBounds() {
    BW_ASSERT_MAIN_THREAD();
    return app_.window().display().bounds;
}

kit::Connection KitAppHost::onDisplayChange(std::function<void()> f) {
    BW_ASSERT_MAIN_THREAD();
    // The callbacks keep coming only while the returned connection is held, so the caller must
    // store it.
    return app_.window().displayChanged.connect(std::move(f));
}

void KitAppHost::showCursor() {
    BW_ASSERT_MAIN_THREAD();
    app_.window().showCursor();
}

void KitAppHost::hideCursor() {
    BW_ASSERT_MAIN_THREAD();
    app_.window().hideCursor();
}

double KitAppHost::averageFps() {
    BW_ASSERT_MAIN_THREAD();
    return app_.averageFps();
}

void KitAppHost::setFpsInterval(double seconds) {
    BW_ASSERT_MAIN_THREAD();
    app_.setFpsInterval(seconds);
}

void KitAppHost::drawTexture(const kit::gl::Texture& texture, const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    kit::gl::drawTexture(texture, rect);
}

}  // namespace bw
