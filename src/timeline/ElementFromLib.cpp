/*
 * Carries a library pick onto the tracks. onThumbnailPicked stores the pick and activates the
 * tool. Each drag recomputes the target tracks and the time under the pointer, and the release
 * calls drop. drop asks the program-wide maker for the element and passes it to the placement
 * tool. The maker is a function-local static set through setElementMaker and shared by every
 * instance.
 */
#include "timeline/ElementFromLib.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "timeline/ElementPlacement.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Geometry.h"

namespace bw {

namespace {

ElementFromLib::ElementMaker& elementMaker() {
    static ElementFromLib::ElementMaker maker;
    return maker;
}

}  // namespace

void ElementFromLib::setElementMaker(ElementMaker maker) {
    BW_ASSERT_MAIN_THREAD();
    elementMaker() = std::move(maker);
}

ElementFromLib::ElementFromLib(std::shared_ptr<TrackList> list,
                               std::shared_ptr<ElementPlacement> placementTool)
    : TrackEventManager(std::move(list)), placement(std::move(placementTool)) {
    BW_ASSERT_MAIN_THREAD();
}

void ElementFromLib::registerListeners() {
    BW_ASSERT_MAIN_THREAD();
    std::weak_ptr<ElementFromLib> weak = shared_from_this();
    libraryPickListeners.add([weak](const LibraryPick& picked) {
        if (auto self = weak.lock()) self->onThumbnailPicked(picked);
    });
    // The pick listener is registered even without a track list; only the two filters need one.
    if (!trackList) return;
    trackList->addDurationFilter([weak](int32_t duration) {
        const auto self = weak.lock();
        return self && self->isActive() ? 0 : duration;
    });
    trackList->addSelectionStartFilter([weak](int32_t start) {
        const auto self = weak.lock();
        if (!self || !self->isActive()) return start;
        // lastDropTime starts at -1, and any value below 1 reports 0. Before the first drag over
        // the tracks, the selection start therefore reads 0.
        return self->lastDropTime < 1 ? 0 : self->lastDropTime;
    });
}

void ElementFromLib::onThumbnailPicked(const LibraryPick& picked) {
    BW_ASSERT_MAIN_THREAD();
    // A tile id of 0 means there is no pick, so the tool stays inactive.
    if (picked.tileId == 0) return;
    pick = picked;
    setActive(true);
}

void ElementFromLib::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isActive()) return;
    findTargetTracks(utils::getMousePos(event));
    // Recorded on every drag step, so the filters report the time under the pointer even where
    // there is no target track.
    lastDropTime = globMouseTime;
    event.setHandled(true);
}

void ElementFromLib::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    drop();
    setActive(false);
    event.setHandled(true);
}

void ElementFromLib::findTargetTracks(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    targetTracks.clear();
    if (!trackList) return;
    const kit::Rect* viewport = trackList->getViewport();
    if (!viewport || !viewport->contains(point)) return;
    for (const auto& g : trackList->getGroups()) {
        kit::Rect row = g->getBounds();
        row.y1 += EDGE_MARGIN;
        row.y2 -= EDGE_MARGIN;
        // Rows lose EDGE_MARGIN at top and bottom, and tracks grow by it. With tracks at y 0–20
        // and 20–40 in one row spanning 0–40, a point at y 19 lies in both track zones and targets
        // both. A point at y 1 falls outside the shrunken row (3–37) and targets none.
        if (!row.contains(point)) continue;
        for (const auto& t : g->getTracks()) {
            kit::Rect zone = t->getRect();
            zone.y1 -= EDGE_MARGIN;
            zone.y2 += EDGE_MARGIN;
            if (zone.contains(point)) targetTracks.push_back(t);
        }
    }
}

void ElementFromLib::drop() {
    BW_ASSERT_MAIN_THREAD();
    const ElementMaker& maker = elementMaker();
    // If any condition fails nothing is made. The targets and the pick are still cleared below, so
    // a stale pick cannot drop on a later release.
    if (!targetTracks.empty() && pick.tileId != 0 && maker && trackList && placement) {
        newElement = maker(pick, trackList->getImageStore());
        // An image whose file can no longer be read makes nothing (the maker logged why).
        if (newElement) {
            // The element starts with zero length at the release time; the placement tool then
            // stretches it out.
            newElement->startTime = globMouseTime;
            newElement->endTime = globMouseTime;
            lastDropTime = globMouseTime;
            placement->startPlacement(newElement, targetTracks);
        }
    }
    targetTracks.clear();
    pick = {};
}

bool ElementFromLib::getTargetOutline(kit::Rect& outline) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr;
    if (targetTracks.empty() || !viewport) return false;
    // The union is seeded with the first clipped rectangle rather than a default one, so it never
    // grows toward the origin.
    outline = utils::intersect(targetTracks.front()->getRect(), *viewport);
    for (const auto& t : targetTracks)
        outline = utils::unite(outline, utils::intersect(t->getRect(), *viewport));
    return true;
}

void ElementFromLib::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    kit::Rect outline;
    if (getTargetOutline(outline)) Draw::strokeRect(outline, OUTLINE_COLOR, 1);
}

}  // namespace bw
