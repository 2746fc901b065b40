#include "kit/PlantedPause.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// A hook acts at its own place only, on the thread that reaches it, and the place's earlier hook comes
// back when a later one goes.
TEST(PlantedPause, AHookActsAtItsPlaceOnlyAndGivesItBackWhenItGoes) {
    std::vector<std::string> seen;
    kit::plantedPause("nobody listens");
    {
        kit::PauseHook outer("here", [&] { seen.push_back("outer"); });
        {
            kit::PauseHook inner("here", [&] { seen.push_back("inner"); });
            kit::PauseHook elsewhere("there", [&] { seen.push_back("there"); });
            kit::plantedPause("here");
            kit::plantedPause();
            std::thread([] { kit::plantedPause("there"); }).join();
        }
        kit::plantedPause("here");
    }
    kit::plantedPause("here");
    EXPECT_EQ(seen, (std::vector<std::string>{"inner", "there", "outer"}));
}
