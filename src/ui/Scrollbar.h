#pragma once
// A scroll bar: a track with a square arrow button at each end and a thumb whose length shows the
// visible share of the content. It drives one axis of an offset it is given (y for a vertical bar,
// x for a horizontal one). The wheel, the arrow buttons and programmatic scrolls set a target that
// the offset approaches by 40 % of the remaining distance per frame; dragging the thumb or pressing
// the track moves the offset at once.
//
// The bar reads the content's extent and the visible area through pointers to rectangles, and
// writes the offset through a pointer; all three belong to its owner. Owners set the public flags
// directly after construction.
//
// Main thread only; draw with the GL context current.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

struct ScrollbarStyle {
    kit::Color normalColor{0.159f, 0.159f, 0.159f};
    kit::Color trackColor{0.08f, 0.08f, 0.08f};
    kit::Color hoverColor{0.2421f, 0.2421f, 0.2578f};
    kit::Color pressedColor{0.442f, 0.442f, 0.458f};
    float thickness = 16;  // points

    // The thinner, lighter bars of the dialogs' lists, on the dialogs' panel grey.
    static ScrollbarStyle dialogList() {
        ScrollbarStyle style;
        style.normalColor = {0.345f, 0.345f, 0.345f};
        style.trackColor = {0.159f, 0.159f, 0.159f};
        style.hoverColor = {0.44f, 0.44f, 0.44f};
        style.pressedColor = {0.442f, 0.442f, 0.458f};
        style.thickness = 12;
        return style;
    }
};

class Scrollbar {
public:
    Scrollbar();

    // Binds the bar to the content's extent, the visible area and the offset it drives, and lays
    // it out.
    void setup(const kit::Rect* contentRect, const kit::Rect* viewRect, kit::vec2* offset);
    // Copies thickness and colours; the three parts take the normal colour.
    void setStyle(const ScrollbarStyle& style);
    // Places the bar beside the view (right of it, or below it) and sizes the thumb.
    void layout();
    // One animation step towards the target, every frame.
    void update();
    void draw();
    void mouseMove(kit::MouseEvent& event);
    // Never marks the event handled.
    void mouseDown(kit::MouseEvent& event);
    void mouseDrag(kit::MouseEvent& event);
    // Runs whatever the handled flag.
    void mouseUp(kit::MouseEvent& event);
    // Scrolls over the bar, or over the view when the bar accepts the modifiers; never marks the
    // event handled, so a window's contents still get the wheel.
    void mouseWheel(kit::MouseEvent& event);
    // Animated scrolls to a target clamped to [0, content length - view length].
    void scrollTo(float offset);
    void scrollBack(float distance);
    void scrollForward(float distance);
    // Jumps at once; stops any animation.
    void setOffset(float offset);
    // Moves the thumb by `distance` points along the track and the offset with it, at once.
    void moveThumb(float distance);
    float getViewLength() const;
    float getContentLength() const;
    // The bar's axis of the offset (0 before setup).
    float getOffset() const;

    const kit::Rect* contentRect = nullptr;
    const kit::Rect* viewRect = nullptr;
    kit::vec2* offset = nullptr;
    kit::Rect barRect;
    kit::Rect backButtonRect;     // top (or left) end
    kit::Rect forwardButtonRect;  // bottom (or right) end
    bool backHeld = false;
    bool forwardHeld = false;
    kit::Rect thumbRect;
    float trackLength = 0;  // view length - 2 × thickness
    float thumbLength = 0;
    float freeTrack = 0;      // track length - thumb length
    float thumbPosition = 0;  // distance of the thumb from the back button
    float thickness = 16;
    bool shown = false;          // the bar is needed and drawn
    bool alwaysShown = false;    // the strip is reserved and its track drawn even when not needed
    bool quietWhenIdle = false;  // with alwaysShown: only the track while not needed
    bool disabled = false;       // this axis never scrolls
    bool vertical = true;
    bool dragging = false;
    kit::vec2 lastPointer{0, 0};
    kit::Color backColor, forwardColor, thumbColor;  // current looks
    kit::Color normalColor, trackColor, hoverColor, pressedColor;
    float step = 100;         // points per arrow-button step
    float wheelFactor = 100;  // points per wheel notch
    bool animating = false;
    float target = 0;
    bool wheelPlain = false;  // the wheel without Shift scrolls this bar over the view
    bool wheelShift = false;  // the wheel with Shift does

private:
    // The bar's axis of the bound offset; a scratch value before setup.
    float& axisOffset();
    float axisOf(kit::vec2 p) const { return BW_ON_MAIN_THREAD(vertical ? p.y : p.x); }
    // content length - view length (negative when the content is the shorter).
    float scrollRange() const { return BW_ON_MAIN_THREAD(getContentLength() - getViewLength()); }
    float clampTarget(float value) const;
    // Thumb length, free track and position from the lengths and the offset.
    void sizeThumb();
    void placeThumb();
    void takeHoverColors(kit::vec2 pointer);
    static bool resizeCursorShown();

    float unbound_ = 0;
};

}  // namespace bw
