/*
 * Tracks the pointer over element corners and, on a left press, builds a new element from the
 * colours that meet there and hands it to placement. mouseMove runs findCorner, which walks the
 * tracks under the pointer and asks hotCorner about each element in turn. On the first hit,
 * setCorner records the corner, its time and its two colours, and the hovered element, track and
 * global pointer are set. mouseDown later uses exactly that recorded state with
 * createCornerElement. Key events only refresh the pointer, because Shift changes what a press
 * makes.
 */
#include "timeline/ElementModifCorners.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxSolidElement.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "utils/Utils.h"

namespace bw {

namespace {
// Pointer image ids written to globCursorId; -1 elsewhere means the system arrow.
constexpr int POINTER_SOLID = 6;
constexpr int POINTER_GRADIENT = 7;
constexpr int POINTER_FLASH = 8;
// Ratio and period given to every flash made at a corner; its second colour is always black.
constexpr int32_t FLASH_RATIO = 50;
constexpr int32_t FLASH_PERIOD = 100;
// Colour used for the side of a corner that has no touching neighbour.
const kit::Color BLACK{0, 0, 0};

// Kinds whose corners are hot whether Shift is held or not.
bool cornersWhatever(ElementType kind) {
    return kind == ElementType::Solid || kind == ElementType::Dots || kind == ElementType::Pulse;
}
// Kinds whose corners are hot only while Shift is up; with Shift, createCornerElement makes
// nothing for them.
bool cornersWithoutShift(ElementType kind) {
    return kind == ElementType::Gradient || kind == ElementType::Flash;
}
}  // namespace

ElementModifCorners::ElementModifCorners(std::shared_ptr<TrackList> list)
    : TrackEventManager(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

ElementModifCorners::~ElementModifCorners() = default;

void ElementModifCorners::setPlacement(std::shared_ptr<TrackEventManager> tool, StartPlacement start) {
    BW_ASSERT_MAIN_THREAD();
    placement = std::move(tool);
    startPlacement = std::move(start);
}

void ElementModifCorners::setActive(bool value) {
    BW_ASSERT_MAIN_THREAD();
    // Only the step from active to inactive resets the pointer, so an idle tool leaves a pointer
    // set by other tools alone.
    if (!value && active) globCursorId = -1;
    active = value;
}

int ElementModifCorners::pointerFor(ElementType kind, bool shift) {
    BW_ASSERT_MAIN_THREAD();
    // Mirrors createCornerElement case by case, so the pointer announces what a press makes: a
    // gradient for a plain press on a solid, a flash with Shift, a solid otherwise, and the arrow
    // where nothing is made.
    switch (kind) {
        case ElementType::Solid:
            return shift ? POINTER_FLASH : POINTER_GRADIENT;
        case ElementType::Gradient:
        case ElementType::Flash:
            return shift ? -1 : POINTER_SOLID;
        case ElementType::Dots:
        case ElementType::Pulse:
            return shift ? POINTER_FLASH : POINTER_SOLID;
        default:
            return -1;
    }
}

std::shared_ptr<AbstractElement> ElementModifCorners::createCornerElement(ElementType kind, bool shift,
                                                                          int which, const kit::Color& left,
                                                                          const kit::Color& right) {
    BW_ASSERT_MAIN_THREAD();
    // The element's own side of the corner: at the start corner the element lies to the right, at
    // the end corner to the left.
    const kit::Color& own = which == CORNER_START ? right : left;
    const auto flash = [&own] {
        return std::make_shared<KxFlashElement>(own, BLACK, FLASH_RATIO, FLASH_PERIOD);
    };
    switch (kind) {
        case ElementType::Solid:
            if (shift) return flash();
            // The gradient spans the corner: at a start corner it runs from the neighbour's end
            // colour (or black) into the solid's colour, at an end corner from the solid's end
            // colour into the next neighbour's colour.
            return std::make_shared<KxGradientElement>(left, right);
        case ElementType::Gradient:
        case ElementType::Flash:
            if (shift) return {};
            return std::make_shared<KxSolidElement>(own);
        case ElementType::Dots:
        case ElementType::Pulse:
            if (shift) return flash();
            return std::make_shared<KxSolidElement>(own);
        default:
            return {};
    }
}

int ElementModifCorners::hotCorner(const AbstractElement& e, const Track& track, kit::vec2 p,
                                   bool shift) const {
    BW_ASSERT_MAIN_THREAD();
    // Rejects kinds without hot corners, and gradient or flash elements while Shift is held.
    if (!(cornersWhatever(e.type) || (cornersWithoutShift(e.type) && !shift))) return -1;
    // Elements narrower than MIN_WIDTH pixels at the current zoom have no hot corners; the width
    // is turned into milliseconds and compared with the duration.
    if (e.getDuration() < utils::pxToMs(MIN_WIDTH, globZoom)) return -1;
    const kit::Rect r = e.getRect(track.getRect(), track.getOriginX());
    // Both corners are CORNER_SIZE squares on the element's top edge, with inclusive bounds; the
    // start corner is tested first.
    const bool topRow = p.y >= r.y1 && p.y <= r.y1 + CORNER_SIZE;
    if (topRow && p.x >= r.x1 && p.x <= r.x1 + CORNER_SIZE) return CORNER_START;
    if (topRow && p.x >= r.x2 - CORNER_SIZE && p.x <= r.x2) return CORNER_END;
    return -1;
}

void ElementModifCorners::setCorner(int which, const AbstractElement& e, const Track& track) {
    BW_ASSERT_MAIN_THREAD();
    corner = which;
    if (which == CORNER_START) {
        cornerTime = e.startTime;
        rightColor = e.getColor();
        leftColor = BLACK;
        // If several elements end at the corner time, the last one in the track supplies the left
        // colour; with none it stays black.
        for (const auto& other : track.getElements())
            if (other.get() != &e && other->endTime == cornerTime) leftColor = other->getColorEnd();
    } else {
        cornerTime = e.endTime;
        leftColor = e.getColorEnd();
        rightColor = BLACK;
        // The same for the right side: the last element starting at the corner time supplies its
        // start colour.
        for (const auto& other : track.getElements())
            if (other.get() != &e && other->startTime == cornerTime) rightColor = other->getColor();
    }
}

bool ElementModifCorners::findCorner(kit::vec2 p, bool shift) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return false;
    const kit::Rect* viewport = trackList->getViewport();
    // A point over one of the track list's handles is never a corner.
    if (trackList->isOverHandle(p)) return false;
    for (const auto& track : trackList->getTracks()) {
        kit::Rect r = track->getRect();
        // Only the visible part of a track counts, so a partly scrolled-out track cannot catch the
        // pointer outside the viewport.
        if (viewport) r = utils::intersect(r, *viewport);
        if (!(p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2)) continue;
        // In time order, so where an end corner meets the next start corner the earlier one wins.
        for (const auto& e : track->getElements()) {
            const int which = hotCorner(*e, *track, p, shift);
            if (which < 0) continue;
            setCorner(which, *e, *track);
            hoveredElement = e;
            hoveredTrack = track;
            globCursorId = pointerFor(e->type, shift);
            return true;
        }
    }
    return false;
}

void ElementModifCorners::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A move already handled by another tool, or any miss, deactivates this tool.
    if (!event.handled() && findCorner(utils::getMousePos(event), event.shift())) {
        setActive(true);
        event.setHandled();
        return;
    }
    setActive(false);
}

void ElementModifCorners::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !event.isLeft() || !active || !hoveredElement) return;
    // Without placement nothing could carry the new element: the press goes on to the other tools.
    if (!startPlacement) return;
    if (auto made = createCornerElement(hoveredElement->type, event.shift(), corner, leftColor, rightColor)) {
        // The new element has zero duration at the corner's time; placement stretches it from
        // there.
        made->setTimes(cornerTime, cornerTime);
        startPlacement(made, {hoveredTrack});
    }
    // The press is consumed even when nothing is made, for example when Shift went down over a
    // gradient corner after the hover.
    event.setHandled();
}

void ElementModifCorners::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    setActive(false);
    // Consumes the release that ends a corner press.
    event.setHandled();
}

void ElementModifCorners::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    TrackEventManager::keyDown(event);
    // The hover is not re-tested here; only the pointer follows the new Shift state for the
    // element found at the last move.
    if (active && hoveredElement) globCursorId = pointerFor(hoveredElement->type, event.shift());
}

void ElementModifCorners::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (active && hoveredElement) globCursorId = pointerFor(hoveredElement->type, event.shift());
}

bool ElementModifCorners::cancel() {
    BW_ASSERT_MAIN_THREAD();
    // Cancels only while this tool is active and the placement tool runs; otherwise it returns
    // false and changes nothing.
    if (!active || !placement || !placement->isActive()) return false;
    setActive(false);
    placement->cancel();
    return true;
}

}  // namespace bw
