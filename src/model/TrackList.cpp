/*
 * Keeps the timeline's rows (TrackGroup) in display order and answers every question about them:
 * which rows and tracks exist, which is under a point, which are current or selected, how tall the
 * content is and where each row sits. When a view (TrackFilter) is active, most queries see only
 * that view's rows, while groups_ keeps the full list. Change detection works by comparing against
 * snapshots taken by recordCaches, which checkModified then refreshes; it feeds the undo history
 * and empties the data caches. setup must run before layout or drawing, since without area and
 * viewport both do nothing. Each frame, update handles queued actions and steps the row
 * animations, and takeRedraw and draw follow.
 */
#include "model/TrackList.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "model/ModelPainter.h"
#include "utils/Geometry.h"

namespace bw {

namespace {

// Grey levels: the background, then the stripes chosen by flat track index (even tracks darker).
// The dimming reuses the stripe grey at DIMMING_ALPHA so it can be drawn over the elements.
constexpr float BACKGROUND_GREY = 0.06f;
constexpr float EVEN_STRIPE_GREY = 0.11f;
constexpr float ODD_STRIPE_GREY = 0.14f;
constexpr float DIMMING_ALPHA = 0.8f;

// Rectangles that touch count as meeting, as every containment test here includes the edges.
bool meets(const kit::Rect& a, const kit::Rect& b) {
    // An inverted intersection on either axis means no overlap. A shared edge gives zero width and
    // still meets: for example, a track spanning y 0..80 and a viewport spanning y 80..400 give y1
    // = y2 = 80.
    const kit::Rect i = utils::intersect(a, b);
    return i.x1 <= i.x2 && i.y1 <= i.y2;
}

}  // namespace

// The token holds a pointer to this list. Listeners in the global lists capture only a weak copy
// of it, so they never reach a destroyed list.
TrackList::TrackList() : selfToken_(std::make_shared<TrackList*>(this)) {
    BW_ASSERT_MAIN_THREAD();
}

// Nulling the pointer, rather than relying on the token's release, also stops a listener that
// currently holds a locked copy of the token.
TrackList::~TrackList() {
    BW_ASSERT_MAIN_THREAD();
    *selfToken_ = nullptr;
}

// ------------------------------------------------------------------------------------ life cycle

void TrackList::setup(kit::Rect* area, kit::Rect* viewport) {
    // Both rectangles must outlive the list. The snapshot is taken first, so the first
    // checkModified does not report the starting state as a change.
    BW_ASSERT_MAIN_THREAD();
    area_ = area;
    viewport_ = viewport;
    recordCaches();
    registerOwnCallbacks();
}

// Baseline for checkModified and cursorElementsChanged. Any pending significant change is dropped,
// but minorChange_ is kept, and a redraw is requested.
void TrackList::recordCaches() {
    BW_ASSERT_MAIN_THREAD();
    cachedTrackCount_ = getTrackCount();
    cachedGroupCount_ = getGroupCount();
    cachedMarkerCount_ = globMarkers.size();
    cachedShowStart_ = globShowStart;
    cachedShowEnd_ = globShowEnd;
    cachedRepeat_ = globSeqRepeat;
    cachedRealtimeMode_ = globRealtimeDisplay;
    redrawPending_ = true;
    significantChange_ = false;
}

// The flag keeps repeated setup calls from registering every listener again.
void TrackList::registerOwnCallbacks() {
    BW_ASSERT_MAIN_THREAD();
    if (ownCallbacksRegistered_) return;
    ownCallbacksRegistered_ = true;
    // These two capture a raw this. They live in the list's own vectors, so they die with it.
    addGroupsListener([this] { onGroupsChanged(); });
    // Any element edit counts as significant and asks for a history record.
    addElementsListener([this] {
        significantChange_ = true;
        pushAction(ACTION_RECORD_HISTORY);
    });
    // The global listener lists may outlive this list, so their callbacks check the token before
    // touching it.
    std::weak_ptr<TrackList*> token = selfToken_;
    replaceImageListeners.add([token](const LibraryPick& pick) {
        const auto self = token.lock();
        if (self && *self) (*self)->replaceSelectedWithImage(pick);
    });
    tracksChangedListeners.add([token] {
        const auto self = token.lock();
        if (self && *self) (*self)->redrawPending_ = true;
    });
}

// The area is refit and the rows laid out before the focus order is set. The history is requested
// last, and tracksChanged listeners run once all of this is done.
void TrackList::onGroupsChanged() {
    BW_ASSERT_MAIN_THREAD();
    fitAndLayout();
    updateFocusOrder();
    redrawPending_ = true;
    removeUnusedImages();
    significantChange_ = true;
    pushAction(ACTION_RECORD_HISTORY);
    tracksChangedListeners.raise();
}

// The caches are recorded after everything is emptied, so the empty show is the baseline and does
// not count as a change. -1 is also what getActiveViewIndex returns when no view is active.
void TrackList::reset() {
    BW_ASSERT_MAIN_THREAD();
    globPlayhead = 0;
    globShowStart = 0;
    globShowEnd = 0;
    groups_.clear();
    clearViews();
    recordCaches();
    imageStore_.clear();
    lastUsedDeviceType_ = DeviceType();
    viewSelectedListeners.raise(-1);
    redrawPending_ = true;
}

// Unlike reset, the caches, images and globals are left alone, so the next checkModified sees the
// track count change.
void TrackList::clearGroups() {
    BW_ASSERT_MAIN_THREAD();
    groups_.clear();
    clearViews();
}

// --------------------------------------------------------------------- listed rows and tracks

TrackList::GroupVector& TrackList::getGroups(bool all) {
    // With a view active and all false, the view's rows are returned. Every query below that calls
    // getGroups() without true therefore sees only the filtered rows.
    BW_ASSERT_MAIN_THREAD();
    return (activeView_ && !all) ? activeView_->groups : groups_;
}

const TrackList::GroupVector& TrackList::getGroups(bool all) const {
    BW_ASSERT_MAIN_THREAD();
    return (activeView_ && !all) ? activeView_->groups : groups_;
}

// An index past the end gives null instead of failing.
TrackList::GroupPtr TrackList::getGroup(size_t index) const {
    BW_ASSERT_MAIN_THREAD();
    const GroupVector& groups = getGroups();
    return index < groups.size() ? groups[index] : nullptr;
}

// The tracks are flattened in row order, channel A before B. This flat index is the one used by
// getTrackIndexAt, setCurrentTrack, getCurrentTrackIndex and the stripes. For example, rows
// holding 1 and 2 tracks give 0, then 1 (A) and 2 (B).
TrackList::TrackVector TrackList::getTracks(bool all) const {
    BW_ASSERT_MAIN_THREAD();
    TrackVector tracks;
    for (const GroupPtr& g : getGroups(all)) {
        const auto& groupTracks = g->getTracks();
        tracks.insert(tracks.end(), groupTracks.begin(), groupTracks.end());
    }
    return tracks;
}

// Counts the tracks without building the vector.
size_t TrackList::getTrackCount() const {
    BW_ASSERT_MAIN_THREAD();
    size_t count = 0;
    for (const GroupPtr& g : getGroups()) count += g->getTracks().size();
    return count;
}

// Empty before setup. A track touching the viewport's edge counts as visible.
TrackList::TrackVector TrackList::getVisibleTracks() const {
    BW_ASSERT_MAIN_THREAD();
    TrackVector visible;
    if (!viewport_) return visible;
    for (const TrackPtr& t : getTracks()) {
        if (meets(t->getRect(), *viewport_)) visible.push_back(t);
    }
    return visible;
}

size_t TrackList::countElements() const {
    BW_ASSERT_MAIN_THREAD();
    size_t count = 0;
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) count += t->getElements().size();
    }
    return count;
}

// ------------------------------------------------------------------------------------ hit tests

TrackList::TrackPtr TrackList::getTrackAt(kit::vec2 point) const {
    // Returns the first track in row order whose rectangle contains the point.
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) {
        if (t->contains(point)) return t;
    }
    return nullptr;
}

// Only y is tested, so a point left or right of the tracks still finds its row. On a shared edge
// the upper track wins: with tracks at y 0..80 and 80..160, y = 80 gives 0.
int32_t TrackList::getTrackIndexAt(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    const TrackVector tracks = getTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const kit::Rect& r = tracks[i]->getRect();
        if (point.y >= r.y1 && point.y <= r.y2) return static_cast<int32_t>(i);
    }
    return -1;
}

bool TrackList::isOverTrack(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    return getTrackAt(point) != nullptr;
}

TrackList::GroupPtr TrackList::getGroupAt(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) {
        if (g->contains(point)) return g;
    }
    return nullptr;
}

int32_t TrackList::getGroupIndexAt(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    const GroupVector& groups = getGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->contains(point)) return static_cast<int32_t>(i);
    }
    return -1;
}

TrackList::GroupPtr TrackList::getGroupAtHandle(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    const int32_t index = getGroupIndexAtHandle(point);
    return index < 0 ? nullptr : getGroups()[static_cast<size_t>(index)];
}

// Without an isHit hook no header can be hit. Rows without a header are skipped.
int32_t TrackList::getGroupIndexAtHandle(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    if (!headerHooks_.isHit) return -1;
    const GroupVector& groups = getGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto& handle = groups[i]->getHandle();
        if (handle && headerHooks_.isHit(*handle, point)) return static_cast<int32_t>(i);
    }
    return -1;
}

// Header parts that are scrolled out of the viewport do not count as hits.
bool TrackList::isOverHandle(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    return viewport_ && viewport_->contains(point) && getGroupAtHandle(point) != nullptr;
}

// x is taken relative to the area's left edge (0 before setup) and converted to milliseconds at
// the current zoom.
int32_t TrackList::getTimeAt(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    return utils::pxToMs(point.x - (area_ ? area_->x1 : 0.0f), globZoom);
}

// ------------------------------------------------------------------ current and selected rows

void TrackList::markCurrent(TrackGroup& group) {
    BW_ASSERT_MAIN_THREAD();
    // A row is never current without being selected (clearing the selection clears current), so
    // activating it is the whole step.
    group.activate();
}

bool TrackList::hasCurrentGroup() const {
    BW_ASSERT_MAIN_THREAD();
    return getCurrentGroup() != nullptr;
}

// Returns the first current row in list order.
TrackList::GroupPtr TrackList::getCurrentGroup() const {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) {
        if (g->isCurrent()) return g;
    }
    return nullptr;
}

int32_t TrackList::getCurrentGroupIndex() const {
    BW_ASSERT_MAIN_THREAD();
    const GroupVector& groups = getGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->isCurrent()) return static_cast<int32_t>(i);
    }
    return -1;
}

void TrackList::clearCurrentGroup() {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) g->clearCurrent();
}

TrackList::TrackPtr TrackList::getCurrentTrack() const {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) {
        if (t->isCurrent()) return t;
    }
    return nullptr;
}

int32_t TrackList::getCurrentTrackIndex() const {
    BW_ASSERT_MAIN_THREAD();
    // Asked every frame: the tracks are walked in place rather than gathered first.
    int32_t index = 0;
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) {
            if (t->isCurrent()) return index;
            ++index;
        }
    }
    return -1;
}

// With no current row, the NO_GROUP_DEVICE_CODE type is returned instead of an empty one.
DeviceType TrackList::getCurrentDeviceType() const {
    BW_ASSERT_MAIN_THREAD();
    const GroupPtr current = getCurrentGroup();
    return current ? current->getDeviceType() : DeviceType(NO_GROUP_DEVICE_CODE);
}

// Every other row loses its current flag, and also its selection when deselectOthers is set. A
// group that is not in the list leaves no row current.
void TrackList::activateGroup(const GroupPtr& group, bool deselectOthers) {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) {
        if (g == group) {
            g->activate();
        } else {
            g->clearCurrent();
            if (deselectOthers) g->setSelected(false);
        }
    }
}

// deselectGroups runs first, so a negative or too-large index only clears. The index counts down
// over the flat tracks: 2, with rows of 1 and 2 tracks, reaches the second row's B track.
void TrackList::setCurrentTrack(int32_t index) {
    BW_ASSERT_MAIN_THREAD();
    deselectGroups();
    if (index < 0) return;
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) {
            if (index-- == 0) {
                t->setCurrent();
                markCurrent(*g);
                return;
            }
        }
    }
}

// An index past the end leaves every row deselected.
void TrackList::selectGroupIndex(size_t index) {
    BW_ASSERT_MAIN_THREAD();
    deselectGroups();
    if (index < getGroupCount()) getGroups()[index]->activate();
}

// Rows without tracks keep their flag as it is.
void TrackList::syncCurrentGroupsFromTracks() {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) {
        const auto& tracks = g->getTracks();
        if (tracks.empty()) continue;
        const bool anyCurrent =
            std::any_of(tracks.begin(), tracks.end(), [](const TrackPtr& t) { return t->isCurrent(); });
        if (anyCurrent && !g->isCurrent()) {
            // Keep the tracks' own flags: marking the row current must not clear them.
            markCurrent(*g);
        } else if (!anyCurrent && g->isCurrent()) {
            g->clearCurrent();
        }
    }
}

bool TrackList::hasSelectedGroup() const {
    BW_ASSERT_MAIN_THREAD();
    const GroupVector& groups = getGroups();
    return std::any_of(groups.begin(), groups.end(), [](const GroupPtr& g) { return g->isSelected(); });
}

TrackList::GroupVector TrackList::getSelectedGroups() const {
    BW_ASSERT_MAIN_THREAD();
    GroupVector selected;
    for (const GroupPtr& g : getGroups()) {
        if (g->isSelected()) selected.push_back(g);
    }
    return selected;
}

void TrackList::deselectGroups() {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) g->deselect();
}

// The ends may come in either order, and b becomes current. For example, a = 5 and b = 2 selects
// rows 2 to 5 and makes row 2 current. If either end is out of range, everything is deselected and
// nothing is selected.
void TrackList::selectGroupRange(int32_t a, int32_t b) {
    BW_ASSERT_MAIN_THREAD();
    deselectGroups();
    const int32_t low = std::min(a, b);
    const int32_t high = std::max(a, b);
    if (low < 0 || static_cast<size_t>(high) >= getGroupCount()) return;
    const GroupVector& groups = getGroups();
    for (int32_t i = low; i <= high; ++i) groups[static_cast<size_t>(i)]->setSelected(true);
    groups[static_cast<size_t>(b)]->activate();
}

// A row is selected exactly when one of its tracks has selected elements. The current row is then
// derived from the active elements.
void TrackList::selectGroupsOfSelection() {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) {
        const auto& tracks = g->getTracks();
        g->setSelected(std::any_of(tracks.begin(), tracks.end(),
                                   [](const TrackPtr& t) { return t->hasSelectedElements(); }));
    }
    deriveCurrentGroups();
}

// All current flags are cleared first. Then only the first track in flat order with an active
// element, and its row, become current.
void TrackList::deriveCurrentGroups() {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : getGroups()) g->clearCurrent();
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) {
            if (t->hasActiveElement()) {
                g->activate();
                t->setCurrent();
                return;
            }
        }
    }
}

// As i passes index, the distance falls and then rises, so the loop stops at the first selected
// track that is no closer. Ties go to the lower index: with index 3 and selections at 1 and 5,
// both are at distance 2, and track 1 is returned.
TrackList::TrackPtr TrackList::getNearestTrackWithSelection(int32_t index) const {
    BW_ASSERT_MAIN_THREAD();
    const TrackVector tracks = getTracks();
    TrackPtr best;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i]->hasSelectedElements()) continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(i) - index);
        if (best && distance >= bestDistance) break;
        best = tracks[i];
        bestDistance = distance;
    }
    return best;
}

// ----------------------------------------------------------------------------------------- views

TrackFilter& TrackList::addView(const TrackFilter& view) {
    // The filter is copied. The returned reference is to the stored copy, and views are identified
    // by that address.
    BW_ASSERT_MAIN_THREAD();
    views_.push_back(view);
    return views_.back();
}

// Counts positions up to the active view's address; -1 when no stored view is active.
int32_t TrackList::getActiveViewIndex() const {
    BW_ASSERT_MAIN_THREAD();
    int32_t index = 0;
    for (const TrackFilter& v : views_) {
        if (&v == activeView_) return index;
        ++index;
    }
    return -1;
}

// The deselection happens after the switch, so it reaches only the new view's rows. A null view
// shows all rows.
void TrackList::setActiveView(TrackFilter* view) {
    BW_ASSERT_MAIN_THREAD();
    activeView_ = view;
    deselectGroups();
    fitAndLayout();
}

// Matches by address, so a filter that is not stored here is ignored.
void TrackList::removeView(const TrackFilter* view) {
    BW_ASSERT_MAIN_THREAD();
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (&*it == view) {
            views_.erase(it);
            return;
        }
    }
}

// When the active view is empty, the list falls back to all rows, deselecting and refitting them
// before the view is erased. tracksChanged is raised even when no view was removed.
void TrackList::removeEmptyViews() {
    BW_ASSERT_MAIN_THREAD();
    for (auto it = views_.begin(); it != views_.end();) {
        if (!it->groups.empty()) {
            ++it;
            continue;
        }
        if (&*it == activeView_) {
            activeView_ = nullptr;
            for (const GroupPtr& g : groups_) g->deselect();
            fitAndLayout();
        }
        it = views_.erase(it);
    }
    tracksChangedListeners.raise();
}

void TrackList::clearViews() {
    BW_ASSERT_MAIN_THREAD();
    activeView_ = nullptr;
    views_.clear();
    // Every row is deselected, not only those of the former view.
    for (const GroupPtr& g : groups_) g->deselect();
    fitAndLayout();
}

// Called after groups_ has changed. Views drop rows that no longer exist and rebuild their indices
// against the new order of groups_.
void TrackList::syncViews() {
    BW_ASSERT_MAIN_THREAD();
    for (TrackFilter& v : views_) v.dropGroupsNotIn(groups_);
    rebuildViewIndices();
    fitAndLayout();
    tracksChangedListeners.raise();
}

void TrackList::rebuildViewIndices() {
    BW_ASSERT_MAIN_THREAD();
    for (TrackFilter& v : views_) v.rebuildIndices(groups_);
}

// Rows missing from groups_ are appended at its end and never doubled. No layout or notification
// follows.
void TrackList::adoptViewGroups(const GroupVector& groups) {
    BW_ASSERT_MAIN_THREAD();
    for (const GroupPtr& g : groups) {
        if (std::find(groups_.begin(), groups_.end(), g) == groups_.end()) groups_.push_back(g);
    }
}

// ------------------------------------------------------------------------------ change tracking

bool TrackList::takeRedraw() {
    // Switching the realtime display forces a redraw. Every row's takeRedraw is called, so all of
    // their flags are cleared, and the pending flag is returned and reset in one step.
    BW_ASSERT_MAIN_THREAD();
    if (globRealtimeDisplay != cachedRealtimeMode_) {
        cachedRealtimeMode_ = globRealtimeDisplay;
        redrawPending_ = true;
    }
    for (const GroupPtr& g : getGroups()) {
        if (g->takeRedraw()) redrawPending_ = true;
    }
    return std::exchange(redrawPending_, false);
}

// A minor change sets changed in checkModified but not lastChangeSignificant_.
void TrackList::setModified(bool significant) {
    BW_ASSERT_MAIN_THREAD();
    (significant ? significantChange_ : minorChange_) = true;
    pushAction(ACTION_RECORD_HISTORY);
}

// Returns whether anything changed since the last call. hasChanged is evaluated before changed, so
// every row refreshes its snapshot even after an earlier row reported a change.
bool TrackList::checkModified() {
    BW_ASSERT_MAIN_THREAD();
    lastChangeSignificant_ = false;
    bool changed = false;
    for (const GroupPtr& g : getGroups()) changed = g->hasChanged() || changed;
    for (Marker& m : globMarkers) {
        if (m.time != m.timeCopy) {
            m.timeCopy = m.time;
            changed = true;
        }
    }
    const uint64_t trackCount = getTrackCount();
    if (trackCount != cachedTrackCount_) {
        cachedTrackCount_ = trackCount;
        changed = true;
    }
    if (globMarkers.size() != cachedMarkerCount_) {
        cachedMarkerCount_ = globMarkers.size();
        changed = true;
    }
    const int32_t showStart = globShowStart;
    const int32_t showEnd = globShowEnd;
    // The show range is compared before its caches are refreshed below, so a range change empties
    // the data caches. A repeat change alone also empties them, without reporting a change.
    if (showStart != cachedShowStart_ || showEnd != cachedShowEnd_) clearDataCaches();
    if (globSeqRepeat != cachedRepeat_) {
        cachedRepeat_ = globSeqRepeat;
        clearDataCaches();
    }
    if (showStart != cachedShowStart_) {
        cachedShowStart_ = showStart;
        changed = true;
    }
    if (showEnd != cachedShowEnd_) {
        cachedShowEnd_ = showEnd;
        changed = true;
    }
    if (significantChange_) {
        significantChange_ = false;
        changed = true;
    }
    // Significance is decided before the minor flag is read. A select-all toggle alone therefore
    // returns true while lastChangeSignificant_ stays false.
    if (changed) lastChangeSignificant_ = true;
    if (minorChange_) {
        minorChange_ = false;
        changed = true;
    }
    return changed;
}

// Every track is updated (no short-circuit). The row count is compared here rather than in
// checkModified.
bool TrackList::cursorElementsChanged() {
    BW_ASSERT_MAIN_THREAD();
    bool changed = false;
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) changed = t->updateCursorElement() || changed;
    }
    const uint64_t groupCount = getGroupCount();
    if (groupCount != cachedGroupCount_) {
        cachedGroupCount_ = groupCount;
        changed = true;
    }
    return changed;
}

bool TrackList::selectionIndexChanged() {
    BW_ASSERT_MAIN_THREAD();
    bool changed = false;
    for (const GroupPtr& g : getGroups()) {
        for (const TrackPtr& t : g->getTracks()) changed = t->updateActiveIndex() || changed;
    }
    return changed;
}

// With a view active, only that view's tracks are emptied.
void TrackList::clearDataCaches() {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) t->clearDataCaches();
}

void TrackList::addElementsListener(Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    // An empty callback is ignored rather than stored.
    if (callback) elementsListeners_.push_back(std::move(callback));
}

void TrackList::addGroupsListener(Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    if (callback) groupsListeners_.push_back(std::move(callback));
}

void TrackList::addDrawListener(Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    if (callback) drawListeners_.push_back(std::move(callback));
}

void TrackList::notifyChanged() {
    BW_ASSERT_MAIN_THREAD();
    // By index: a callback may register another one.
    for (size_t i = 0; i < elementsListeners_.size(); ++i) elementsListeners_[i]();
}

// The sort is stable, so callbacks of equal priority keep their order of registration. Every add
// below uses priority 0.
template <typename Fn>
void TrackList::sortByPriority(std::vector<Fn>& list) {
    BW_ASSERT_MAIN_THREAD();
    std::stable_sort(list.begin(), list.end(),
                     [](const Fn& a, const Fn& b) { return a.priority < b.priority; });
}

void TrackList::addImageIdsProvider(std::function<std::set<int32_t>(std::set<int32_t>)> callback) {
    BW_ASSERT_MAIN_THREAD();
    if (!callback) return;
    imageIdsProviders_.push_back({std::move(callback), 0});
    sortByPriority(imageIdsProviders_);
}

void TrackList::addActiveElementFilter(std::function<ElementPtr(ElementPtr)> callback) {
    BW_ASSERT_MAIN_THREAD();
    if (!callback) return;
    activeElementFilters_.push_back({std::move(callback), 0});
    sortByPriority(activeElementFilters_);
}

void TrackList::addSelectionStartFilter(std::function<int32_t(int32_t)> callback) {
    BW_ASSERT_MAIN_THREAD();
    if (!callback) return;
    selectionStartFilters_.push_back({std::move(callback), 0});
    sortByPriority(selectionStartFilters_);
}

void TrackList::addDurationFilter(std::function<int32_t(int32_t)> callback) {
    BW_ASSERT_MAIN_THREAD();
    if (!callback) return;
    durationFilters_.push_back({std::move(callback), 0});
    sortByPriority(durationFilters_);
}

void TrackList::addHeldElementsProvider(std::function<std::vector<TrackElements>()> provider) {
    BW_ASSERT_MAIN_THREAD();
    if (provider) heldElementsProviders_.push_back(std::move(provider));
}

// Results are concatenated in the providers' order of registration.
std::vector<TrackElements> TrackList::heldElements() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<TrackElements> held;
    for (const auto& provider : heldElementsProviders_) {
        std::vector<TrackElements> more = provider();
        held.insert(held.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return held;
}

// --------------------------------------------------------------------------- layout and drawing

float TrackList::getContentHeight() const {
    // Each row adds its height plus a gap, and the final gap is removed; no rows gives 0. For
    // example, rows of 80 and 40 give 120 + GROUP_GAP.
    BW_ASSERT_MAIN_THREAD();
    float height = 0;
    for (const GroupPtr& g : getGroups()) height += g->getHeight() + GROUP_GAP;
    return std::max(0.0f, height - GROUP_GAP);
}

void TrackList::fitAreaToContent() {
    BW_ASSERT_MAIN_THREAD();
    // Only the bottom moves; the top stays where the caller put it.
    if (area_) area_->y2 = area_->y1 + getContentHeight();
}

void TrackList::fitAndLayout() {
    BW_ASSERT_MAIN_THREAD();
    fitAreaToContent();
    layout();
}

void TrackList::relayout() {
    BW_ASSERT_MAIN_THREAD();
    fitAndLayout();
}

// The redraw is requested before the early return. Rows are stacked from the area's top, and if
// the viewport is taller than the content they all move down by the difference: a viewport 500
// tall with content 200 shifts them by 300.
void TrackList::layout() {
    BW_ASSERT_MAIN_THREAD();
    redrawPending_ = true;
    if (!area_ || !viewport_) return;
    float y = 0;
    for (const GroupPtr& g : getGroups()) {
        g->setTop(y);
        y += g->getHeight() + GROUP_GAP;
    }
    const float content = getContentHeight();
    if (viewport_->height() > content) {
        const kit::vec2 down(0, viewport_->height() - content);
        for (const GroupPtr& g : getGroups()) g->offset(down);
    }
}

// Headers follow the row order of the listed rows; rows without a header are skipped.
void TrackList::updateFocusOrder() {
    BW_ASSERT_MAIN_THREAD();
    if (!headerHooks_.setFocusOrder) return;
    std::vector<TrackHeader*> headers;
    for (const GroupPtr& g : getGroups()) {
        if (g->getHandle()) headers.push_back(g->getHandle().get());
    }
    headerHooks_.setFocusOrder(headers);
}

// The viewport fill comes first, so the stripes, alternating by flat track index, are drawn over
// it.
std::vector<TrackList::Fill> TrackList::getBackgroundFills() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<Fill> fills;
    if (!viewport_) return fills;
    fills.push_back({*viewport_, kit::ColorA(BACKGROUND_GREY, BACKGROUND_GREY, BACKGROUND_GREY, 1.0f)});
    const TrackVector tracks = getTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const float grey = (i % 2 == 0) ? EVEN_STRIPE_GREY : ODD_STRIPE_GREY;
        fills.push_back({tracks[i]->getRect(), kit::ColorA(grey, grey, grey, 1.0f)});
    }
    return fills;
}

// The x positions come from the show start and end at the current zoom. A track is dimmed left of
// the start only when the start lies inside the viewport's right side of its left edge, and right
// of the end only when the viewport reaches past it.
std::vector<TrackList::Fill> TrackList::getDimmingFills() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<Fill> fills;
    if (!viewport_ || !area_) return fills;
    const float startX = utils::msToPx(globShowStart, globZoom) + area_->x1;
    const float endX = utils::msToPx(globShowEnd, globZoom) + area_->x1;
    const TrackVector tracks = getTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const float grey = (i % 2 == 0) ? EVEN_STRIPE_GREY : ODD_STRIPE_GREY;
        const kit::ColorA color(grey, grey, grey, DIMMING_ALPHA);
        const kit::Rect& r = tracks[i]->getRect();
        if (startX > viewport_->x1) fills.push_back({kit::Rect(r.x1, r.y1, startX, r.y2), color});
        if (viewport_->x2 > endX) fills.push_back({kit::Rect(endX, r.y1, r.x2, r.y2), color});
    }
    return fills;
}

// The dimming is drawn after the elements and before the selections, so selections stay undimmed.
// Headers are drawn last, over everything.
void TrackList::draw() {
    BW_ASSERT_MAIN_THREAD();
    // Without a painter the fills are skipped, but the draw listeners and row headers still run.
    ModelPainter* painter = modelPainter();
    auto fill = [painter](const std::vector<Fill>& fills) {
        if (painter)
            for (const Fill& f : fills) painter->fillRect(f.rect, f.color);
    };
    auto flush = [painter] {
        if (painter) painter->flush();
    };
    auto flushRealtime = [painter] {
        if (painter) painter->flushRealtime();
    };
    fill(getBackgroundFills());
    flush();
    const TrackVector visible = getVisibleTracks();
    for (const TrackPtr& t : visible) t->drawElements();
    flushRealtime();
    fill(getDimmingFills());
    for (const TrackPtr& t : visible) t->drawSelection();
    flush();
    for (size_t i = 0; i < drawListeners_.size(); ++i) drawListeners_[i]();
    flushRealtime();
    if (headerHooks_.drawBackground) {
        for (const GroupPtr& g : getGroups()) {
            if (g->getHandle()) headerHooks_.drawBackground(*g->getHandle(), g->isSelected(), g->isCurrent());
        }
    }
}

// ------------------------------------------------------------------------------------ per frame

void TrackList::update() {
    // Queued actions are handled in a fixed order. A last-used type of -1 opens the new-track menu
    // instead of adding a row.
    BW_ASSERT_MAIN_THREAD();
    if (takeAction(ACTION_NEW_TRACK)) {
        if (lastUsedDeviceType_.type == -1) {
            pushAction(ACTION_NEW_TRACK_MENU);
        } else {
            newTrack(lastUsedDeviceType_);
        }
    }
    if (takeAction(ACTION_DUPLICATE_TRACKS)) duplicateSelectedGroups(true);
    if (takeAction(ACTION_DELETE_TRACKS)) deleteSelectedGroups();
    if (takeAction(ACTION_DELETE)) {
        if (hasSelectedElements()) {
            deleteSelectedElements(false);
            removeUnusedImages();
        } else {
            // With no selected elements, Delete is passed on to the markers.
            pushAction(ACTION_DELETE_MARKERS);
        }
    }
    if (takeAction(ACTION_CLEAR_TRACK_SELECTION)) deselectGroups();
    if (takeAction(ACTION_SELECT_ALL)) {
        if (allElementsSelected()) {
            deselectAllElements();
        } else {
            selectAllElements();
        }
        // Selecting or deselecting all counts only as a minor change.
        minorChange_ = true;
    }
    if (takeAction(ACTION_CONVERT_TO_AB)) convertSelectedToAb();
    if (takeAction(ACTION_SPLIT_AB)) splitSelectedAb();
    if (takeAction(ACTION_TOGGLE_COLLAPSED)) {
        globTracksCollapsed = !globTracksCollapsed;
        // The toggles apply to groups_, so rows hidden by a view change too. Their heights animate
        // and are laid out by the loop below.
        for (const GroupPtr& g : groups_) g->updateTrackHeights(true);
    }
    if (takeAction(ACTION_TOGGLE_SHARED_HEIGHT)) {
        globSharedHeight = !globSharedHeight;
        for (const GroupPtr& g : groups_) {
            g->setSharedHeight(globSharedHeight);
            g->updateTrackHeights(true);
        }
    }
    if (takeAction(ACTION_SPLIT_AT_PLAYHEAD)) splitAtCursor();
    if (takeAction(ACTION_ESCAPE)) {
        // The clear-selection check has already run in this pass, so this request is handled by a
        // later update.
        pushAction(ACTION_CLEAR_TRACK_SELECTION);
        selectedKindListeners.raise(ElementType::Empty);
    }

    // A row that was animating before its step is laid out too: the step that reaches the target
    // height ends the animation and must still place the rows at their final heights.
    bool animating = false;
    for (const GroupPtr& g : getGroups()) {
        const bool wasAnimating = g->isAnimating();
        g->update();
        animating = animating || wasAnimating || g->isAnimating();
    }
    if (animating) fitAndLayout();
}

}  // namespace bw
