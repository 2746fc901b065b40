#include "kit/Clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

TEST(Clock, ThreadIdIsTheOsId) {
    uint32_t main = kit::threadId();
    EXPECT_EQ(main, static_cast<uint32_t>(getpid()));  // the main thread's id is the process id
    EXPECT_EQ(kit::threadId(), main);
    uint32_t other = 0;
    std::thread([&] { other = kit::threadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, main);
}

TEST(Clock, ElapsedSecondsIsMonotonicOnEveryThreadAndResets) {
    auto readMany = [] {
        double last = kit::elapsedSeconds();
        for (int i = 0; i < 10000; ++i) {
            double now = kit::elapsedSeconds();
            if (now < last) return false;
            last = now;
        }
        return true;
    };
    bool otherOk = false;
    std::thread t([&] { otherOk = readMany(); });
    EXPECT_TRUE(readMany());
    t.join();
    EXPECT_TRUE(otherOk);

    // After a reset the clock counts from the reset: never more than the time the reset took to see.
    EXPECT_GT(kit::elapsedSeconds(), 0.0);
    auto t0 = std::chrono::steady_clock::now();
    kit::resetClock();
    double after = kit::elapsedSeconds();
    std::chrono::duration<double> bound = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(after, 0.0);
    EXPECT_LE(after, bound.count());
}
