/*
 * Shows the active content through viewRect, scrolled by scrollOffset, which both bars reach
 * through the pointers given to them at construction. layoutBars() picks the bars needed and
 * shrinks viewRect for them, and placeArea() puts the content area at the window's corner minus
 * the offset. update() watches the offset and the content size and calls refresh(), which lays out
 * again and hands the offset to the content before it resizes. A window under 2 points on either
 * side is collapsed and ignores drawing and input.
 */
#include "ui/ScrollableWindow.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

ScrollableWindow::ScrollableWindow(const kit::Rect* rect) : Window(rect) {
    BW_ASSERT_MAIN_THREAD();
    // A null rect is treated as an empty one.
    const kit::Rect r = rect ? *rect : kit::Rect{};
    lastViewRect = r;
    // These give update() and layoutBars() their first values to compare against.
    lastContentSize = r.size();
    verticalBar.vertical = true;
    horizontalBar.vertical = false;
    verticalBar.setup(&areaRect, &viewRect, &scrollOffset);
    horizontalBar.setup(&areaRect, &viewRect, &scrollOffset);
    resize();
}

void ScrollableWindow::placeArea() {
    BW_ASSERT_MAIN_THREAD();
    if (!activeContent || !rect) return;
    const kit::vec2 s = activeContent->getSize();
    // An offset of (0, 50) puts the area 50 points above the window's top, showing content
    // scrolled down by 50.
    areaRect = kit::Rect{0, 0, s.x, s.y}.offset({rect->x1 - scrollOffset.x, rect->y1 - scrollOffset.y});
}

void ScrollableWindow::layoutBars() {
    BW_ASSERT_MAIN_THREAD();
    if (!activeContent || !rect) return;
    const kit::vec2 content = activeContent->getSize();
    const kit::Rect& r = *rect;
    const float tv = verticalBar.thickness;
    const float th = horizontalBar.thickness;
    viewRect = r;

    bool verticalNeeded = false;
    if (!verticalBar.disabled) {
        // The horizontal bar is not decided yet, so its previous state reserves its strip; the
        // horizontal test below then uses this fresh vertical decision.
        const bool horizontalStrip = horizontalBar.shown || horizontalBar.alwaysShown;
        const float available = r.height() - (horizontalStrip ? th : 0);
        if (content.y > available) {
            viewRect.x2 -= tv;
            verticalNeeded = true;
        } else if (verticalBar.alwaysShown) {
            viewRect.x2 -= tv;
        } else {
            // Content that fits vertically cannot stay scrolled on that axis.
            scrollOffset.y = 0;
        }
    }
    bool horizontalNeeded = false;
    if (!horizontalBar.disabled) {
        const bool verticalStrip = verticalNeeded || verticalBar.alwaysShown;
        const float available = r.width() - (verticalStrip ? tv : 0);
        // For example, 300 points of width less a 12-point vertical strip leaves 288, so content
        // 295 wide needs the horizontal bar.
        if (content.x > available) {
            viewRect.y2 -= th;
            horizontalNeeded = true;
        } else if (horizontalBar.alwaysShown) {
            viewRect.y2 -= th;
        } else {
            scrollOffset.x = 0;
        }
    }
    verticalBar.shown = verticalNeeded;
    horizontalBar.shown = horizontalNeeded;
    // A hidden bar may have reset its axis of the offset.
    if (!verticalBar.shown || !horizontalBar.shown) placeArea();
    verticalBar.layout();
    horizontalBar.layout();
    // While a layout is pending, the framebuffer keeps its size and lastViewRect stays old, so a
    // later layout still sees the change.
    if (!layoutPending && viewRect != lastViewRect) {
        resizeFbo();
        lastViewRect = viewRect;
    }
}

void ScrollableWindow::refresh() {
    BW_ASSERT_MAIN_THREAD();
    placeArea();
    layoutBars();
    if (!activeContent) return;
    // A bar that was hidden just now reset its axis of the offset; the content lays itself out with
    // its own copy, which would otherwise lag one frame behind and show it scrolled for that frame.
    activeContent->setScrollOffset(scrollOffset);
    activeContent->resize();
}

void ScrollableWindow::refreshActiveContent() {
    BW_ASSERT_MAIN_THREAD();
    if (activeContent) refresh();
}

void ScrollableWindow::update() {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed || !activeContent) return;
    // A reset the content asked for zeroes both bars and the offset, and then clears the request.
    if (activeContent->isScrollResetPending()) {
        verticalBar.setOffset(0);
        horizontalBar.setOffset(0);
        scrollOffset = {0, 0};
        activeContent->resize();
        activeContent->setScrollResetPending(false);
    }
    if (scrollOffset != lastScrollOffset) {
        activeContent->setScrollOffset(scrollOffset);
        refresh();
        lastScrollOffset = scrollOffset;
    }
    // Content that grew or shrank may need bars added or removed.
    if (activeContent->getSize() != lastContentSize) {
        refresh();
        lastContentSize = activeContent->getSize();
    }
    verticalBar.update();
    horizontalBar.update();
    // Every content is updated, not only the active one.
    Content::updateAll(contents);
}

void ScrollableWindow::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    if (rect) Draw::fillRect(*rect, {0.08f, 0.08f, 0.08f, 1});
    drawContents(Content::anyNeedsRedraw(contents), viewRect, -1, buffer, bufferTexture);
    verticalBar.draw();
    horizontalBar.draw();
    // Flushing makes the window's batched drawing complete before anything drawn after it.
    Draw::flush();
}

void ScrollableWindow::resize() {
    BW_ASSERT_MAIN_THREAD();
    Content::invalidateActive(contents);
    const kit::Rect r = rect ? *rect : kit::Rect{};
    // Below 2 points the window skips layout and framebuffer sizing entirely.
    if (r.height() < 2 || r.width() < 2) {
        collapsed = true;
        return;
    }
    collapsed = false;
    if (activeContent) {
        placeArea();
        layoutBars();
        activeContent->resize();
    }
    if (!layoutPending) resizeFbo();
    Content::resizeAll(contents);
}

void ScrollableWindow::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    // The bars see each event before the window passes it on to its contents.
    verticalBar.mouseMove(event);
    horizontalBar.mouseMove(event);
    Window::mouseMove(event);
}

void ScrollableWindow::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    verticalBar.mouseDrag(event);
    horizontalBar.mouseDrag(event);
    Window::mouseDrag(event);
}

void ScrollableWindow::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    verticalBar.mouseDown(event);
    horizontalBar.mouseDown(event);
    Window::mouseDown(event);
}

void ScrollableWindow::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    verticalBar.mouseUp(event);
    horizontalBar.mouseUp(event);
    Window::mouseUp(event);
}

void ScrollableWindow::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    verticalBar.mouseWheel(event);
    horizontalBar.mouseWheel(event);
    Window::mouseWheel(event);
}

void ScrollableWindow::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!collapsed) Window::keyDown(event);
}

void ScrollableWindow::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!collapsed) Window::keyUp(event);
}

void ScrollableWindow::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!collapsed) Window::mouseDoubleClick(event);
}

void ScrollableWindow::setActiveContent(int index) {
    BW_ASSERT_MAIN_THREAD();
    Window::setActiveContent(index);
    if (!activeContent) return;
    // The content's saved offset is restored, and lastScrollOffset is set to match, so update()
    // sees no change to refresh again.
    scrollOffset = lastScrollOffset = activeContent->getScrollOffset();
    refresh();
}

void ScrollableWindow::setWheelVertical() {
    BW_ASSERT_MAIN_THREAD();
    // The plain wheel goes to the vertical bar only.
    verticalBar.wheelPlain = true;
    horizontalBar.wheelPlain = false;
}

void ScrollableWindow::setScrollbarStyle(const ScrollbarStyle& style) {
    BW_ASSERT_MAIN_THREAD();
    verticalBar.setStyle(style);
    horizontalBar.setStyle(style);
}

}  // namespace bw
