// The track list's image operations: replacing selected elements with a library picture, and
// keeping the project's image store in step with the elements that use it.

#include <algorithm>

#include "core/ActionQueue.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/ImgElement.h"
#include "model/TrackList.h"

namespace bw {

namespace {

bool storeHas(const ImageStore& store, int32_t id) {
    const auto& entries = store.getEntries();
    return std::any_of(entries.begin(), entries.end(), [id](const ImageStoreEntry& e) { return e.id == id; });
}

}  // namespace

void TrackList::replaceSelectedWithImage(const LibraryPick& pick) {
    BW_ASSERT_MAIN_THREAD();
    if (!imageTemplateMaker_) return;
    replaceSelectedWithImage(imageTemplateMaker_(pick, imageStore_));
}

void TrackList::replaceSelectedWithImage(const ElementPtr& templateElement) {
    BW_ASSERT_MAIN_THREAD();
    const auto image = std::dynamic_pointer_cast<ImgElement>(templateElement);
    if (!image) return;
    const int32_t id = image->getImageId();
    // Every element must find its picture in the store; a template whose picture is not there
    // would leave the replaced elements pointing to nothing.
    if (!storeHas(imageStore_, id)) {
        KIT_LOG_ERROR("Image " << id << " is not in the project's images; nothing replaced");
        return;
    }
    bool replaced = false;
    for (const TrackPtr& t : getTracks()) {
        const ElementVector selected = t->getSelectedElements();
        if (selected.empty()) continue;
        const DeviceType& d = t->getDeviceType();
        ElementVector made;
        for (const ElementPtr& e : selected) {
            ElementPtr n;
            if (auto copy = std::dynamic_pointer_cast<ImgElement>(e->clone())) {
                // An image keeps its sizing, transformations and adjustments and shows the new picture.
                copy->setImage(&imageStore_, id, imageStore_.getSurface(id), imageStore_.getTexture(id));
                n = copy;
            } else {
                n = templateElement->clone();
            }
            n->startTime = e->startTime;
            n->endTime = e->endTime;
            n->lockSizing = e->lockSizing;
            if (e->isLockSizing()) n->setRepeats(e->getRepeats(d), d);
            made.push_back(std::move(n));
        }
        t->deleteSelectedElements();
        t->insertElements(made);
        replaced = true;
    }
    clearDataCaches();
    // A new picture on an image element with unchanged times and sizing escapes the elements' own
    // change check, so the step is recorded here.
    if (replaced) {
        significantChange_ = true;
        pushAction(ACTION_RECORD_HISTORY);
    }
}

std::set<int32_t> TrackList::collectUsedImageIds() const {
    BW_ASSERT_MAIN_THREAD();
    std::set<int32_t> ids;
    for (const ImageIdsProvider& p : imageIdsProviders_) ids = p.callback(std::move(ids));
    for (const TrackPtr& t : getTracks(true)) {
        for (const ElementPtr& e : t->getElements()) {
            const int32_t id = e->getImageId();
            if (id >= 0) ids.insert(id);
        }
    }
    return ids;
}

void TrackList::removeUnusedImages() {
    BW_ASSERT_MAIN_THREAD();
    const std::set<int32_t> used = collectUsedImageIds();
    std::erase_if(imageStore_.getEntries(),
                  [&used](const ImageStoreEntry& e) { return !used.contains(e.id); });
}

void TrackList::restoreMissingImages(const std::vector<ImageStoreEntry>& previous) {
    BW_ASSERT_MAIN_THREAD();
    auto& entries = imageStore_.getEntries();
    for (int32_t id : collectUsedImageIds()) {
        if (storeHas(imageStore_, id)) continue;
        const auto it = std::find_if(previous.begin(), previous.end(),
                                     [id](const ImageStoreEntry& e) { return e.id == id; });
        if (it != previous.end()) {
            entries.push_back(*it);
        } else {
            KIT_LOG_ERROR("Image " << id << " is used but no longer in the project's images");
        }
    }
}

}  // namespace bw
