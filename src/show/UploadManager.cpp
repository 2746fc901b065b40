/*
 * Carries out the upload commands of the user and keeps the failures they report.
 * uploadTrackToBank checks for a current group that holds elements and for selected devices, then
 * adds one UploadRelation for them. update, once per frame, advances every relation, moves the
 * failures each relation newly reports into failures_ in the order they arrive, and then drops the
 * finished relations. findMissingPictures applies the same checks as uploadTrackToBank, so it
 * reports pictures only for an upload that would start now.
 */
#include "show/UploadManager.h"

#include <algorithm>
#include <utility>

#include "comm/DeviceList.h"
#include "core/StatusMessageQueue.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "show/QpoiGenerator.h"
#include "show/UploadRelation.h"
#include "utils/TextUtils.h"

namespace bw {

UploadManager::UploadManager(std::shared_ptr<DeviceList> deviceList, std::shared_ptr<TrackList> trackList)
    : deviceList_(std::move(deviceList)), trackList_(std::move(trackList)) {
    BW_ASSERT_MAIN_THREAD();
}

UploadManager::~UploadManager() = default;

namespace {
// True when at least one non-null track of the group has an element; a group with no tracks, or
// only null or empty ones, counts as empty.
bool holdsElements(const TrackGroup& group) {
    const auto& tracks = group.getTracks();
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const auto& track) { return track && track->getElementCount() > 0; });
}
}  // namespace

void UploadManager::uploadTrackToBank(int bank) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO(utils::threadLogPrefix() << "upload: " << bank);
    if (!trackList_ || !deviceList_ || !trackList_->hasCurrentGroup()) return;
    const auto group = trackList_->getCurrentGroup();
    if (!group) return;
    // Emptiness is checked before the targets are asked for, so an empty group tells the user even
    // when no device is selected.
    if (!holdsElements(*group)) {
        postStatusMessage("Uploaded track is empty.");
        return;
    }
    auto targets = deviceList_->getUploadTargets();
    if (targets.empty()) return;
    // A new upload starts a new account: what failed before is no longer shown.
    failures_.clear();
    // The older relations' new failures are taken and thrown away, so update never copies them
    // into the freshly cleared list.
    for (const auto& relation : relations_) relation->takeNewFailures();
    KIT_LOG_INFO(utils::threadLogPrefix() << "Creating upload relation...");
    relations_.push_back(std::make_shared<UploadRelation>(deviceList_, std::move(targets), group, bank));
}

UploadManager::MissingPictures UploadManager::findMissingPictures() const {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList_ || !deviceList_ || !trackList_->hasCurrentGroup()) return {};
    const auto group = trackList_->getCurrentGroup();
    // The show is made from the group's first track (as UploadRelation does).
    if (!group || !group->getTrackA() || !holdsElements(*group)) return {};
    const std::size_t missing = QpoiGenerator::countMissingPictures(*group->getTrackA());
    // The targets are asked for only when some picture is missing; with no device to take the
    // upload the answer is empty, as in uploadTrackToBank.
    if (missing == 0 || deviceList_->getUploadTargets().empty()) return {};
    return {group->getName(), missing};
}

void UploadManager::update() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& relation : relations_) {
        relation->update();
        for (auto& [device, reason] : relation->takeNewFailures())
            failures_.push_back({std::move(device), std::move(reason)});
    }
    // The finished relations are removed only after the loop has taken their last failures, so a
    // relation that ends this frame still reports them.
    std::erase_if(relations_, [](const auto& relation) { return relation->isFinished(); });
}

}  // namespace bw
