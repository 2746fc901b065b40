/*
 * Keeps the context-alive flag in one atomic that any thread may read or set.
 */
#include "kit/GlContext.h"

#include <atomic>

namespace kit::gl {
namespace {
std::atomic<bool> alive{false};
}

bool contextAlive() {
    return alive.load();
}
void setContextAlive(bool a) {
    alive.store(a);
}

}  // namespace kit::gl
