/*
 * Holds a Qpoi script as a shared immutable string behind the mutex; readers keep the string they
 * got while a later set swaps in another.
 */
#include "show/QpoiCache.h"

namespace bw {

void QpoiCache::setQpoiData(std::string script) {
    // Built before locking, so the lock covers only the pointer swap.
    auto shared = std::make_shared<const std::string>(std::move(script));
    std::lock_guard lock(mutex_);
    script_ = std::move(shared);
    ready_ = true;
}

void QpoiCache::setZeqData(const ZeqCommandList&) {}

std::string QpoiCache::getQpoiData() const {
    return *getQpoiScript();
}

std::shared_ptr<const std::string> QpoiCache::getQpoiScript() const {
    std::lock_guard lock(mutex_);
    return script_;
}

}  // namespace bw
