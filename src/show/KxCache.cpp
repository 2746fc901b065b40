/*
 * Stores and reads a KX1 entry's Zeq list under the base-class mutex, and sets the ready flag in
 * the same lock. The Qpoi operations do nothing or return one shared empty script.
 */
#include "show/KxCache.h"

namespace bw {

void KxCache::setQpoiData(std::string) {}

std::shared_ptr<const std::string> KxCache::getQpoiScript() const {
    static const auto empty = std::make_shared<const std::string>();
    return empty;
}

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
