#include "show/KxCache.h"

namespace bw {

void KxCache::setQpoiData(const std::string&) {}

void KxCache::setZeqData(const ZeqCommandList& list) {
    std::lock_guard lock(mutex_);
    list_ = list;
    ready_ = true;
}

ZeqCommandList KxCache::getZeqData() const {
    std::lock_guard lock(mutex_);
    return list_;
}

}  // namespace bw
