#include "app/AppHost.h"

#include "kit/App.h"
#include "kit/Clock.h"
#include "kit/GlDraw.h"

#include <utility>

namespace bw {

double KitAppHost::now() {
    return kit::elapsedSeconds();
}

kit::ivec2 KitAppHost::windowSize() {
    return app_.window().size();
}

void KitAppHost::setWindowSize(kit::ivec2 size) {
    app_.window().setSize(size);
}

void KitAppHost::setWindowPos(kit::ivec2 pos) {
    app_.window().setPos(pos);
}

void KitAppHost::setBorderless(bool borderless) {
    app_.window().setBorderless(borderless);
}

void KitAppHost::setTitle(const std::string& title) {
    app_.window().setTitle(title);
}

float KitAppHost::contentScale() {
    return app_.window().contentScale();
}

kit::Area KitAppHost::displayBounds() {
    return app_.window().display().bounds;
}

kit::Connection KitAppHost::onDisplayChange(std::function<void()> f) {
    return app_.window().displayChanged.connect(std::move(f));
}

void KitAppHost::showCursor() {
    app_.window().showCursor();
}

void KitAppHost::hideCursor() {
    app_.window().hideCursor();
}

double KitAppHost::averageFps() {
    return app_.averageFps();
}

void KitAppHost::setFpsInterval(double seconds) {
    app_.setFpsInterval(seconds);
}

void KitAppHost::drawTexture(const kit::gl::Texture& texture, const kit::Rect& rect) {
    kit::gl::drawTexture(texture, rect);
}

}  // namespace bw
