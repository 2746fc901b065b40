/*
 * Keeps one UploadSelectTrack row per group of the track list. update() rebuilds them all when it
 * sees the group count change. Each rebuild puts every row, top to bottom, into one new focus
 * group and keeps rows_ and the base class's components holding the same rows. Layout sizes the
 * content from the viewport width and row count before the base class places the rows. Keys move
 * the current group first and are then passed to each row.
 */
#include "dialogs/UploadTracks.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <utility>

#include "dialogs/UploadSelectTrack.h"
#include "model/TrackList.h"
#include "ui/FocusGroup.h"

namespace bw {

UploadTracks::UploadTracks(kit::Rect* areaRect, const kit::Rect* viewportRect,
                           std::shared_ptr<TrackList> trackList)
    : Content(areaRect, viewportRect), trackList_(std::move(trackList)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.159f, 0.159f, 0.159f, 1};
    rebuild();
}

void UploadTracks::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    // Both lists are emptied together because components holds the same rows for the base class;
    // leaving either would keep old rows alive there.
    rows_.clear();
    components.clear();
    // A fresh focus group per rebuild, so the Tab order contains only the rows made now, in index
    // order.
    const auto group = FocusGroup::create();
    // A null list gives zero rows and an empty content.
    const uint32_t count = trackList_ ? trackList_->countGroups() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto row = std::make_shared<UploadSelectTrack>(areaRect, viewportRect,
                                                       UploadSelectHandle::rowOffset(i), i, trackList_);
        row->setFocusGroup(group);
        group->add(row);
        rows_.push_back(row);
        components.push_back(row);
    }
    // Kept so update() can spot a change in the number of groups. A change that keeps the count,
    // such as a reorder, does not rebuild.
    rowCount_ = count;
    layout();
}

void UploadTracks::layout() {
    BW_ASSERT_MAIN_THREAD();
    // A missing viewport counts as width 0.
    size = UploadSelectHandle::listSize(viewportRect ? viewportRect->width() : 0, rows_.size());
    // Places the area and resizes every row.
    Content::resize();
    dirty = true;
}

void UploadTracks::resize() {
    BW_ASSERT_MAIN_THREAD();
    layout();
}

void UploadTracks::update() {
    BW_ASSERT_MAIN_THREAD();
    // Rebuilds before the base update, so the rows updated this frame are the ones matching the
    // new count.
    if (trackList_ && trackList_->countGroups() != rowCount_) rebuild();
    Content::update();
}

void UploadTracks::ensureCurrentGroup() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList_ || trackList_->isEmpty() || trackList_->hasSelectedGroup()) return;
    trackList_->selectGroupIndex(0);
    dirty = true;
}

void UploadTracks::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active || !trackList_ || trackList_->isEmpty()) return;
    const int code = event.code();
    const int32_t n = static_cast<int32_t>(trackList_->getGroupCount());
    const int32_t current = trackList_->getCurrentGroupIndex();
    // With no current group (-1), either arrow makes group 0 current and the key stops here
    // without reaching the rows.
    if ((code == kit::key::Up || code == kit::key::Down) && current == -1) {
        trackList_->selectGroupIndex(0);
        dirty = true;
        return;
    }
    // Clamped at both ends. With 3 groups and group 0 current, Up stays on 0; with group 2
    // current, Down stays on 2.
    if (code == kit::key::Up)
        trackList_->selectGroupIndex(static_cast<std::size_t>(std::max(current - 1, 0)));
    if (code == kit::key::Down)
        trackList_->selectGroupIndex(static_cast<std::size_t>(std::min(current + 1, n - 1)));
    // Copied: committing a name may change what the rows stand for, never the copy being walked.
    const auto rows = rows_;
    // Every key, arrows included, is passed to each row after any move of the current group.
    for (const auto& row : rows) row->keyDown(event);
    dirty = true;
}

}  // namespace bw
