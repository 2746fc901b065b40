/*
 * Checks a player's own state through a mixer: position, enabled flag, gain, seeking, ending, and
 * the buffers it refuses. The tests play tenFrames, whose values identify each frame, through Rig,
 * and compare the pulled output with frames(), which turns frame indices into expected values and
 * -1 into silence. A player advances and sounds only while enabled, and disables itself once its
 * position reaches the buffer's end.
 */
#include "kit/AudioPlayer.h"

#include "kit/AudioMixer.h"
#include "kit/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kit::audio {
namespace {

// Ten mono frames at 1000 Hz (one frame per millisecond) whose values name them: frame i is
// (i + 1) / 100.
std::shared_ptr<const Buffer> tenFrames() {
    auto b = std::make_shared<Buffer>();
    b->sampleRate = 1000;
    b->channels.resize(1);
    for (int i = 0; i < 10; ++i) b->channels[0].push_back(float(i + 1) / 100);
    return b;
}

// A one-channel mixer with one player on it; pull() mixes n frames and returns them.
struct Rig {
    Mixer mixer{1};
    // The player starts neither enabled nor moved; each test decides whether to start, enable or
    // seek it.
    std::shared_ptr<Player> player = std::make_shared<Player>(tenFrames());
    Rig() {
        mixer.setEnabled(true);
        mixer.add(player);
    }
    std::vector<float> pull(size_t n) {
        // Prefilled with -9, so a frame past the player's end must be written as 0 by the mixer to
        // match.
        std::vector<float> out(n, -9);
        mixer.mix(out.data(), n);
        return out;
    }
};

// For example frames({8, 9, -1}) gives {0.09, 0.1, 0}: index i maps to (i + 1) / 100 as in
// tenFrames, and a negative index to silence.
std::vector<float> frames(std::initializer_list<int> ids) {
    std::vector<float> v;
    for (int id : ids) v.push_back(id < 0 ? 0.0f : float(id + 1) / 100);
    return v;
}

TEST(AudioPlayer, NewPlayerIsStoppedAtZeroWithUnitGain) {
    Player p(tenFrames());
    EXPECT_EQ(p.frames(), 10u);
    // Ten frames at 1000 Hz last 0.01 s.
    EXPECT_DOUBLE_EQ(p.seconds(), 0.01);
    EXPECT_EQ(p.position(), 0u);
    EXPECT_FALSE(p.enabled());
    EXPECT_EQ(p.gain(), 1.0f);
    ASSERT_EQ(p.channel(0).size(), 10u);
    EXPECT_EQ(p.channel(0)[9], 0.1f);
    // A channel past the buffer's channel count gives an empty vector.
    EXPECT_TRUE(p.channel(1).empty());
}

TEST(AudioPlayer, RunsToItsEndThenDisablesItself) {
    Rig r;
    r.player->start();
    EXPECT_EQ(r.pull(4), frames({0, 1, 2, 3}));
    EXPECT_EQ(r.pull(4), frames({4, 5, 6, 7}));
    // Four frames are asked for with two left: frames 8 and 9 play, then zeros, and the position
    // stops at 10.
    EXPECT_EQ(r.pull(4), frames({8, 9, -1, -1}));
    EXPECT_EQ(r.player->position(), 10u);
    EXPECT_FALSE(r.player->enabled());
    EXPECT_EQ(r.pull(2), frames({-1, -1}));

    // Enabling at the end plays nothing and disables again; start plays from the beginning.
    r.player->enable();
    EXPECT_EQ(r.pull(1), frames({-1}));
    EXPECT_FALSE(r.player->enabled());
    r.player->start();
    EXPECT_EQ(r.pull(2), frames({0, 1}));
}

TEST(AudioPlayer, EndingExactlyOnABlockBoundaryDisables) {
    Rig r;
    r.player->start();
    // Pulling exactly the remaining 10 frames must still disable the player, without another pull.
    r.pull(10);
    EXPECT_EQ(r.player->position(), 10u);
    EXPECT_FALSE(r.player->enabled());
}

TEST(AudioPlayer, DisableKeepsThePositionStopRewinds) {
    Rig r;
    r.player->start();
    r.pull(3);
    r.player->disable();
    EXPECT_EQ(r.pull(2), frames({-1, -1}));
    EXPECT_EQ(r.player->position(), 3u);
    r.player->enable();
    EXPECT_EQ(r.pull(2), frames({3, 4}));
    r.player->stop();
    EXPECT_FALSE(r.player->enabled());
    EXPECT_EQ(r.player->position(), 0u);
    EXPECT_EQ(r.pull(1), frames({-1}));
}

TEST(AudioPlayer, SeekMovesToTheFrameAtThatTimeClamped) {
    struct Case {
        double seconds;
        size_t position;
    };
    Player p(tenFrames());
    // Position is the seconds times the rate, 1000, cut to a whole frame and clamped to 0..10:
    // 0.0099 s gives 9, and NaN or negative times give 0.
    for (Case c : {Case{0.004, 4}, Case{0.0099, 9}, Case{0.01, 10}, Case{5, 10}, Case{-1, 0}, Case{NAN, 0},
                   Case{INFINITY, 10}, Case{-INFINITY, 0}}) {
        SCOPED_TRACE(c.seconds);
        p.seek(c.seconds);
        EXPECT_EQ(p.position(), c.position);
    }
    // Seeking does not change the enabled flag, and play continues from there.
    Rig r;
    r.player->enable();
    r.player->seek(0.007);
    EXPECT_TRUE(r.player->enabled());
    EXPECT_EQ(r.pull(2), frames({7, 8}));
}

TEST(AudioPlayer, GainScalesEverySample) {
    Rig r;
    r.player->setGain(0.5f);
    r.player->start();
    auto out = r.pull(2);
    EXPECT_FLOAT_EQ(out[0], 0.005f);
    EXPECT_FLOAT_EQ(out[1], 0.01f);
    // A NaN gain gives 0, not NaN, for the next frame.
    r.player->setGain(NAN);
    EXPECT_EQ(r.pull(1), frames({-1}));
}

TEST(AudioPlayer, RejectsMalformedBuffers) {
    // A null buffer, channels of unequal length and a zero sample rate each raise AudioError in
    // the constructor.
    EXPECT_THROW(Player(nullptr), AudioError);
    auto uneven = std::make_shared<Buffer>();
    uneven->sampleRate = 1000;
    uneven->channels = {{0.1f, 0.2f}, {0.1f}};
    EXPECT_THROW(Player{uneven}, AudioError);
    auto rateless = std::make_shared<Buffer>(*tenFrames());
    rateless->sampleRate = 0;
    EXPECT_THROW(Player{rateless}, AudioError);
}

}  // namespace
}  // namespace kit::audio
