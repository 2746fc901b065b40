/*
 * Places a new element across one or more tracks. startPlacement takes a template and its starting
 * tracks. Pointer moves then stretch the template between its anchor time and the mouse time and
 * widen the run of receiving tracks, and each change clones the template once per target track.
 * The first press or release inserts those copies into their tracks, and cancel discards them.
 * With Shift held, picture copies are set up to share one picture across the tracks.
 */
#include "timeline/ElementPlacement.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/ImgElement.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>

namespace bw {

ElementPlacement::ElementPlacement(std::shared_ptr<TrackList> list)
    : EditingElementsManager(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

void ElementPlacement::registerWithTrackList() {
    BW_ASSERT_MAIN_THREAD();
    EditingElementsManager::registerWithTrackList();
    if (!trackList) return;
    // The template's picture is in the store but on no track yet; without this the store would
    // drop it whenever the rows change during the placement.
    std::weak_ptr<EditingElementsManager> weak = shared_from_this();
    // Takes the id set by value and returns it with the template's picture added. The weak pointer
    // keeps the list from holding the tool alive, and nothing is added once the tool is inactive
    // or when the id is negative.
    trackList->addImageIdsProvider([weak](std::set<int32_t> ids) {
        const auto self = std::static_pointer_cast<ElementPlacement>(weak.lock());
        if (self && self->isActive() && self->templateElement) {
            const int32_t id = self->templateElement->getImageId();
            if (id >= 0) ids.insert(id);
        }
        return ids;
    });
}

void ElementPlacement::startPlacement(std::shared_ptr<AbstractElement> element,
                                      TrackList::TrackVector tracks) {
    BW_ASSERT_MAIN_THREAD();
    if (!element || tracks.empty() || !trackList) return;
    // The anchor is the fixed end of the span the pointer stretches; the starting tracks stay
    // targets whatever the pointer does.
    anchor = element->startTime;
    initialTracks = std::move(tracks);
    targetTracks = initialTracks;
    templateElement = std::move(element);
    rebuildCopies();
    trackList->deselectAllElements();
    trackList->selectElement(templateElement);
    // The receiving prop is the current track meanwhile, so that the option panels size the
    // template (a new picture on a hoop takes the hoop's defaults) for the prop it lands on.
    const auto& first = initialTracks.front();
    for (const auto& g : trackList->getGroups()) {
        const auto& groupTracks = g->getTracks();
        if (std::find(groupTracks.begin(), groupTracks.end(), first) == groupTracks.end()) continue;
        TrackList::markCurrent(*g);
        first->setCurrent();
        break;
    }
    setActive(true);
    trackList->markDirty();
}

void ElementPlacement::rebuildCopies() {
    BW_ASSERT_MAIN_THREAD();
    copies.clear();
    if (!templateElement) return;
    // One clone per target track in the same order, so copy i belongs to targetTracks[i] when it
    // is drawn and dropped.
    for (size_t i = 0; i < targetTracks.size(); ++i) {
        auto copy = templateElement->clone();
        if (shiftHeld && copy->isType(ElementType::Image)) spreadImage(*copy, i);
        copies.push_back(std::move(copy));
    }
}

void ElementPlacement::spreadImage(AbstractElement& element, size_t index) const {
    BW_ASSERT_MAIN_THREAD();
    auto* image = dynamic_cast<ImgElement*>(&element);
    if (!image) return;
    const auto length = [](const TrackList::TrackPtr& t) {
        const DeviceType& d = t->getDeviceType();
        return static_cast<double>(d.resolution) / static_cast<double>(d.ledDensity);
    };
    double before = 0;
    double after = 0;
    for (size_t i = 0; i < targetTracks.size(); ++i) {
        if (i < index) before += length(targetTracks[i]);
        if (i > index) after += length(targetTracks[i]);
    }
    const double own = length(targetTracks[index]);
    const DeviceType& d = targetTracks[index]->getDeviceType();
    // A track of zero length keeps its adjustments but still gets one repeat and locked sizing.
    if (own > 0) {
        ImgAdjustments a = image->getAdjustments();
        // Offsets are in units of this track's own length (resolution divided by LED density).
        // With three targets of length 2, 1 and 3, the middle one gets top -2 and bottom -3.
        a.adjOffsetTop = static_cast<float>(-(before / own));
        a.adjOffsetBottom = static_cast<float>(-(after / own));
        image->setAdjustments(a);  // marks the picture for rendering again
    }
    image->setRepeats(1, d);
    image->setLockSizing(true, d);
}

void ElementPlacement::followShift(bool shift) {
    BW_ASSERT_MAIN_THREAD();
    if (shift == shiftHeld) return;
    shiftHeld = shift;
    rebuildCopies();
    trackList->markDirty();
}

void ElementPlacement::followPointer(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive() || !templateElement) return;
    // Pointer events pick up Shift only while the template has no length yet; key events follow it
    // at any time.
    if (templateElement->startTime == templateElement->endTime) followShift(event.shift());
    retargetTracks(utils::getMousePos(event));
    // Either order works: with the anchor at 1000 ms, the mouse at 600 gives 600 to 1000 and the
    // mouse at 1400 gives 1000 to 1400.
    templateElement->startTime = std::min(globMouseTime, anchor);
    templateElement->endTime = std::max(anchor, globMouseTime);
    // Cloned after the times changed, so the copies (drawn and dropped) are what the panels show.
    rebuildCopies();
    trackList->markDirty();
    event.setHandled(true);
}

void ElementPlacement::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    followPointer(event);
}

void ElementPlacement::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    followPointer(event);
}

void ElementPlacement::retargetTracks(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList->isOverTrack(point)) return;
    const TrackList::TrackVector tracks = trackList->getTracks();
    int64_t low = -1;
    int64_t high = -1;
    const auto take = [&low, &high](int64_t i) {
        low = low < 0 ? i : std::min(low, i);
        high = std::max(high, i);
    };
    // The targets become the contiguous run of listed tracks from the lowest to the highest index
    // among the starting tracks and the track under the point. With starting tracks 2 and 3 and
    // the pointer over track 5, the targets are tracks 2 to 5, including 4.
    for (size_t i = 0; i < tracks.size(); ++i) {
        const bool initial =
            std::find(initialTracks.begin(), initialTracks.end(), tracks[i]) != initialTracks.end();
        if (tracks[i]->contains(point) || initial) take(static_cast<int64_t>(i));
    }
    // No starting track is listed and none contains the point, so the previous targets stay.
    if (low < 0) return;
    targetTracks.assign(tracks.begin() + low, tracks.begin() + high + 1);
}

void ElementPlacement::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Whichever of press and release comes first while active drops the copies; finish then ends
    // the placement, so the other event is ignored.
    finish(event);
}

void ElementPlacement::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    finish(event);
}

void ElementPlacement::finish(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    drop();
    shiftHeld = false;
    event.setHandled(true);
    setActive(false);
}

void ElementPlacement::drop() {
    BW_ASSERT_MAIN_THREAD();
    trackList->deselectGroups();
    bool inserted = false;
    // Copies and targets are paired by index, up to the shorter of the two lists.
    for (size_t i = 0; i < targetTracks.size() && i < copies.size(); ++i) {
        const auto& copy = copies[i];
        // The insertion rule drops a copy without length.
        if (copy->startTime != copy->endTime) inserted = true;
        targetTracks[i]->insertElement(copy);
        trackList->updateActiveElement();
        selectedKindListeners.raise(templateElement->type);
    }
    // The template's picture leaves the store when no copy kept it (the ids provider stops
    // counting it once the tool is inactive, so the placement must end first).
    setActive(false);
    trackList->removeUnusedImages();
    snapTimesListeners.raise({});
    pushAction(ACTION_CLEAR_PREVIEW);
    // The show is marked changed only when some copy had length.
    if (inserted) trackList->setModified(true);
    trackList->markDirty();
}

bool ElementPlacement::cancel() {
    BW_ASSERT_MAIN_THREAD();
    if (isActive()) {
        setActive(false);
        // A picture the library added for this placement is used by nothing now.
        trackList->removeUnusedImages();
        trackList->markDirty();
    }
    // Returns false whether or not a placement was running.
    return false;
}

void ElementPlacement::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    TrackEventManager::keyDown(event);
    if (event.handled() || !isActive()) return;
    // Unlike pointer moves, key changes rebuild the copies for Shift even after the template has
    // gained length.
    followShift(event.shift());
}

void ElementPlacement::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isActive()) return;
    followShift(event.shift());
}

void ElementPlacement::drawEditedElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    for (size_t i = 0; i < targetTracks.size() && i < copies.size(); ++i) {
        const auto& t = targetTracks[i];
        copies[i]->draw(t->getRect(), t->getOriginX(), t->getDeviceType(), COPY_ALPHA);
    }
}

std::vector<std::shared_ptr<AbstractElement>> ElementPlacement::getEditedElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive() || !templateElement) return {};
    // Only the template is exposed for editing; the copies are clones of it, rebuilt on each
    // pointer move and Shift change.
    return {templateElement};
}

}  // namespace bw
