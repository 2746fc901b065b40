// Row operations of the track list: adding, deleting, duplicating rows, giving them a prop type,
// merging single rows into A/B rows and splitting them again.

#include <algorithm>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"

namespace bw {

namespace {

// Type codes compared against DeviceType::type below.
constexpr int32_t AB_DEVICE_CODE = 2;
constexpr int32_t SINGLE_KX_DEVICE_CODE = 1;

}  // namespace

TrackList::GroupPtr TrackList::addGroup() {
    BW_ASSERT_MAIN_THREAD();
    auto group = std::make_shared<TrackGroup>(area_, viewport_);
    groups_.push_back(group);
    return group;
}

// Appends to groups_.back(), the last row of the whole list rather than the last listed one, so
// newTrack's freshly added row is the one that receives it.
TrackList::TrackPtr TrackList::addTrack() {
    BW_ASSERT_MAIN_THREAD();
    auto track = std::make_shared<Track>(area_, viewport_, getContentHeight());
    const GroupPtr& last = groups_.back();
    last->addTrack(track);
    last->updateTrackHeights(false);
    relayout();
    updateFocusOrder();
    return track;
}

TrackList::TrackPtr TrackList::newTrack(const DeviceType& deviceType) {
    BW_ASSERT_MAIN_THREAD();
    // addGroup pushes onto groups_, so the following addTrack fills this new row.
    const GroupPtr group = addGroup();
    addTrack();
    // The returned rows are ignored: with one track, setGroupDeviceType either duplicates it for
    // AB_DEVICE_CODE or hands back this same row unchanged.
    setGroupDeviceType(group, deviceType);
    const std::string shortName = deviceType.getShortName();
    // The number is the listed row count at this point. With four listed rows and short name "X"
    // the row is called "X 4". While a view is active the new row is not yet in it, so it is not
    // counted.
    if (!shortName.empty()) group->setName(shortName + " " + std::to_string(getGroupCount()));
    lastUsedDeviceType_ = deviceType;
    for (const GroupPtr& g : getGroups()) g->deselect();
    group->activate();
    // The new row would otherwise be hidden by the active view.
    if (activeView_) {
        activeView_->groups.push_back(group);
        syncViews();
    }
    significantChange_ = true;
    pushAction(ACTION_RECORD_HISTORY);
    relayout();
    tracksChangedListeners.raise();
    selectedKindListeners.raise(ElementType::Track);
    timelineLayoutListeners.raise();
    return group->getTrackA();
}

void TrackList::deleteSelectedGroups() {
    BW_ASSERT_MAIN_THREAD();
    redrawPending_ = true;
    // Selected rows are erased from every row, not only the listed ones.
    std::erase_if(groups_, [](const GroupPtr& g) { return g->isSelected(); });
    syncViews();
    // Indexed so that a listener registered during the loop neither invalidates it nor is skipped.
    for (size_t i = 0; i < groupsListeners_.size(); ++i) groupsListeners_[i]();
}

void TrackList::duplicateSelectedGroups(bool deselectOriginals) {
    BW_ASSERT_MAIN_THREAD();
    modifyGroups([deselectOriginals](GroupVector& groups) {
        GroupVector result;
        // Each copy goes right after its original and is selected. Rows [a, b*, c] become [a, b,
        // b', c].
        for (const GroupPtr& g : groups) {
            result.push_back(g);
            if (!g->isSelected()) continue;
            if (deselectOriginals) g->deselect();
            GroupPtr copy = g->clone();
            copy->setSelected(true);
            result.push_back(std::move(copy));
        }
        groups = std::move(result);
    });
}

void TrackList::modifyGroups(const std::function<void(GroupVector&)>& step) {
    BW_ASSERT_MAIN_THREAD();
    // Runs on the listed vector, which is the active view's rows when one is active.
    // adoptViewGroups then receives that edited vector.
    step(getGroups());
    if (activeView_) adoptViewGroups(activeView_->groups);
    // Rows a step left without tracks are dropped, such as those emptied by splitGroup.
    std::erase_if(groups_, [](const GroupPtr& g) { return g->getTrackCount() == 0; });
    // A view may still hold a row that lost its tracks; it must not outlive the list's copy.
    for (TrackFilter& v : views_) {
        std::erase_if(v.groups, [](const GroupPtr& g) { return g->getTrackCount() == 0; });
    }
    rebuildViewIndices();
    for (size_t i = 0; i < groupsListeners_.size(); ++i) groupsListeners_[i]();
}

void TrackList::transformSelectedGroups(const std::function<GroupVector(const GroupPtr&)>& callback) {
    BW_ASSERT_MAIN_THREAD();
    modifyGroups([&callback](GroupVector& groups) {
        GroupVector result;
        for (const GroupPtr& g : groups) {
            if (!g->isSelected()) {
                result.push_back(g);
                continue;
            }
            // The selected row is replaced in place by whatever the callback returns; an empty
            // result removes it.
            const GroupVector replacement = callback(g);
            result.insert(result.end(), replacement.begin(), replacement.end());
        }
        groups = std::move(result);
    });
}

TrackList::GroupVector TrackList::setGroupDeviceType(const GroupPtr& group, const DeviceType& deviceType) {
    BW_ASSERT_MAIN_THREAD();
    group->setDeviceType(deviceType);
    // An A/B row gets a second track by duplicating its track. Any other type splits a multi-track
    // row into single rows. The returned rows stand in the original's place.
    if (deviceType.type == AB_DEVICE_CODE) {
        group->duplicateTrack();
        return {group};
    }
    return splitGroup(group);
}

TrackList::GroupVector TrackList::splitGroup(const GroupPtr& group) {
    BW_ASSERT_MAIN_THREAD();
    // A row with fewer than two tracks is returned as it is.
    if (group->getTrackCount() < 2) return {group};
    DeviceType type = group->getDeviceType();
    // The pieces of an A/B row take SINGLE_KX_DEVICE_CODE instead. Every other type is kept.
    if (type.type == AB_DEVICE_CODE) type = DeviceType(SINGLE_KX_DEVICE_CODE);
    GroupVector result;
    for (const TrackPtr& t : group->getTracks()) {
        auto single = std::make_shared<TrackGroup>(area_, viewport_);
        single->setName(group->getName());
        single->setDeviceType(type);
        single->setSelected(group->isSelected());
        single->addTrack(t);
        result.push_back(std::move(single));
    }
    // The original ends empty, so modifyGroups drops it if it is still held anywhere.
    group->clearTracks();
    return result;
}

void TrackList::setDeviceTypeOfSelected(const DeviceType& deviceType) {
    BW_ASSERT_MAIN_THREAD();
    transformSelectedGroups(
        [this, &deviceType](const GroupPtr& g) { return setGroupDeviceType(g, deviceType); });
    significantChange_ = true;
    lastUsedDeviceType_ = deviceType;
    layout();
}

void TrackList::convertSelectedToAb() {
    BW_ASSERT_MAIN_THREAD();
    const GroupVector listed = getGroups();
    GroupPtr target;
    bool merged = false;
    // The first selected single-track row becomes the target. The second one found is merged into
    // it, and the loop stops there.
    for (const GroupPtr& g : listed) {
        if (!g->isSelected() || g->getTrackCount() != 1) continue;
        if (!target) {
            target = g;
            target->setDeviceType(DeviceType(AB_DEVICE_CODE));
            continue;
        }
        target->addTracks(g->getTracks());
        // Both tracks of the merged row take the A/B type.
        for (const TrackPtr& t : target->getTracks()) t->setDeviceType(DeviceType(AB_DEVICE_CODE));
        g->clearTracks();
        // The emptied row leaves the list; syncViews below updates the views.
        std::erase(groups_, g);
        for (const GroupPtr& other : getGroups()) other->deselect();
        target->activate();
        significantChange_ = true;
        merged = true;
        break;
    }
    // With only one eligible row, every selected row is set to A/B instead, which duplicates a
    // single track.
    if (target && !merged) setDeviceTypeOfSelected(DeviceType(AB_DEVICE_CODE));
    syncViews();
    updateFocusOrder();
    layout();
    redrawPending_ = true;
}

void TrackList::splitSelectedAb() {
    BW_ASSERT_MAIN_THREAD();
    // Every selected row with two or more tracks becomes single rows sharing its name and
    // selection.
    transformSelectedGroups([this](const GroupPtr& g) { return splitGroup(g); });
    syncViews();
    updateFocusOrder();
    layout();
    redrawPending_ = true;
    significantChange_ = true;
}

}  // namespace bw
