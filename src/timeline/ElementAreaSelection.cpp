/*
 * Runs the rubber-band selection. mouseDown decides whether to start, and begin records the state
 * at the press. Each drag, and each Shift or Ctrl change, rebuilds the whole selection from
 * scratch through apply. mouseUp then settles the active element and the groups. The band's fixed
 * point is kept relative to the content origin and its moving corner in window pixels, and getBand
 * recombines them on every call.
 */
#include "timeline/ElementAreaSelection.h"

#include "core/EventLists.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Geometry.h"

namespace bw {

ElementAreaSelection::ElementAreaSelection(std::shared_ptr<TrackList> list)
    : TrackEventManager(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

kit::vec2 ElementAreaSelection::contentOrigin() const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect* content = trackList ? trackList->getArea() : nullptr;
    // Without a track list or an area the origin is (0, 0), so the anchor is then plain window
    // pixels.
    return content ? content->upperLeft() : kit::vec2(0, 0);
}

void ElementAreaSelection::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !event.isLeft() || !trackList) return;
    const kit::vec2 p(event.pos());
    const kit::Rect* viewport = trackList->getViewport();
    const bool onEmptyPlace = viewport && viewport->contains(p) && !trackList->isOverElement(p);
    // The press is not marked handled, so the handlers after this tool still receive it.
    if (!event.alt() && !onEmptyPlace) return;
    begin(event);
    setActive(true);
}

void ElementAreaSelection::begin(const kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    initialSelection = trackList->getSelectedElements();
    adding = event.shift();
    toggling = event.ctrl();
    if (!adding && !toggling) trackList->deselectAllElements();
    const kit::vec2 p(event.pos());
    // Stored relative to the content, so a scroll between the press and the drag moves the band's
    // start with the elements.
    anchor = p - contentOrigin();
    corner = p;
    applied = false;
    // Announces ElementType::Empty to the kind listeners as the band starts.
    selectedKindListeners.raise(ElementType::Empty);
}

kit::Rect ElementAreaSelection::getBand() const {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 start = anchor + contentOrigin();
    return {utils::minCorner(start, corner), utils::maxCorner(start, corner)};
}

void ElementAreaSelection::apply() {
    BW_ASSERT_MAIN_THREAD();
    applied = true;
    // Each apply first clears everything. Shrinking the band therefore deselects what it no longer
    // covers, and the press's selection is laid back on top below.
    trackList->deselectAllElements();
    const kit::Rect band = getBand();
    trackList->selectElementsInRect(band.upperLeft(), {band.x2, band.y2});
    for (const auto& e : initialSelection) {
        if (adding) {
            e->selected = true;
        } else if (toggling) {
            // Toggling runs after the band's own selection. With {A, B} selected at the press and
            // a band over B and C, Ctrl gives A on (restored), B off (flipped) and C on, which
            // leaves {A, C}.
            e->selected = !e->selected;
        }
    }
    trackList->markDirty();
}

void ElementAreaSelection::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isActive()) return;
    corner = utils::getMousePos(event);
    apply();
    event.setHandled(true);
}

void ElementAreaSelection::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    // Toggling against no band changes nothing.
    if (!applied && toggling && !adding) {
        trackList->deselectAllElements();
        for (const auto& e : initialSelection) e->selected = true;
    }
    if (trackList->hasSelectedElements()) {
        trackList->updateActiveElement();
        trackList->selectGroupsOfSelection();
        // Active element, groups and modified state are only updated when the band or the restore
        // left at least one element selected.
        trackList->setModified(false);
    }
    setActive(false);
    event.setHandled(true);
}

void ElementAreaSelection::followKeys(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    const bool shift = event.shift();
    const bool ctrl = event.ctrl();
    const bool changed = shift != adding || ctrl != toggling;
    adding = shift;
    toggling = ctrl;
    // A key change reapplies even before any drag. This also sets applied, so the restore in
    // mouseUp is then skipped.
    if (changed) apply();
    event.setHandled(true);
}

void ElementAreaSelection::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    followKeys(event);
}

void ElementAreaSelection::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    followKeys(event);
}

void ElementAreaSelection::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    // The band's anchor stays with the content, which may have scrolled far out of view; only the
    // part over the visible rows is drawn, not over the ruler, the music row or other windows.
    kit::Rect band = getBand();
    if (const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr) {
        band = utils::intersect(band, *viewport);
        // An empty intersection comes back with crossed corners; in that case nothing is drawn.
        if (band.x1 > band.x2 || band.y1 > band.y2) return;
    }
    Draw::fillRect(band, kit::ColorA(BAND_COLOR.r, BAND_COLOR.g, BAND_COLOR.b, BAND_FILL_ALPHA));
    Draw::strokeRect(band, kit::ColorA(BAND_COLOR.r, BAND_COLOR.g, BAND_COLOR.b, 1), 1);
}

}  // namespace bw
