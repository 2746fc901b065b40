#pragma once
// Drives the firmware wizard as its window does, frame by frame, in the end-to-end tests.

#include "firmware/UpdateFwManager.h"
#include "support/Eventually.h"

namespace bw::test {

// Runs frames of the wizard (its presence checks and its page) until it reaches the state; whether it
// did before the wait ran out.
inline bool wizardReaches(UpdateFwManager& wizard, int state) {
    return eventually([&] {
        wizard.update();
        (void)wizard.updatePage();
        return wizard.getState() == state;
    });
}

}  // namespace bw::test
