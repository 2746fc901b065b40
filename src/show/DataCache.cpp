/*
 * Getters and setters for the fields that every entry kind shares; each takes the entry's own
 * mutex, so a generating thread's write never overlaps a main-thread read.
 */
#include "show/DataCache.h"

namespace bw {

// There is no setter for ready_ here: the subclasses set it under this same lock while storing
// their data.
bool DataCache::isReady() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

int32_t DataCache::getSize() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void DataCache::setSize(int32_t size) {
    std::lock_guard lock(mutex_);
    size_ = size;
}

int32_t DataCache::getProgress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void DataCache::setProgress(int32_t percent) {
    std::lock_guard lock(mutex_);
    progress_ = percent;
}

int32_t DataCache::getBank() const {
    std::lock_guard lock(mutex_);
    return bank_;
}

void DataCache::setBank(int32_t bank) {
    std::lock_guard lock(mutex_);
    bank_ = bank;
}

}  // namespace bw
