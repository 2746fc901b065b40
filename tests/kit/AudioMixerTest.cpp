/*
 * Checks the mixer that sums started players into interleaved output frames. The tests cover how
 * source channels map to output channels, summing and limiting to [-1, 1], silence while disabled,
 * and how players join, leave or move between mixers. Each test builds players from literal
 * buffers through playerOf and reads the result through pull. The last test changes the set of
 * players on the main thread while a second thread keeps mixing.
 */
#include "kit/AudioMixer.h"

#include "kit/Errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kit::audio {
namespace {

// Wraps the channels in a 1000 Hz buffer and starts the player, so it sounds from frame 0 once it
// is added to an enabled mixer.
std::shared_ptr<Player> playerOf(std::vector<std::vector<float>> channels) {
    auto b = std::make_shared<Buffer>();
    b->sampleRate = 1000;
    b->channels = std::move(channels);
    auto p = std::make_shared<Player>(b);
    p->start();
    return p;
}

// Prefills with -9, a value no case expects, so any frame the mixer leaves unwritten fails the
// comparison; the buffer holds frames times the mixer's channel count.
std::vector<float> pull(Mixer& m, size_t frames) {
    std::vector<float> out(frames * size_t(m.channels()), -9);
    m.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, RoutesChannelsToTheOutput) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> channels;
        int outputs;
        std::vector<float> expected;  // interleaved
    };
    // Mono is copied to every output, source channels beyond the output count are dropped, and
    // outputs beyond the source channels get 0.
    const std::vector<Case> cases = {
        {"mono on both sides", {{0.1f, 0.2f}}, 2, {0.1f, 0.1f, 0.2f, 0.2f}},
        {"stereo apart", {{0.1f, 0.2f}, {0.3f, 0.4f}}, 2, {0.1f, 0.3f, 0.2f, 0.4f}},
        {"extra channels left out", {{0.1f}, {0.2f}, {0.3f}}, 2, {0.1f, 0.2f}},
        {"stereo into a wider output", {{0.1f}, {0.2f}}, 3, {0.1f, 0.2f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m(c.outputs);
        m.setEnabled(true);
        m.add(playerOf(c.channels));
        // The frame count is the interleaved length over the outputs: the first case's 4 values on
        // 2 outputs pull 2 frames.
        EXPECT_EQ(pull(m, c.expected.size() / size_t(c.outputs)), c.expected);
    }
}

TEST(AudioMixer, SumsPlayersAndLimitsTheResult) {
    Mixer m(1);
    m.setEnabled(true);
    m.add(playerOf({{0.25f, 0.75f, -0.75f}}));
    m.add(playerOf({{0.25f, 0.75f, -0.75f}}));
    // Here 0.75 + 0.75 = 1.5 is limited to 1.0 and -1.5 to -1.0, while 0.25 + 0.25 stays 0.5.
    EXPECT_EQ(pull(m, 3), (std::vector<float>{0.5f, 1.0f, -1.0f}));
}

TEST(AudioMixer, DisabledMixerIsSilentAndHoldsItsPlayers) {
    Mixer m(1);
    auto p = playerOf({{0.1f, 0.2f}});
    m.add(p);
    EXPECT_FALSE(m.enabled());
    EXPECT_EQ(pull(m, 2), (std::vector<float>{0, 0}));
    // A disabled mixer leaves the player's position at 0, so enabling it plays from the first
    // frame.
    EXPECT_EQ(p->position(), 0u);
    m.setEnabled(true);
    EXPECT_EQ(pull(m, 1), (std::vector<float>{0.1f}));
}

TEST(AudioMixer, DisconnectedPlayersNeitherSoundNorAdvance) {
    Mixer m(1);
    m.setEnabled(true);
    auto a = playerOf({{0.1f, 0.2f}});
    auto b = playerOf({{0.3f, 0.4f}});
    m.add(a);
    m.add(b);
    m.add(a);  // once only
    EXPECT_EQ(m.playerCount(), 2u);

    // disconnect takes the player off the mixer from the player's side, and it does not advance
    // while off.
    a->disconnect();
    EXPECT_FALSE(a->connected());
    EXPECT_EQ(m.playerCount(), 1u);
    EXPECT_EQ(pull(m, 1), (std::vector<float>{0.3f}));
    EXPECT_EQ(a->position(), 0u);

    // A player moved to another mixer leaves the first.
    Mixer other(1);
    // Adding b to other drops it from m, which then has no players and outputs 0.
    other.add(b);
    EXPECT_EQ(pull(m, 1), (std::vector<float>{0}));
    EXPECT_EQ(m.playerCount(), 0u);

    m.add(a);
    m.removeAll();
    EXPECT_EQ(m.playerCount(), 0u);
    EXPECT_FALSE(a->connected());
    EXPECT_TRUE(b->connected());  // still in the other mixer
    // A count of 1 means only the test's own pointer is left after removeAll.
    EXPECT_EQ(a.use_count(), 1);  // the mixer let go of it
}

// The music loader replaces players while the audio thread mixes. A missing lock shows as a data race
// in a ThreadSanitizer build (BW_TSAN), and often as a use of freed memory under AddressSanitizer.
TEST(AudioMixer, GraphChangesWhileMixing) {
    Mixer m(2);
    m.setEnabled(true);
    std::atomic<bool> done{false};
    // Every mixed value must stay within [-1, 1] while the main thread adds, seeks, disconnects
    // and clears players; i % 3 and i % 7 vary which of these each round does.
    std::thread audio([&] {
        std::vector<float> out(2 * 64);
        while (!done) {
            m.mix(out.data(), 64);
            for (float v : out) ASSERT_TRUE(v >= -1 && v <= 1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        auto p = playerOf({std::vector<float>(100, 0.5f)});
        m.add(p);
        p->seek(0.05);
        if (i % 3 == 0) p->disconnect();
        if (i % 7 == 0) m.removeAll();
    }
    done = true;
    audio.join();
}

}  // namespace
}  // namespace kit::audio
