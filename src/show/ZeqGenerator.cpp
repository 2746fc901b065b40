/*
 * Makes a Zeq show for a track group. generate reserves a cache entry on the track from getTrackA
 * for the key, has KxExport write the group's script, parses it with ZeqCommandList and stores the
 * list. The track is looked up once at construction, so a group without it makes every generate
 * return false.
 */
#include "show/ZeqGenerator.h"

#include "kit/ThreadCheck.h"

#include <exception>
#include <utility>

#include "comm/ZeqCommandList.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "show/DataCacheList.h"
#include "show/KxExport.h"
#include "utils/TextUtils.h"

namespace bw {

ZeqGenerator::ZeqGenerator(std::shared_ptr<TrackGroup> group)
    : group_(std::move(group)), track_(group_ ? group_->getTrackA() : nullptr) {
    BW_ASSERT_MAIN_THREAD();
}

bool ZeqGenerator::generate(const DeviceType& key) {
    BW_ASSERT_MAIN_THREAD();
    // done_ is set before any check, so isDone reports true even when generate returns false for a
    // missing track.
    done_ = true;
    if (!track_) return false;
    const auto caches = dataCachesOf(*track_);
    const auto entry = caches->reserve(key);
    KIT_LOG_INFO(utils::threadLogPrefix() << "Generating Zeq...");

    std::string error;
    try {
        ZeqParseResult result = ZeqCommandList::parse(KxExport().writeTrackScript(group_));
        if (result) {
            entry->setZeqData(*result.list);
            return true;
        }
        error = result.error;
    } catch (const std::exception& e) {
        error = kit::typeName(e) + ": " + e.what();
    }
    KIT_LOG_ERROR(utils::threadLogPrefix() << "Zeq show of " << group_->getName() << " not made: " << error);
    statustext::postWithReason(statustext::showNotMade(group_->getName()), error);
    // Ready but empty: the upload leaves the device alone instead of waiting for data forever.
    entry->setZeqData(ZeqCommandList());
    return false;
}

}  // namespace bw
