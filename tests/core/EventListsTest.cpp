#include "core/EventLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw {
namespace {

// The program-wide lists keep their callbacks for the whole run, so these tests use lists of their own
// with the same signatures rather than registering callbacks that would outlive the test.

TEST(EventListsTest, RaiseCallsEveryCallbackInRegistrationOrderWithTheArgument) {
    EventList<int32_t> seek;  // as cursorSeekListeners: the transport registers before the music
    std::vector<std::string> calls;
    seek.add([&](int32_t ms) { calls.push_back("transport " + std::to_string(ms)); });
    seek.add([&](int32_t ms) { calls.push_back("music " + std::to_string(ms)); });
    seek.raise(1500);
    seek.raise(-20);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"transport 1500", "music 1500", "transport -20", "music -20"}));
}

TEST(EventListsTest, RaisingAnEmptyListDoesNothing) {
    EventList<> empty;
    empty.raise();
    EventList<const std::vector<int32_t>&> snapTimes;
    snapTimes.add({});  // an empty function is not registered
    EXPECT_TRUE(snapTimes.empty());
    snapTimes.raise({1, 2, 3});
}

TEST(EventListsTest, ReferenceArgumentsReachEveryCallbackUnchanged) {
    EventList<const std::vector<int32_t>&> snapTimes;
    std::vector<std::vector<int32_t>> seen;
    snapTimes.add([&](const std::vector<int32_t>& times) { seen.push_back(times); });
    snapTimes.add([&](const std::vector<int32_t>& times) { seen.push_back(times); });
    snapTimes.raise({0, 250, 1000});
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>(2, {0, 250, 1000})));

    EventList<const kit::ColorA&> rulerColor;
    kit::ColorA got;
    rulerColor.add([&](const kit::ColorA& c) { got = c; });
    rulerColor.raise(kit::ColorA(1, 0.7f, 0.1f, 0.6f));
    EXPECT_EQ(got, kit::ColorA(1, 0.7f, 0.1f, 0.6f));
}

// A callback that registers another one (a component built in response to an event) must not disturb
// the raise in progress: the newcomer is called from the next raise on. Many registrations force the
// list to grow while the running callback executes.
TEST(EventListsTest, CallbackRegisteredDuringARaiseJoinsTheNextRaise) {
    EventList<ElementType> kinds;
    std::vector<int> calls;
    kinds.add([&](ElementType kind) {
        calls.push_back(static_cast<int>(kind));
        if (kinds.size() == 1)
            for (int i = 0; i < 64; ++i) kinds.add([&calls, i](ElementType) { calls.push_back(-1 - i); });
    });
    kinds.raise(ElementType::Track);
    EXPECT_EQ(calls, std::vector<int>{1000});
    calls.clear();
    kinds.raise(ElementType::Empty);
    ASSERT_EQ(calls.size(), 65u);
    EXPECT_EQ(calls.front(), 0);
    EXPECT_EQ(calls[1], -1);
    EXPECT_EQ(calls.back(), -64);
}

}  // namespace
}  // namespace bw
