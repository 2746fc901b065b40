/*
 * Carries out one upload command. The constructor marks every handle waiting and starts one
 * generator per key that the track's cache list does not already hold. update visits each handle
 * in every frame. A handle that leaves goes to watched_ if it took an upload, or is dropped if
 * release already recorded why it got nothing. Outcomes are then collected into failures_ and
 * confirmed_. failures_ is the one record for both kinds, and takeNewFailures hands it on through
 * the index failuresTaken_.
 */
#include "show/UploadRelation.h"

#include "kit/ThreadCheck.h"

#include <utility>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "show/DataCacheList.h"
#include "show/QpoiGenerator.h"
#include "show/ZeqGenerator.h"
#include "utils/TextUtils.h"

namespace bw {

UploadRelation::UploadRelation(std::shared_ptr<DeviceList> deviceList,
                               std::vector<std::shared_ptr<DeviceHandle>> handles,
                               std::shared_ptr<TrackGroup> group, int bank)
    : deviceList_(std::move(deviceList)),
      handles_(std::move(handles)),
      group_(std::move(group)),
      track_(group_ ? group_->getTrackA() : nullptr),
      bank_(bank),
      chosen_(handles_.size()) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO(utils::threadLogPrefix()
                 << "Creating upload relation for Track: " << (group_ ? group_->getName() : "")
                 << " Custom max HW limit "
                 << (track_ ? track_->getDeviceType().customLowerLimitMicros : -1.0));
    for (const auto& handle : handles_) {
        handle->setWaiting();
        const DeviceType key = keyOf(*handle);
        // The list is read again for each handle, so a key whose generation an earlier handle in
        // this loop, or another relation, started is not generated twice.
        const auto list = caches();
        if (list && list->contains(key)) continue;  // ready or being made
        if (!generate(*handle, key)) release(*handle, "its model is unknown");
    }
}

UploadRelation::~UploadRelation() = default;

bool UploadRelation::isFinished() const {
    BW_ASSERT_MAIN_THREAD();
    return handles_.empty() && watched_.empty() && qpoiGenerators_.empty() && !zeqGenerator_;
}

DeviceType UploadRelation::keyOf(DeviceHandle& handle) const {
    BW_ASSERT_MAIN_THREAD();
    DeviceType key = handle.getDeviceType();
    // The whole key selects the cache entry, so the track's own limit is part of what decides
    // which data a device receives.
    if (track_) key.customLowerLimitMicros = track_->getDeviceType().customLowerLimitMicros;
    return key;
}

std::shared_ptr<DataCacheList> UploadRelation::caches() const {
    BW_ASSERT_MAIN_THREAD();
    return track_ ? generatedCachesOf(*track_) : nullptr;
}

bool UploadRelation::generate(DeviceHandle& handle, const DeviceType& key) {
    BW_ASSERT_MAIN_THREAD();
    if (!track_ || key.type == -1) {
        KIT_LOG_INFO(utils::threadLogPrefix() << "Unknow device for upload");
        return false;
    }
    // Qpoi and KX2 handles always get images; a slave gets images only when its key is a KX2 key.
    const bool images = handle.isQpoi() || handle.isKx2() || (handle.isSlave() && key.isKx2());
    if (images) {
        KIT_LOG_INFO(utils::threadLogPrefix()
                     << "Create Qpoi generator for device resolution: " << key.resolution);
        auto generator = std::make_shared<QpoiGenerator>(track_);
        generator->start(key, bank_);
        qpoiGenerators_.push_back(std::move(generator));
        return true;
    }
    // A slave of key type 1 gets a ZeqGenerator for the whole group; each such call replaces the
    // generator held before.
    if (handle.isSlave() && key.type == 1) {
        KIT_LOG_INFO(utils::threadLogPrefix() << "Create Zeq generator ");
        zeqGenerator_ = std::make_shared<ZeqGenerator>(group_);
        zeqGenerator_->generate(key);
        return true;
    }
    KIT_LOG_INFO(utils::threadLogPrefix() << "Unknow device for upload");
    return false;
}

void UploadRelation::release(DeviceHandle& handle, const std::string& why) {
    BW_ASSERT_MAIN_THREAD();
    const std::string name = handle.getName();
    handle.stopWaiting();
    // Setting served makes the next update drop the handle; released_ tells update that its
    // failure is already recorded, so it is not watched.
    handle.served = true;
    released_.insert(&handle);
    failures_.emplace_back(name, why);
    statustext::postWithReason(statustext::nothingUploaded(name), why + ".");
}

void UploadRelation::collectOutcomes() {
    BW_ASSERT_MAIN_THREAD();
    // Any finished state other than CONFIRMED counts as a failure; an empty reason is reported as
    // "not started".
    std::erase_if(watched_, [this](const std::shared_ptr<DeviceHandle>& handle) {
        const UploadOutcome::Result outcome = handle->getUploadOutcome();
        if (outcome.state == UploadOutcome::State::RUNNING) return false;
        if (outcome.state == UploadOutcome::State::CONFIRMED) {
            ++confirmed_;
        } else {
            failures_.emplace_back(handle->getName(),
                                   outcome.reason.empty() ? std::string("not started") : outcome.reason);
        }
        return true;
    });
    // The summary is posted once, and only when no handle is waiting and no outcome is pending.
    // When there are no failures and nothing confirmed, nothing is posted.
    if (summaryPosted_ || !handles_.empty() || !watched_.empty()) return;
    summaryPosted_ = true;
    if (failures_.empty()) {
        if (confirmed_ > 0) postStatusInFull(statustext::uploadFinishedOn(static_cast<size_t>(chosen_)));
        return;
    }
    // For example, two failures out of three chosen devices give the count 2 of 3 and the names "A
    // (offline), B (not started)".
    std::string names;
    for (std::size_t i = 0; i < failures_.size(); ++i)
        names += (i == 0 ? "" : ", ") + failures_[i].first + " (" + failures_[i].second + ")";
    statustext::postWithReason(statustext::uploadFailedOn(failures_.size(), static_cast<size_t>(chosen_)),
                               names);
}

std::vector<std::pair<std::string, std::string>> UploadRelation::takeNewFailures() {
    BW_ASSERT_MAIN_THREAD();
    // With five failures and three already taken, the last two are returned and failuresTaken_
    // becomes five.
    std::vector<std::pair<std::string, std::string>> fresh(
        failures_.begin() + static_cast<long>(failuresTaken_), failures_.end());
    failuresTaken_ = failures_.size();
    return fresh;
}

void UploadRelation::update() {
    BW_ASSERT_MAIN_THREAD();
    for (auto it = handles_.begin(); it != handles_.end();) {
        DeviceHandle& handle = **it;
        // A handle also leaves when an earlier call, such as the constructor's release, already
        // marked it served.
        const bool leaves = serve(handle) || handle.served;
        if (!leaves) {
            ++it;
            continue;
        }
        // served is cleared on leaving, so the flag does not keep the device marked when a later
        // relation takes it.
        handle.served = false;
        KIT_LOG_INFO(utils::threadLogPrefix()
                     << "Device:" << handle.getName() << " go out from upload manager");
        if (released_.erase(&handle) == 0) watched_.push_back(*it);
        it = handles_.erase(it);
    }
    collectOutcomes();
    // Generators are dropped once done; the data they made stays in the track's cache list.
    std::erase_if(qpoiGenerators_, [](const auto& generator) {
        if (!generator->isDone()) return false;
        KIT_LOG_INFO(utils::threadLogPrefix() << "Close composing qpoi...");
        return true;
    });
    // The log line is written on every frame while the generator exists; the generator is reset
    // only once it reports done.
    if (zeqGenerator_) {
        KIT_LOG_INFO(utils::threadLogPrefix() << "Close composing zeq...");
        if (zeqGenerator_->isDone()) zeqGenerator_.reset();
    }
}

bool UploadRelation::serve(DeviceHandle& handle) {
    BW_ASSERT_MAIN_THREAD();
    // A served handle leaves. A handle that is no longer waiting and not served stays and is
    // visited again.
    if (handle.served || !handle.isWaiting()) return handle.served;
    const DeviceType key = keyOf(handle);
    auto list = caches();
    if (!list || !list->contains(key)) {
        // The track changed while its data was being made and the cache was emptied: make it again.
        if (!generate(handle, key)) release(handle, "its model is unknown");
        return handle.served;
    }
    // A busy device or data not yet ready is tried again in a later frame.
    if (handle.isBusy() || !list->isReady(key)) return false;

    if (handle.isQpoi() || handle.isKx2()) {
        const auto script = list->getQpoiScript(key);
        // An empty script is what the generator stores when no element lies in the show range.
        if (script->empty()) {
            release(handle, "the show holds nothing for it");
            return true;
        }
        KIT_LOG_INFO(utils::threadLogPrefix() << "Set Qpoi device to serial upload:" << handle.getName());
        handle.uploadQpoiSequence(bank_, group_->getName(), script, list->getSize(key));
        // A device that became busy in the meantime refuses and stays waiting: try again later.
        return !handle.isWaiting() || handle.isUploading();
    }
    // A handle that is neither Qpoi, KX2 nor slave stays in the list without an upload.
    if (!handle.isSlave()) return false;
    if (!handle.isOnline()) {
        release(handle, "the prop is offline");
        return true;
    }
    // While the device list runs a remote upload, the slaves wait for a later frame.
    if (deviceList_ && deviceList_->isRemoteUploading()) return false;
    if (key.type == 1) {
        const auto commands = list->getZeqData(key);
        if (commands.empty()) {
            release(handle, "the show holds nothing for it");
            return true;
        }
        KIT_LOG_INFO(utils::threadLogPrefix()
                     << "Set Kx slave device to remote upload: " << handle.getName());
        handle.uploadZeqSequence(bank_, commands);
        if (handle.isWaiting()) handle.stopWaiting();
        return true;
    }
    const auto script = list->getQpoiScript(key);
    if (script->empty()) {
        release(handle, "the show holds nothing for it");
        return true;
    }
    KIT_LOG_INFO(utils::threadLogPrefix() << "Set KX2 device to remote upload:" << handle.getName());
    handle.uploadQpoiSequence(bank_, group_->getName(), script, list->getSize(key));
    // Waiting is ended here without a check, so the slave leaves whether or not the upload began.
    handle.stopWaiting();
    return true;
}

}  // namespace bw
