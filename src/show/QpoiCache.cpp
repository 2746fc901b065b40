#include "show/QpoiCache.h"

namespace bw {

void QpoiCache::setQpoiData(const std::string& script) {
    std::lock_guard lock(mutex_);
    script_ = script;
    ready_ = true;
}

void QpoiCache::setZeqData(const ZeqCommandList&) {}

std::string QpoiCache::getQpoiData() const {
    std::lock_guard lock(mutex_);
    return script_;
}

}  // namespace bw
