/*
 * Keeps a track's entries in a mutex-guarded vector and forwards each keyed call to the first
 * entry that matches. A lookup copies the entry's shared_ptr out under the list lock and calls the
 * entry only after releasing it. getMaxProgress and getGeneratingBank instead read each entry
 * while still holding the list lock, so the lock order is always list first, then entry. The two
 * free functions reach the list through the track's generic cache slot.
 */
#include "show/DataCacheList.h"

#include <algorithm>

#include "kit/ThreadCheck.h"
#include "show/KxCache.h"
#include "show/QpoiCache.h"

namespace bw {

// Nothing is taken from other: assignment only empties this list, just as a copy starts empty.
// Self-assignment keeps the entries.
DataCacheList& DataCacheList::operator=(const DataCacheList& other) {
    if (this != &other) clear();
    return *this;
}

bool DataCacheList::contains(const DeviceType& key) const {
    return find(key) != nullptr;
}

// The entry is built before the lock is taken, so construction never holds up other threads. With
// no check for an existing key, a second reserve of the same key adds an entry that find never
// returns.
std::shared_ptr<DataCache> DataCacheList::reserve(const DeviceType& key) {
    std::shared_ptr<DataCache> entry;
    if (key.supportsImages()) {
        entry = std::make_shared<QpoiCache>(key);
    } else {
        entry = std::make_shared<KxCache>(key);
    }
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    return entry;
}

// The copied shared_ptr keeps the entry alive for the caller even if clear() runs meanwhile.
std::shared_ptr<DataCache> DataCacheList::find(const DeviceType& key) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->getKey() == key) return entry;
    }
    return nullptr;
}

bool DataCacheList::isReady(const DeviceType& key) const {
    const auto entry = find(key);
    return entry && entry->isReady();
}

void DataCacheList::setSize(const DeviceType& key, int32_t size) {
    if (const auto entry = find(key)) entry->setSize(size);
}

int32_t DataCacheList::getSize(const DeviceType& key) const {
    const auto entry = find(key);
    return entry ? entry->getSize() : 0;
}

void DataCacheList::setBank(const DeviceType& key, int32_t bank) {
    if (const auto entry = find(key)) entry->setBank(bank);
}

void DataCacheList::setProgress(const DeviceType& key, int32_t percent) {
    if (const auto entry = find(key)) entry->setProgress(percent);
}

void DataCacheList::setQpoiData(const DeviceType& key, std::string script) {
    if (const auto entry = find(key)) entry->setQpoiData(std::move(script));
}

void DataCacheList::setZeqData(const DeviceType& key, const ZeqCommandList& list) {
    if (const auto entry = find(key)) entry->setZeqData(list);
}

std::string DataCacheList::getQpoiData(const DeviceType& key) const {
    const auto entry = find(key);
    return entry ? entry->getQpoiData() : std::string();
}

// A single shared empty string answers for missing keys, which keeps the never-null promise
// without allocating on each call.
std::shared_ptr<const std::string> DataCacheList::getQpoiScript(const DeviceType& key) const {
    static const auto empty = std::make_shared<const std::string>();
    const auto entry = find(key);
    return entry ? entry->getQpoiScript() : empty;
}

ZeqCommandList DataCacheList::getZeqData(const DeviceType& key) const {
    const auto entry = find(key);
    return entry ? entry->getZeqData() : ZeqCommandList();
}

// Starting at -1 makes an empty list, or one with nothing generating, report -1. Progresses of -1,
// 40 and 75 give 75.
int32_t DataCacheList::getMaxProgress() const {
    std::lock_guard lock(mutex_);
    int32_t progress = -1;
    for (const auto& entry : entries_) progress = std::max(progress, entry->getProgress());
    return progress;
}

// Generating means a progress of 0 or more. With entries at -1, 20 and 60, the bank of the entry
// at 20 is returned, because it comes first.
int32_t DataCacheList::getGeneratingBank() const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->getProgress() >= 0) return entry->getBank();
    }
    return 0;
}

std::size_t DataCacheList::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void DataCacheList::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// The static_pointer_cast is unchecked, so it relies on the slot holding only a DataCacheList, as
// generatedCachesOf does.
std::shared_ptr<DataCacheList> dataCachesOf(Track& track) {
    BW_ASSERT_MAIN_THREAD();
    auto& slot = track.getDataCaches();
    if (!slot) slot = std::make_shared<DataCacheList>();
    return std::static_pointer_cast<DataCacheList>(slot);
}

// Unlike dataCachesOf, this never creates the list, so a null result means nothing has been
// generated yet.
std::shared_ptr<DataCacheList> generatedCachesOf(const Track& track) {
    BW_ASSERT_MAIN_THREAD();
    // Only the compiler fills the slot, and only with its list.
    return std::static_pointer_cast<DataCacheList>(track.getDataCaches());
}

}  // namespace bw
