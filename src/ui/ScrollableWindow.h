#pragma once
// A window whose active content may be larger than the window: a vertical bar at its right edge and
// a horizontal one at its bottom edge appear when the content does not fit, one scroll offset is
// kept for the pair, and the content is moved by it. A window less than 2 points wide or high is
// collapsed: it ignores update, drawing and input until it is resized.
//
// The inherited area rect is the content's rectangle moved by the scroll offset; the view rect is
// the window's rect minus the strips of the shown bars. Owners set the bars' flags (disabled,
// always shown, quiet when idle, wheel plain / shift) right after construction. Without
// setWheelVertical neither bar reacts to the wheel except over the bar itself.
//
// Main thread only, with the GL context current for construction, draw and resize.

#include "kit/ThreadCheck.h"
#include "ui/Scrollbar.h"
#include "ui/Window.h"

namespace bw {

class ScrollableWindow : public Window {
public:
    explicit ScrollableWindow(const kit::Rect* rect);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    // As Window's; the window then takes the new content's own scroll offset and lays it out. An
    // index out of range leaves the scroll offset as it was.
    void setActiveContent(int index) override;

    // The plain wheel scrolls vertically over the view, Shift+wheel not at all.
    void setWheelVertical();
    void setScrollbarStyle(const ScrollbarStyle& style);
    // Lays the active content and the bars out again.
    void refreshActiveContent();

    bool isCollapsed() const { return BW_ON_MAIN_THREAD(collapsed); }
    kit::vec2 getScrollOffset() const { return BW_ON_MAIN_THREAD(scrollOffset); }

    Scrollbar verticalBar;
    Scrollbar horizontalBar;

protected:
    // The area of the active content, moved by the scroll offset.
    void placeArea();
    // Decides which bars are needed, shrinks the view by their strips and lays them out.
    void layoutBars();
    void refresh();

    kit::vec2 scrollOffset{0, 0};  // both bars drive it
    bool collapsed = false;
    kit::Rect lastViewRect;  // the view rect the buffer was last sized for
    kit::vec2 lastScrollOffset{0, 0};
    kit::vec2 lastContentSize{0, 0};
};

}  // namespace bw
