#include "kit/PlantedPause.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kit {

namespace {

// The hooks by place. Held while an action runs, so that a hook cannot go while its action runs; an
// action must therefore not make or end a hook itself.
std::recursive_mutex hookMutex;
std::map<std::string, PauseHook*, std::less<>> hooks;
std::atomic<bool> anyHook{false};

}  // namespace

void plantedPause(std::string_view place) {
    if (!place.empty() && anyHook.load(std::memory_order_relaxed)) {
        std::lock_guard lock(hookMutex);
        if (const auto it = hooks.find(place); it != hooks.end() && it->second->action) it->second->action();
    }
#if BW_PLANTED_PAUSES
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
#endif
}

PauseHook::PauseHook(std::string placeName, std::function<void()> act)
    : place(std::move(placeName)), action(std::move(act)) {
    std::lock_guard lock(hookMutex);
    if (const auto it = hooks.find(place); it != hooks.end()) previous = it->second;
    hooks[place] = this;
    anyHook = true;
}

PauseHook::~PauseHook() {
    std::lock_guard lock(hookMutex);
    if (previous)
        hooks[place] = previous;
    else
        hooks.erase(place);
    anyHook = !hooks.empty();
}

}  // namespace kit
