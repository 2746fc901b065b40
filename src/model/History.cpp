/*
 * Implements the snapshot ring. Each slot is a full HistoryEntry: takeSnapshot builds it from the
 * track list, and restoreSnapshot rebuilds the track list from it. index points at the step shown.
 * push advances index and overwrites that slot, while undo and redo in update move it back or
 * forward around the ring, with undoCount and redoCount limiting how far. setup must come before
 * any snapshot, because takeSnapshot and restoreSnapshot return at once without a track list.
 */
#include "model/History.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"

namespace bw {

History::History() : selfToken(std::make_shared<History*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    pending = false;
    clear();
    std::weak_ptr<History*> token = selfToken;
    // The lists hold only a weak reference to the token. Locking yields null once the token has
    // died, and *self is null once the destructor has cleared it, so a callback then does nothing.
    historyDropListeners.add([token] {
        const auto self = token.lock();
        if (self && *self) (*self)->discardLastStep();
    });
    editCommittedListeners.add([token] {
        const auto self = token.lock();
        if (self && *self) (*self)->pushNow();
    });
}

History::~History() {
    BW_ASSERT_MAIN_THREAD();
    *selfToken = nullptr;
}

void History::setup(std::shared_ptr<TrackList> list) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("history setup ");
    trackList = std::move(list);
    // ++lastContent gives the setup state a content number not used before in this run.
    takeSnapshot(++lastContent);
}

void History::clear() {
    BW_ASSERT_MAIN_THREAD();
    capacity = CAPACITY;
    // Every slot is reset to an empty entry with content 0. lastContent is not reset, so content
    // numbers stay unique across clears.
    ring.assign(static_cast<size_t>(capacity), HistoryEntry());
    index = 0;
    undoCount = 0;
    redoCount = 0;
    autosaveStepCount = 0;
    stepCount = 0;
    undoRequested = false;
    redoRequested = false;
}

void History::reset() {
    BW_ASSERT_MAIN_THREAD();
    clear();
    takeSnapshot(++lastContent);
}

void History::update() {
    BW_ASSERT_MAIN_THREAD();
    // The change check runs only when takeAction returns true, and not at all when a step is
    // already pending. pending is never cleared here, so a change seen in an earlier frame waits
    // until push records it.
    if (takeAction(ACTION_RECORD_HISTORY) && trackList) pending = pending || trackList->checkModified();
    push();
    // push runs first, so an edit from this frame becomes a step before an undo moves back. Undo
    // steps index back one slot, wrapping 0 to 199, and redoCount is capped like undoCount.
    if (undoRequested) {
        if (undoCount > 0) {
            undoCount -= 1;
            if (redoCount < capacity - 1) redoCount += 1;
            index = index == 0 ? capacity - 1 : index - 1;
            restoreSnapshot();
        }
        undoRequested = false;
    }
    // Redo comes after undo, so asking for both in one frame restores twice and ends on the slot
    // it started from.
    if (redoRequested) {
        if (redoCount > 0) {
            redoCount -= 1;
            if (undoCount < capacity - 1) undoCount += 1;
            index = (index + 1) % capacity;
            restoreSnapshot();
        }
        redoRequested = false;
    }
}

void History::push() {
    BW_ASSERT_MAIN_THREAD();
    if (!pending || !trackList) return;
    const bool significant = trackList->wasSignificantChange();
    // The previous slot's content is read before index moves. A minor step, or the first
    // significant step after a clear (stepCount 0), keeps that content; any other significant step
    // gets a new number.
    const uint64_t previous = ring[static_cast<size_t>(index)].content;
    // Once 199 undos are stored, the cap holds undoCount there while the advancing index
    // overwrites the oldest slot. Redo is emptied because the new slot replaces the way forward.
    if (undoCount < capacity - 1) undoCount += 1;
    redoCount = 0;
    index = (index + 1) % capacity;
    takeSnapshot(significant && stepCount != 0 ? ++lastContent : previous);
    if (significant) {
        autosaveStepCount += 1;
        stepCount += 1;
    }
    pending = false;
}

void History::pushNow() {
    BW_ASSERT_MAIN_THREAD();
    // Forcing pending skips the change check, but push still returns without a track list.
    pending = true;
    push();
}

void History::recordChanges() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || !trackList->heldElements().empty()) return;
    // The change check runs only when nothing is pending yet, and push runs in either case.
    if (!pending && trackList->checkModified()) pending = true;
    push();
}

void History::discardLastStep() {
    BW_ASSERT_MAIN_THREAD();
    // Only index moves back; the model is not restored and stays as it is now. Setting redoCount
    // to 0 makes the abandoned slot unreachable by redo.
    if (undoCount > 0) {
        undoCount -= 1;
        index = index == 0 ? capacity - 1 : index - 1;
    }
    redoCount = 0;
}

void History::recordSetUp(std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>> copies) {
    BW_ASSERT_MAIN_THREAD();
    clear();
    // takeSnapshot moves each list whose length matches into the slot. The map is cleared right
    // after, so no later snapshot finds moved-from lists in it.
    offeredCopies = std::move(copies);
    takeSnapshot(++lastContent);
    offeredCopies.clear();
    // A stepCount of 1 makes the next significant push take a new content number instead of
    // inheriting this one.
    stepCount = 1;
    pending = false;
    // The set-up's own changes (rows added or emptied) are no edit for the next change check to report.
    if (trackList) trackList->checkModified();
}

uint64_t History::currentContent() const {
    BW_ASSERT_MAIN_THREAD();
    return ring[static_cast<size_t>(index)].content;
}

void History::takeSnapshot(uint64_t content) {
    BW_ASSERT_MAIN_THREAD();
    // Without a track list no snapshot is taken, and the slot keeps whatever it held.
    if (!trackList) return;
    HistoryEntry entry;
    entry.content = content;
    entry.showStart = globShowStart;
    entry.showEnd = globShowEnd;
    entry.playhead = globPlayhead;
    entry.images = trackList->getImageStore().getEntries();
    entry.markers = globMarkers;
    for (const auto& g : trackList->getGroups(true)) {
        HistoryGroupState group;
        group.name = g->getName();
        group.deviceType = g->getDeviceType();
        group.sharedHeight = g->isSharedHeight();
        group.current = g->isCurrent();
        group.selected = g->isSelected();
        for (const auto& t : g->getTracks()) {
            const auto offered = offeredCopies.find(t.get());
            // Matching length is the only check made on offered copies. The list is moved out,
            // which leaves an emptied vector in the map.
            if (offered != offeredCopies.end() && offered->second.size() == t->getElements().size())
                group.tracks.push_back({t->isCurrent(), std::move(offered->second)});
            else
                group.tracks.push_back({t->isCurrent(), t->cloneElements()});
        }
        entry.groups.push_back(std::move(group));
    }
    for (const TrackFilter& v : trackList->getViews()) {
        // Positions computed here, so a view whose indices were not rebuilt yet is kept whole.
        TrackFilter view = v;
        // rebuildIndices runs on a copy, so the live view is left unchanged.
        view.rebuildIndices(trackList->getGroups(true));
        entry.views.push_back({view.name, view.groupIndices});
    }
    entry.activeView = trackList->getActiveViewIndex();
    // Overwrites whatever the slot held, including an older step once the ring has wrapped.
    ring[static_cast<size_t>(index)] = std::move(entry);
}

void History::restoreSnapshot() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    const HistoryEntry& entry = ring[static_cast<size_t>(index)];

    TrackList& list = *trackList;
    // Kept so that pictures still used outside the rows (a copied element, say) survive the swap.
    const std::vector<ImageStoreEntry> previousImages = list.getImageStore().getEntries();
    // The rows are rebuilt empty first, with addTrack called once per recorded track after each
    // addGroup, so that track positions line up before elements are set.
    list.clearGroups();
    for (const HistoryGroupState& state : entry.groups) {
        const auto group = list.addGroup();
        group->setDeviceType(state.deviceType);
        group->setName(state.name);
        group->setSharedHeight(state.sharedHeight);
        for (size_t t = 0; t < state.tracks.size(); ++t) list.addTrack();
    }
    TrackFilter* active = nullptr;
    int32_t position = 0;
    // Taken after every row exists, so recorded view indices map onto the rebuilt rows;
    // out-of-range indices are skipped.
    const auto& allGroups = list.getGroups(true);
    for (const HistoryViewState& state : entry.views) {
        TrackFilter& view = list.addView(TrackFilter(state.name));
        for (int32_t i : state.groupIndices) {
            if (i < 0 || static_cast<size_t>(i) >= allGroups.size()) continue;
            view.groups.push_back(allGroups[static_cast<size_t>(i)]);
            view.groupIndices.push_back(i);
        }
        // position counts views in their recorded order. An activeView of -1 matches none, which
        // leaves active null and no view activated.
        if (position == entry.activeView) active = &view;
        ++position;
    }
    if (active) list.setActiveView(active);
    // Elements and flags after the view: activating a view deselects the rows it lists with their
    // elements, and the restored state must be the recorded one.
    for (size_t i = 0; i < entry.groups.size() && i < allGroups.size(); ++i) {
        const HistoryGroupState& state = entry.groups[i];
        TrackGroup& group = *allGroups[i];
        group.setSelected(state.selected);
        if (state.current) TrackList::markCurrent(group);
        // Bounded by both sizes, so a mismatch skips the extra tracks instead of indexing past the
        // end.
        for (size_t t = 0; t < state.tracks.size() && t < group.getTracks().size(); ++t) {
            const auto& track = group.getTracks()[t];
            // The entry is const here, so the slot keeps its elements for a later undo or redo.
            track->setElementCopies(state.tracks[t].elements);
            if (state.tracks[t].current) track->setCurrent();
        }
    }

    globShowStart = entry.showStart;
    globShowEnd = entry.showEnd;
    globPlayhead = entry.playhead;
    // The store's entries are replaced wholesale, and restoreMissingImages then receives the
    // entries from before the restore.
    list.getImageStore().getEntries() = entry.images;
    list.restoreMissingImages(previousImages);
    globMarkers = entry.markers;

    list.notifyChanged();
    list.layout();
    // Run after the rebuild, so the next change check in update does not report the restore itself
    // as an edit.
    list.checkModified();
    tracksChangedListeners.raise();
    // Runs last, after the listeners, so the callback sees the finished model.
    if (afterRestore) afterRestore();
}

}  // namespace bw
