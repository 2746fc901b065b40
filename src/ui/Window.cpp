/*
 * Implements a window that forwards update, input, resize and overlay calls to its contents
 * through Content's list helpers and caches their drawing in an off-screen buffer. draw asks every
 * content whether it changed (clearing each flag) and re-renders the buffer only then; the cached
 * texture is drawn every frame. A pending layout switches drawing to a scissored direct path and
 * defers buffer rebuilding to updateLayout. Rebuilding the buffer marks all contents dirty,
 * because a new buffer starts empty.
 */
#include "ui/Window.h"

#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"

namespace bw {

Window::Window(const kit::Rect* rect) : rect(rect) {
    BW_ASSERT_MAIN_THREAD();
    // A null rect leaves the window laid out from a default-constructed kit::Rect until a resize
    // gives it a real one.
    const kit::Rect r = rect ? *rect : kit::Rect{};
    areaRect = r;
    viewRect = r;
    // A buffer cannot be empty; a window laid out later gets its buffer from its first resize.
    const int w = static_cast<int>(r.width());
    const int h = static_cast<int>(r.height());
    if (w >= 1 && h >= 1) buffer = kit::gl::Fbo::create(w, h);
}

void Window::update() {
    BW_ASSERT_MAIN_THREAD();
    Content::updateAll(contents);
}

void Window::draw() {
    BW_ASSERT_MAIN_THREAD();
    drawContents(Content::anyNeedsRedraw(contents), viewRect, -1, buffer, bufferTexture);
}

void Window::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Area and view are both reset to the rect. The buffer is resized before the contents, and a
    // new buffer has already marked them all dirty.
    areaRect = viewRect = rect ? *rect : kit::Rect{};
    // While a layout is pending, the buffer keeps its old size. updateLayout rebuilds it once.
    if (!layoutPending) resizeFbo();
    Content::resizeAll(contents);
}

void Window::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseMoveAll(contents, event);
}
void Window::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseDragAll(contents, event);
}
void Window::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseDownAll(contents, event);
}
void Window::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseUpAll(contents, event);
}
void Window::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseWheelAll(contents, event);
}
void Window::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::keyDownAll(contents, event);
}
void Window::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::keyUpAll(contents, event);
}
void Window::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    Content::mouseDoubleClickAll(contents, event);
}

void Window::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    Content::drawOverlayAll(contents);
}

void Window::resizeFbo() {
    BW_ASSERT_MAIN_THREAD();
    resizeBuffer(buffer, viewRect);
}

void Window::addContent(const ContentRef& content) {
    BW_ASSERT_MAIN_THREAD();
    if (!content) return;
    // The others are hidden first so that only the new content ends up shown. The active contents
    // are then marked dirty so the next draw re-renders.
    Content::hideAll(contents);
    contents.push_back(content);
    content->show();
    Content::invalidateActive(contents);
    // The last index is the content just pushed.
    setActiveContent(static_cast<int>(contents.size()) - 1);
}

void Window::setActiveContent(int index) {
    BW_ASSERT_MAIN_THREAD();
    Content::showOnly(contents, index);
    activeContent = Content::at(contents, index);
}

void Window::updateLayout() {
    BW_ASSERT_MAIN_THREAD();
    // Does nothing unless requestLayout was called, so calling it every frame is cheap.
    if (!layoutPending) return;
    layoutPending = false;
    resizeFbo();
    Content::invalidateActive(contents);
}

void Window::resizeBuffer(kit::gl::FboRef& target, const kit::Rect& r) {
    BW_ASSERT_MAIN_THREAD();
    if (Draw::sizeBuffer(target, r)) Content::invalidateAll(contents);
}

void Window::drawContentList(int index) {
    BW_ASSERT_MAIN_THREAD();
    if (index >= 0)
        Content::drawAt(contents, index);
    else
        Content::drawAll(contents);
}

void Window::drawContents(bool changed, const kit::Rect& r, int index, kit::gl::FboRef& target,
                          kit::gl::TextureRef& targetTexture) {
    BW_ASSERT_MAIN_THREAD();
    // Queued drawing is submitted before the scissor or the target buffer changes, so it is not
    // clipped or redirected.
    Draw::flush();

    if (layoutPending) {
        // The size is still changing: draw straight to the screen, clipped to the rectangle.
        Draw::flush();
        const float s = Draw::getContentScale();
        const float windowHeight = static_cast<float>(appWindowSize().y);
        const int x = static_cast<int>(r.x1 * s);
        // The GL scissor origin is bottom-left, so y is flipped. Example: window height 600, r.y2
        // 500 and scale 2 give y = (600 - 500) * 2 = 200.
        const int y = static_cast<int>((windowHeight - static_cast<float>(static_cast<int>(r.y2))) * s);
        // Adds one pixel so that a truncated fractional edge is not cut off. Example: width 100.6
        // at scale 2 gives 201 + 1 = 202.
        const int w = static_cast<int>((r.x2 - r.x1) * s) + 1;
        const int h = static_cast<int>((r.y2 - r.y1) * s) + 1;
        kit::gl::ScopedScissor scissor(x, y, w, h);
        drawContentList(index);
        Draw::flush();
        return;
    }

    // Without a buffer (empty size), nothing is rendered, and any earlier texture is still drawn
    // below.
    if (changed && target) {
        Draw::paintIntoBuffer(*target, r, [&] {
            Draw::clear({0, 0, 0});
            drawContentList(index);
        });
        // Stored in the caller's reference so that frames with no change reuse the same texture.
        targetTexture = target->texture();
    }

    // Nothing has been rendered yet, so nothing is drawn.
    if (!targetTexture) return;
    // The GL viewport is the application window's frame buffer in device pixels; the renderer
    // works in points.
    const kit::Area vp = kit::gl::viewport();
    const float inverse = Draw::getInverseContentScale();
    // Example: a 2400x1600 device-pixel viewport at scale 2 becomes a 1200x800 point viewport,
    // matching r's units.
    Draw::pushViewport({static_cast<float>(vp.width()) * inverse, static_cast<float>(vp.height()) * inverse},
                       {0, 0});
    Draw::drawTexture(targetTexture, Draw::snapRectOutward(r));
    Draw::flush();
    // Restores the previous viewport for the windows drawn after this one.
    Draw::popViewport();
}

}  // namespace bw
