#pragma once
// A test build's probe for tests that read a worker's result too early. A worker that publishes what
// it did in more than one step (frees the port, then says how the upload ended) calls plantedPause()
// between the steps. In a build configured with -DBW_PLANTED_PAUSES=ON the call sleeps 200 ms, so a
// test that waits for the first step and then reads the second fails every time instead of once in a
// while on a loaded machine; in every other build it sleeps not at all. Any thread may call it.
//
// A place may be named, so that a test can act at that very moment in any build: a PauseHook set for
// the name runs on the pausing thread, before the sleep, each time that place is reached. Unnamed
// places and places without a hook cost one relaxed atomic load.

#include <functional>
#include <string>
#include <string_view>

namespace kit {

void plantedPause(std::string_view place = {});

// Runs `action` at every plantedPause(place) while it lives; the place's earlier hook, if any, is
// replaced and comes back when this one goes. Made and destroyed by a test's own thread; the action
// runs on whichever thread reaches the place, so it must be safe there. The destructor waits for a
// running action to return.
class PauseHook {
public:
    PauseHook(std::string place, std::function<void()> action);
    ~PauseHook();
    PauseHook(const PauseHook&) = delete;
    PauseHook& operator=(const PauseHook&) = delete;

private:
    friend void plantedPause(std::string_view place);
    std::string place;
    std::function<void()> action;
    PauseHook* previous = nullptr;
};

}  // namespace kit
