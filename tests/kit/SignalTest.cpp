#include "kit/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SignalTest, CallsSubscribersInOrderUntilTheirConnectionGoes) {
    kit::Signal<int&> signal;
    std::vector<std::string> calls;
    auto a = signal.connect([&](int& v) { calls.push_back("a" + std::to_string(v++)); });
    {
        auto b = signal.connect([&](int& v) { calls.push_back("b" + std::to_string(v)); });
        int value = 1;
        signal.emit(value);
        EXPECT_EQ(value, 2);  // the argument travels by reference through every subscriber
    }
    int value = 5;
    signal.emit(value);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b2", "a5"}));

    kit::Connection moved = std::move(a);
    EXPECT_FALSE(a.connected());
    moved.disconnect();
    signal.emit(value);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_TRUE(signal.empty());
}

TEST(SignalTest, SubscribersMayDisconnectDuringEmission) {
    kit::Signal<> signal;
    int first = 0, second = 0;
    kit::Connection b;
    auto a = signal.connect([&] {
        ++first;
        b.disconnect();  // the later subscriber is not called any more, not even now
    });
    b = signal.connect([&] { ++second; });
    signal.emit();
    signal.emit();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST(SignalTest, AConnectionMayOutliveItsSignal) {
    kit::Connection c;
    {
        auto signal = std::make_unique<kit::Signal<>>();
        c = signal->connect([] {});
    }
    c.disconnect();  // must not touch the freed signal (AddressSanitizer would say)
    SUCCEED();
}

}  // namespace
