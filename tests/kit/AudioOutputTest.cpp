#include "kit/AudioOutput.h"

#include "kit/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kit::audio {
namespace {

// The tests run with SDL_AUDIODRIVER=dummy: a device that plays into nothing but runs its callback.
TEST(AudioOutput, OpensTheDefaultDevice) {
    Output out;
    EXPECT_GT(out.sampleRate(), 0);
    EXPECT_EQ(out.channels(), 2);
    EXPECT_FALSE(out.deviceName().empty());
    EXPECT_FALSE(out.enabled());

    auto b = std::make_shared<Buffer>();
    b->sampleRate = out.sampleRate();
    b->channels = {std::vector<float>(16, 0.25f)};
    auto p = std::make_shared<Player>(b);
    out.add(p);
    EXPECT_TRUE(p->connected());
    out.setEnabled(true);
    EXPECT_TRUE(out.enabled());
    out.setEnabled(false);
    out.removeAll();
    EXPECT_FALSE(p->connected());
}

TEST(AudioOutput, GetKeepsOneOutput) {
    Output& a = Output::get();
    EXPECT_EQ(&a, &Output::get());
    EXPECT_GT(a.sampleRate(), 0);
}

TEST(AudioOutputDeathTest, NoDeviceRaisesNoAudioOutput) {
    // A fresh process, so that no audio system is running yet when the bogus driver is chosen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            try {
                Output out;
            } catch (const NoAudioOutput&) {
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kit::audio
