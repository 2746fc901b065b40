/*
 * Implements the bar's geometry, animation and input. setup binds the owner's rectangles and
 * offset and calls layout, which places the bar and buttons and measures the track; sizeThumb then
 * derives thumb length, free track and position from the offset, and placeThumb turns that
 * position into thumbRect. The wheel, the buttons and scrollTo only set target and animating, and
 * update moves the offset towards it each frame, while moveThumb and setOffset write the offset at
 * once. Offset and thumb are tied linearly: position = offset × freeTrack / (content − view).
 */
#include "ui/Scrollbar.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>
#include <cmath>

namespace bw {

// Starts from the default style so the three part colours are set before any draw.
Scrollbar::Scrollbar() {
    BW_ASSERT_MAIN_THREAD();
    setStyle(ScrollbarStyle{});
}

void Scrollbar::setup(const kit::Rect* content, const kit::Rect* view, kit::vec2* off) {
    BW_ASSERT_MAIN_THREAD();
    contentRect = content;
    viewRect = view;
    offset = off;
    layout();
}

void Scrollbar::setStyle(const ScrollbarStyle& style) {
    BW_ASSERT_MAIN_THREAD();
    thickness = style.thickness;
    normalColor = style.normalColor;
    trackColor = style.trackColor;
    hoverColor = style.hoverColor;
    pressedColor = style.pressedColor;
    // Resetting the current looks also drops any hover or press colour in effect.
    backColor = forwardColor = thumbColor = normalColor;
}

float& Scrollbar::axisOffset() {
    BW_ASSERT_MAIN_THREAD();
    // Before setup, writes go to a scratch member that is zeroed on each call, so they reach
    // nothing the owner sees.
    if (!offset) return unbound_ = 0;
    return vertical ? offset->y : offset->x;
}

float Scrollbar::getOffset() const {
    BW_ASSERT_MAIN_THREAD();
    if (!offset) return 0;
    return vertical ? offset->y : offset->x;
}

float Scrollbar::getViewLength() const {
    BW_ASSERT_MAIN_THREAD();
    if (!viewRect) return 0;
    return vertical ? viewRect->height() : viewRect->width();
}

float Scrollbar::getContentLength() const {
    BW_ASSERT_MAIN_THREAD();
    if (!contentRect) return 0;
    return vertical ? contentRect->height() : contentRect->width();
}

float Scrollbar::clampTarget(float value) const {
    BW_ASSERT_MAIN_THREAD();
    // With range 300, 350 gives 300 and −20 gives 0.
    return std::min(std::max(0.0f, value), scrollRange());
}

bool Scrollbar::resizeCursorShown() {
    BW_ASSERT_MAIN_THREAD();
    // Global cursor ids 0 through 2 count as a resize cursor here; mouseDown and mouseDrag return
    // early while one is shown.
    return globCursorId >= 0 && globCursorId <= 2;
}

void Scrollbar::layout() {
    BW_ASSERT_MAIN_THREAD();
    // A hidden bar keeps its old rectangles unless its strip is always reserved.
    if (!shown && !alwaysShown) return;
    if (!viewRect) return;
    const float t = thickness;
    const kit::Rect& v = *viewRect;
    // Both buttons start as squares one thickness wide at the origin and are then moved to the
    // bar's ends.
    backButtonRect = forwardButtonRect = {0, 0, t, t};
    if (vertical) {
        // The track is the view length minus the two square buttons: view height 200 with
        // thickness 16 gives a track of 168.
        trackLength = v.height() - 2 * t;
        // The bar lies just outside the view rect, so the owner's view rect must already exclude
        // the strip.
        barRect = {v.x2, v.y1, v.x2 + t, v.y2};
        backButtonRect = backButtonRect.offset({barRect.x1, barRect.y1});
        forwardButtonRect = forwardButtonRect.offset({barRect.x1, barRect.y2 - t});
        // The bar hides itself when the view has no width or cannot hold two buttons and a thumb
        // (three thicknesses); nothing in this file turns shown back on.
        if (v.width() < 1 || v.height() < 3 * t) shown = false;
    } else {
        trackLength = v.width() - 2 * t;
        barRect = {v.x1, v.y2, v.x2, v.y2 + t};
        backButtonRect = backButtonRect.offset({barRect.x1, barRect.y1});
        forwardButtonRect = forwardButtonRect.offset({barRect.x2 - t, barRect.y1});
        if (v.height() < 1 || v.width() < 3 * t) shown = false;
    }
    if (shown) {
        sizeThumb();
        placeThumb();
    }
}

void Scrollbar::sizeThumb() {
    BW_ASSERT_MAIN_THREAD();
    const float c = getContentLength();
    const float l = getViewLength();
    const float t = thickness;
    const float track = trackLength;
    float& o = axisOffset();
    // The thumb's share of the track equals the view's share of the content: track 168, view 200
    // and content 800 give a thumb of 42. With no content length, the thumb fills the track.
    thumbLength = c > 0 ? track * l / c : track;
    // On a track shorter than two thicknesses, the thumb is scaled instead: thickness 16 and track
    // 20 give 14 × 20 / 32 + 2 = 10.75. Otherwise it is kept at least one thickness long.
    if (track < 2 * t)
        thumbLength = (t - 2) * track / (2 * t) + 2;
    else if (thumbLength < t)
        thumbLength = t;
    // The thumb's back edge can travel this far: 168 − 42 = 126 in the example.
    freeTrack = track - thumbLength;
    const float range = c - l;
    // A content no longer than the view has nothing to scroll (and no ratio to divide by).
    if (range <= 0) {
        thumbPosition = 0;
        o = 0;
        return;
    }
    // With the example numbers, offset 300 of range 600 gives position 63. A position outside [0,
    // freeTrack] pulls the offset to the matching end, so a shrunk content also clamps the owner's
    // offset.
    thumbPosition = o * freeTrack / range;
    if (thumbPosition > freeTrack) {
        thumbPosition = freeTrack;
        o = range;
    }
    if (thumbPosition < 0) {
        thumbPosition = 0;
        o = 0;
    }
}

void Scrollbar::placeThumb() {
    BW_ASSERT_MAIN_THREAD();
    // The thumb begins right after the back button, thumbPosition further along the axis, and
    // spans the thickness across it.
    if (vertical)
        thumbRect = kit::Rect{0, 0, thickness, thumbLength}.offset(
            {backButtonRect.x1, backButtonRect.y2 + thumbPosition});
    else
        thumbRect = kit::Rect{0, 0, thumbLength, thickness}.offset(
            {backButtonRect.x2 + thumbPosition, backButtonRect.y1});
}

void Scrollbar::update() {
    BW_ASSERT_MAIN_THREAD();
    // Only animated scrolls step here; drags and setOffset have already written the offset.
    if (!shown || !animating) return;
    const float range = scrollRange();
    float& o = axisOffset();
    // The range may have shrunk since the target was set, so the target and any offset beyond it
    // are pulled back into [0, range].
    if (target > range) {
        target = range;
        if (range < o) o = range;
    }
    if (target < 0) {
        target = 0;
        if (o < 0) o = 0;
    }
    // Each frame covers 40 % of the gap, so going from 0 towards 100 reads 40, 64, 78.4 and so on.
    // The offset snaps to the target once the gap at the start of a frame is under 1 point.
    const float d = target - o;
    o += d * 0.4f;
    if (std::fabs(d) < 1) {
        o = target;
        animating = false;
        // A held arrow button goes on by one step each time the previous step has arrived.
        if (backHeld) scrollBack(step);
        if (forwardHeld) scrollForward(step);
    }
    // The thumb follows the animated offset with the same linear map as sizeThumb.
    thumbPosition = range > 0 ? o * freeTrack / range : 0;
    placeThumb();
}

void Scrollbar::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!shown && !alwaysShown) return;
    Draw::fillRect(barRect, kit::ColorA(trackColor, 1));
    // Buttons are drawn unless quietWhenIdle is set; with it, they appear only while the bar is
    // both needed and always shown.
    if (!quietWhenIdle || (shown && alwaysShown)) {
        const auto shrunk = [](const kit::Rect& r) {
            // The 2-point inset on every side leaves track visible around each button.
            return kit::Rect{r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2};
        };
        Draw::fillRect(shrunk(backButtonRect), kit::ColorA(backColor, 1));
        Draw::fillRect(shrunk(forwardButtonRect), kit::ColorA(forwardColor, 1));
    }
    if (shown) {
        kit::Rect r = thumbRect;
        // The thumb is inset only across the axis, so along it the thumb still meets the buttons.
        if (vertical) {
            r.x1 += 2;
            r.x2 -= 2;
        } else {
            r.y1 += 2;
            r.y2 -= 2;
        }
        Draw::fillRect(r, kit::ColorA(thumbColor, 1));
    }
}

void Scrollbar::takeHoverColors(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    // Each part takes the hover colour on its own when under the pointer, otherwise normal, which
    // also ends a pressed look.
    backColor = backButtonRect.contains(p) ? hoverColor : normalColor;
    forwardColor = forwardButtonRect.contains(p) ? hoverColor : normalColor;
    thumbColor = thumbRect.contains(p) ? hoverColor : normalColor;
}

void Scrollbar::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !shown) return;
    takeHoverColors(utils::getMousePos(event));
}

void Scrollbar::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !shown) return;
    const kit::vec2 p = utils::getMousePos(event);
    // Over a splitter the press belongs to the splitter.
    if (!barRect.contains(p) || resizeCursorShown()) return;
    // An arrow button scrolls one step at once and is marked held; update keeps stepping until
    // mouseUp clears the flag.
    if (backButtonRect.contains(p)) {
        backColor = pressedColor;
        scrollBack(step);
        backHeld = true;
    } else if (forwardButtonRect.contains(p)) {
        forwardColor = pressedColor;
        scrollForward(step);
        forwardHeld = true;
    } else if (thumbRect.contains(p)) {
        thumbColor = pressedColor;
        // Drags measure from this point, and mouseDrag advances it on each event, so every move is
        // incremental.
        lastPointer = p;
        dragging = true;
    } else {
        // The thumb's centre jumps under the pointer.
        const float backEdge = vertical ? backButtonRect.y2 : backButtonRect.x2;
        // Both points are measured from the back button's far edge. A pointer 100 past it, with
        // the thumb at 40 and 42 long, moves the thumb by 100 − 61 = 39.
        moveThumb((axisOf(p) - backEdge) - (thumbLength * 0.5f + thumbPosition));
    }
}

void Scrollbar::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A handled event or a resize cursor skips this move without ending the drag.
    if (event.handled() || !shown || !dragging || resizeCursorShown()) return;
    const kit::vec2 p = utils::getMousePos(event);
    moveThumb(axisOf(p) - axisOf(lastPointer));
    lastPointer = p;
}

void Scrollbar::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Drag and held buttons are cleared even for handled events or a hidden bar, so no press
    // outlives its release.
    dragging = false;
    if (shown) takeHoverColors(utils::getMousePos(event));
    backHeld = forwardHeld = false;
}

void Scrollbar::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !shown) return;
    const kit::vec2 p = utils::getMousePos(event);
    // Shift decides which flag applies, and Alt or Ctrl rules out the view but not the bar itself.
    const bool modifiersAccepted =
        ((wheelPlain && !event.shift()) || (wheelShift && event.shift())) && !event.alt() && !event.ctrl();
    const bool overView = viewRect && viewRect->contains(p);
    if (barRect.contains(p) || (overView && modifiersAccepted)) {
        animating = true;
        // A positive wheel value moves back. Each notch counts from the current offset, not from
        // an earlier target: offset 250 with wheel 1 gives target 150.
        target = clampTarget(getOffset() - wheelFactor * event.wheel());
    }
}

void Scrollbar::scrollTo(float value) {
    BW_ASSERT_MAIN_THREAD();
    animating = true;
    target = clampTarget(value);
}

void Scrollbar::scrollBack(float distance) {
    BW_ASSERT_MAIN_THREAD();
    animating = true;
    // The step starts from wherever an ongoing animation has got to.
    target = clampTarget(getOffset() - distance);
}

void Scrollbar::scrollForward(float distance) {
    BW_ASSERT_MAIN_THREAD();
    animating = true;
    target = clampTarget(getOffset() + distance);
}

void Scrollbar::setOffset(float value) {
    BW_ASSERT_MAIN_THREAD();
    const float range = scrollRange();
    float& o = axisOffset();
    // A content shorter than the view gives a negative range; the offset still stays at 0 then.
    o = std::max(0.0f, std::min(std::max(0.0f, value), range));
    thumbPosition = range > 0 ? o * freeTrack / range : 0;
    placeThumb();
    // Clearing animating stops update from pulling the offset towards an older target.
    animating = false;
}

void Scrollbar::moveThumb(float distance) {
    BW_ASSERT_MAIN_THREAD();
    // A negative free track clamps the position to 0.
    const float position = std::clamp(thumbPosition + distance, 0.0f, std::max(0.0f, freeTrack));
    // Pushing the thumb against an end changes nothing, so the offset is left as it is.
    if (position == thumbPosition) return;
    thumbPosition = position;
    placeThumb();
    // The inverse of the thumb map: position 63 of free track 126 with range 600 gives offset 300.
    axisOffset() = freeTrack > 0 ? scrollRange() * position / freeTrack : 0;
}

}  // namespace bw
