/*
 * Backs one upload-dialog row with the track group found at its index when the row is made. The
 * row holds that group, so later reads and renames reach it even if the list is reordered. Bank
 * and progress come from the generated data caches of the group's first track. While that progress
 * is not negative, drawLabel shows it as a percentage in place of the prop code. Selecting goes
 * back through the list by index, checked against the list's current group count.
 */
#include "dialogs/UploadSelectTrack.h"

#include "kit/ThreadCheck.h"

#include <utility>

#include "model/TrackGroup.h"
#include "model/TrackHeader.h"
#include "model/TrackList.h"
#include "show/DataCacheList.h"

namespace bw {

namespace {
// The group's data caches, or nothing for a group without tracks or without generated data.
std::shared_ptr<DataCacheList> cachesOf(TrackGroup* group) {
    // An empty group has no first track to ask, so it is treated like a group without caches.
    if (!group || group->getTrackCount() == 0) return nullptr;
    return generatedCachesOf(*group->getTrackA());
}
}  // namespace

UploadSelectTrack::UploadSelectTrack(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                     std::size_t index, std::shared_ptr<TrackList> trackList)
    : UploadSelectHandle(parentRect, clipRect, offset), trackList_(std::move(trackList)), index_(index) {
    BW_ASSERT_MAIN_THREAD();
    // The group is looked up once. A null list or an index the list does not resolve leaves group_
    // empty, and every getter below then falls back to a default.
    if (trackList_) group_ = trackList_->getGroup(index);
    // Must follow the lookup above: the code and name passed here come from group_, and are "?"
    // and an empty string without one.
    setup({getShortCode(), getFullName(), "Set track name", MAX_NAME_LENGTH});
}

bool UploadSelectTrack::isCurrent() {
    BW_ASSERT_MAIN_THREAD();
    return group_ && group_->isCurrent();
}

int UploadSelectTrack::getBank() {
    BW_ASSERT_MAIN_THREAD();
    const auto caches = cachesOf(group_.get());
    return caches ? caches->getGeneratingBank() : 0;
}

int UploadSelectTrack::getProgress() {
    BW_ASSERT_MAIN_THREAD();
    const auto caches = cachesOf(group_.get());
    // -1 covers both no caches and no generation under way; drawLabel tests for exactly this to
    // decide between a percentage and the prop code.
    return caches ? caches->getMaxProgress() : -1;
}

void UploadSelectTrack::select() {
    BW_ASSERT_MAIN_THREAD();
    // Selection goes by index, not by the held group, so the index is checked against the list's
    // size now. A stale row past the end selects nothing but still marks itself dirty.
    if (trackList_ && index_ < trackList_->getGroupCount()) trackList_->selectGroupIndex(index_);
    dirty = true;
}

void UploadSelectTrack::commitName() {
    BW_ASSERT_MAIN_THREAD();
    if (group_ && nameField_) {
        group_->setName(nameField_->getText());
        // The group's header is renamed and refitted too, so the timeline shows the new name as
        // well as this row.
        if (const auto& header = group_->getHandle()) {
            header->updateName();
            header->fitNameWidth();
        }
    }
    showFittedName();
}

std::string UploadSelectTrack::getFullName() {
    BW_ASSERT_MAIN_THREAD();
    return group_ ? group_->getName() : std::string();
}

std::string UploadSelectTrack::getShortCode() {
    BW_ASSERT_MAIN_THREAD();
    return group_ ? group_->getDeviceType().getShortCode() : std::string("?");
}

void UploadSelectTrack::drawLabel(const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    const int progress = getProgress();
    // Example: progress 42 shows "42%", progress 0 shows "0%", and progress -1 shows the prop
    // code.
    setLabelText(progress >= 0 ? std::to_string(progress) + "%" : getShortCode());
    UploadSelectHandle::drawLabel(color);
}

}  // namespace bw
