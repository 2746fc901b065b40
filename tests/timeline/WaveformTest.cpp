#include "timeline/Waveform.h"

#include "MusicTestSupport.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/AudioDecoder.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/PlantedPause.h"
#include "project/MusicIdentity.h"
#include "support/StatusTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bw::test {
namespace {

namespace fs = std::filesystem;
using Stage = Waveform::LoadStage;

class WaveformTest : public ::testing::Test {
protected:
    void SetUp() override {
        globStatusMessageQueue.drain();
        globShowEnd = 0;
        globMusicLength = 0;
        globPlayhead = 0;
        globMusicDir.clear();
        make(48000);
    }

    void TearDown() override {
        gate.openAll();
        waveform.reset();
        globStatusMessageQueue.drain();
        globShowEnd = 0;
        globMusicLength = 0;
        globPlayhead = 0;
        globMusicDir.clear();
    }

    // A waveform on a test output of the rate.
    void make(int rate) {
        gate.openAll();
        waveform.reset();
        output = std::make_shared<TestOutput>(rate);
        waveform = std::make_shared<Waveform>([this] { return output; });
        waveform->setLoadHook(gate.hook());
    }

    // Loads and waits for the load to end.
    void load(const fs::path& file) {
        waveform->loadMusic(file, false);
        waveform->joinLoads();
    }

    // A second of sine written to the test folder under `name`, loaded and playing; its player.
    std::shared_ptr<kit::audio::Player> loadPlaying(const std::string& name) {
        const fs::path file = dir / name;
        writeSine(file, 48000, 1.0);
        load(file);
        waveform->play();
        return waveform->getPlayer();
    }

    static std::vector<std::string> messages() { return test::takeStatusTexts(); }

    TempDir dir;
    LoadGate gate;
    std::shared_ptr<TestOutput> output;
    std::shared_ptr<Waveform> waveform;
};

// The player plays at the output's rate; the line is built from the file's own samples, so its step
// follows the file's rate.
TEST_F(WaveformTest, LoadsAtTheOutputRateWithWholeSecondLengthAndRateStep) {
    struct Case {
        int fileRate;
        int outputRate;
        double seconds;
        int32_t musicLength;
        int step;
    } cases[] = {
        {44100, 48000, 2.5, 2000, 22},
        {48000, 44100, 2.5, 2000, 25},
        {44100, 44100, 3.95, 3000, 22},
        {22050, 48000, 1.0, 1000, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileRate) + " Hz to " + std::to_string(c.outputRate) + " Hz");
        make(c.outputRate);
        const fs::path file = dir / "song.wav";
        writeSine(file, c.fileRate, c.seconds);
        waveform->loadMusic(file, true);
        EXPECT_TRUE(waveform->isLoading());
        EXPECT_EQ(waveform->musicPath(), file) << "a loading music is saved with the project";
        waveform->joinLoads();

        EXPECT_TRUE(waveform->isLoaded());
        EXPECT_FALSE(waveform->isLoading());
        EXPECT_EQ(globMusicDir, dir.path());
        EXPECT_EQ(globMusicLength, c.musicLength);
        auto player = waveform->getPlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->sampleRate(), c.outputRate);
        EXPECT_EQ(player->frames(), static_cast<size_t>(std::llround(c.seconds * c.outputRate)));
        EXPECT_EQ(waveform->getWaveLine()->step(), c.step);
        EXPECT_EQ(output->mixer.playerCount(), 1u);
        EXPECT_TRUE(output->enabled());
        EXPECT_EQ(waveform->getFileName(), "song.wav");
        EXPECT_TRUE(waveform->takeChanged());
        EXPECT_FALSE(waveform->takeChanged());
        EXPECT_TRUE(messages().empty());
    }
}

// The channels are resampled while the line is built; the music must be what one plain pass gives.
TEST_F(WaveformTest, ResampledMusicMatchesOnePass) {
    const fs::path file = dir / "long.wav";
    writeWav(file, 44100, 3.0, [](size_t i) {
        return static_cast<float>(0.4 * std::sin(0.05 * double(i)) + 0.3 * std::sin(0.31 * double(i)));
    });
    load(file);
    ASSERT_TRUE(waveform->isLoaded());
    kit::audio::Decoder decoder(file);
    const auto whole = kit::audio::resample(decoder.decode(44100)->channels[0], 44100, 48000);
    const auto played = waveform->getPlayer()->channel(0);
    ASSERT_EQ(played.size(), whole.size());
    float worst = 0;
    for (size_t i = 0; i < whole.size(); ++i) worst = std::max(worst, std::abs(played[i] - whole[i]));
    EXPECT_LT(worst, 1e-4f);
}

TEST_F(WaveformTest, ShowEndTakesTheMusicLengthOnlyWhenItWasZero) {
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 2.75);
    struct Case {
        int32_t before;
        int32_t after;
    } cases[] = {{0, 2750}, {7000, 7000}, {1000, 1000}};
    for (const Case& c : cases) {
        globShowEnd = c.before;
        load(file);
        EXPECT_EQ(globShowEnd, c.after) << "show end before the load: " << c.before;
    }
}

TEST_F(WaveformTest, NoFileOrAnEmptyPathIsCancelledAndKeepsTheMusic) {
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 1.0);
    load(file);
    const auto player = waveform->getPlayer();
    messages();
    waveform->takeChanged();
    for (const fs::path& bad : {fs::path(), dir / "missing.wav"}) {
        waveform->loadMusic(bad, true);
        EXPECT_EQ(messages(), std::vector<std::string>{"Music loading cancelled."}) << bad;
        EXPECT_TRUE(waveform->takeChanged()) << "the row is redrawn";
        EXPECT_TRUE(waveform->isLoaded());
        EXPECT_FALSE(waveform->isLoading());
        EXPECT_EQ(waveform->getPlayer(), player);
        EXPECT_EQ(waveform->getPath(), file);
        EXPECT_EQ(globMusicLength, 1000);
        EXPECT_TRUE(globMusicDir.empty()) << "a cancelled load remembers no folder";
    }
}

TEST_F(WaveformTest, PlaybackFollowsTheTransport) {
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 2.5);  // musicLength 2000
    load(file);
    auto player = waveform->getPlayer();
    const size_t rate = 48000;

    // Play from the playhead; the player advances only as the output pulls.
    globPlayhead = 500;
    waveform->play();
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(player->position(), rate / 2);
    output->pull(480);
    EXPECT_EQ(player->position(), rate / 2 + 480);

    // Pause holds the position; a seek while paused moves it and keeps the player silent.
    waveform->pause();
    output->pull(480);
    EXPECT_FALSE(player->enabled());
    EXPECT_EQ(player->position(), rate / 2 + 480);
    cursorSeekListeners.raise(1500);
    EXPECT_EQ(player->position(), rate * 3 / 2);
    EXPECT_FALSE(player->enabled());

    // Stop rewinds.
    waveform->stop();
    EXPECT_EQ(player->position(), 0u);
    EXPECT_FALSE(player->enabled());

    // Exactly at the music length the remaining half second plays; past it the player stops.
    globPlayhead = 2000;
    waveform->play();
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(player->position(), rate * 2);
    globPlayhead = 2001;
    waveform->play();
    EXPECT_FALSE(player->enabled());
    EXPECT_EQ(player->position(), 0u);

    // A player that ran to its end is restarted before the seek.
    globPlayhead = 1900;
    waveform->play();
    output->pull(rate);
    EXPECT_EQ(player->position(), player->frames());
    EXPECT_FALSE(player->enabled()) << "the player stops itself at its end";
    globPlayhead = 1000;
    waveform->play();
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(player->position(), rate);
}

TEST_F(WaveformTest, TransportDoesNothingWithoutMusic) {
    globPlayhead = 100;
    waveform->play();
    waveform->pause();
    waveform->stop();
    cursorSeekListeners.raise(100);
    EXPECT_FALSE(waveform->getPlayer());
    EXPECT_TRUE(waveform->musicPath().empty());
    EXPECT_EQ(waveform->getFileName(), "");
}

TEST_F(WaveformTest, ResetRemovesTheMusicAndKeepsThePath) {
    auto player = loadPlaying("a.wav");
    waveform->reset();
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_FALSE(player->enabled());
    EXPECT_FALSE(player->connected());
    EXPECT_EQ(output->mixer.playerCount(), 0u);
    EXPECT_FALSE(output->enabled());
    EXPECT_EQ(globMusicLength, 0);
    EXPECT_TRUE(waveform->musicPath().empty());
    EXPECT_TRUE(waveform->projectMusicFile().empty());
    EXPECT_EQ(waveform->getPath(), dir / "a.wav");
    EXPECT_TRUE(waveform->getWaveLine()->empty());
}

// Without an output nothing can be read as audio: the user's load changes nothing, and a later load
// that finds one leaves music that can be removed again. A project's own music stays the project's
// music there, known by its bytes, though it cannot play.
TEST_F(WaveformTest, NoOutputRefusesTheLoadAndAnOutputFoundLaterStillAllowsRemoval) {
    bool available = false;
    waveform = std::make_shared<Waveform>([&]() -> std::shared_ptr<MusicOutput> {
        if (!available) throw kit::NoAudioOutput("no device");
        return output;
    });
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 1.0);

    waveform->loadMusic(file, false);
    EXPECT_EQ(messages(), std::vector<std::string>{"No audio output found."});
    EXPECT_FALSE(waveform->isLoading());
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_TRUE(waveform->musicPath().empty());
    EXPECT_TRUE(waveform->projectMusicFile().empty()) << "nothing was read as audio";
    EXPECT_EQ(waveform->musicChanges(), 0u);

    const fs::path own = dir / "own.wav";
    writeSine(own, 48000, 0.5);
    waveform->openMusic(own);
    waveform->joinLoads();
    EXPECT_EQ(messages(), std::vector<std::string>{"No audio output found."});
    EXPECT_FALSE(waveform->isLoaded());
    const ProjectMusic::Current kept = waveform->current();
    EXPECT_EQ(kept.file, own) << "the project keeps the music it cannot play here";
    EXPECT_EQ(kept.identity, MusicIdentity::ofBytes(own, kit::readFile(own)));

    available = true;
    load(file);
    ASSERT_TRUE(waveform->isLoaded());
    auto player = waveform->getPlayer();
    waveform->reset();
    EXPECT_FALSE(player->connected());
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_EQ(globMusicLength, 0);
}

// A file the user picks that cannot be read as audio never takes the music's place: the music comes
// back as it was (player, line, length, the project's file, its count and what it holds), and the
// line says which file was not loaded.
TEST_F(WaveformTest, AFailedLoadKeepsTheMusicAndSaysWhy) {
    const fs::path good = dir / "a.wav";
    writeSine(good, 48000, 1.0);
    const fs::path empty = dir / "empty.wav";
    writeWav(empty, 48000, 0.0, sine(0.5, 441, 48000));
    const fs::path garbage = dir / "garbage.mp3";
    writeBytes(garbage, "this is no audio at all, not even close");
    const fs::path text = dir / "badsong.wav";
    writeBytes(text, "forty-eight bytes of text that only look like a song");
    // A header that claims a rate of 0 Hz.
    std::string zeroRate("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24);
    zeroRate += std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x10\x00", 12);
    zeroRate += std::string("data\x04\x00\x00\x00\x01\x00\x02\x00", 12);
    const fs::path zero = dir / "zero.wav";
    writeBytes(zero, zeroRate);
    // No one ever writes into the pipe: a read of it would wait for ever.
    const fs::path pipe = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    load(good);
    const auto old = waveform->getPlayer();
    const auto line = waveform->getWaveLine();
    const ProjectMusic::Current before = waveform->current();
    EXPECT_EQ(before.file, good);
    EXPECT_EQ(before.identity, MusicIdentity::ofBytes(good, kit::readFile(good)));
    for (const fs::path& bad : {empty, garbage, text, zero, pipe, fs::path(dir.path())}) {
        SCOPED_TRACE(bad.filename().string());
        waveform->play();
        ASSERT_TRUE(old->enabled());
        messages();

        gate.close(bad, Stage::Started);
        waveform->loadMusic(bad, true);
        gate.waitFor(bad, Stage::Started);
        EXPECT_FALSE(old->connected()) << "the old music is out of the transport's reach meanwhile";
        EXPECT_FALSE(waveform->isLoaded());
        gate.open(bad, Stage::Started);
        waveform->joinLoads();

        // One line naming the file, never its folder; the reason is in the log.
        EXPECT_EQ(messages(), std::vector<std::string>{"Music not loaded: " + bad.filename().string()});
        EXPECT_TRUE(waveform->isLoaded());
        EXPECT_FALSE(waveform->isLoading());
        EXPECT_EQ(waveform->getPlayer(), old);
        EXPECT_TRUE(old->connected());
        EXPECT_EQ(waveform->getWaveLine(), line) << "the waveform is back";
        EXPECT_EQ(globMusicLength, 1000);
        EXPECT_EQ(waveform->musicPath(), good);
        const ProjectMusic::Current after = waveform->current();
        EXPECT_EQ(after.file, good);
        EXPECT_EQ(after.change, before.change);
        EXPECT_EQ(after.identity, before.identity);
        EXPECT_EQ(after.installs, before.installs);
    }
}

// The user's file becomes the project's music once it has been read as audio, known by the very bytes
// the load read: a file rewritten after the load leaves what the music holds as it was played.
TEST_F(WaveformTest, TheProjectsMusicChangesOnceTheFileIsReadAndIsKnownByTheBytesRead) {
    const fs::path first = dir / "a.wav";
    writeSine(first, 48000, 1.0);
    const std::string played = kit::readFile(first);
    load(first);
    const ProjectMusic::Current loaded = waveform->current();
    EXPECT_EQ(loaded.file, first);
    EXPECT_EQ(loaded.change, 1u);
    EXPECT_EQ(loaded.installs, 1u);
    writeSine(first, 48000, 2.0);  // another program writes other sound into it afterwards
    EXPECT_EQ(waveform->current().identity, MusicIdentity::ofBytes(first, played));
    ASSERT_TRUE(waveform->current().bytes);
    EXPECT_EQ(*waveform->current().bytes, played) << "a save packs what was played";

    const fs::path second = dir / "b.wav";
    writeSine(second, 48000, 1.5);
    gate.close(second, Stage::Installing);
    waveform->loadMusic(second, false);
    gate.waitFor(second, Stage::Installing);
    EXPECT_EQ(waveform->current().file, first) << "not the project's music before it is read";
    EXPECT_EQ(waveform->current().change, 1u);
    gate.open(second, Stage::Installing);
    waveform->joinLoads();
    const ProjectMusic::Current now = waveform->current();
    EXPECT_EQ(now.file, second);
    EXPECT_EQ(now.change, 2u);
    EXPECT_EQ(now.identity, MusicIdentity::ofBytes(second, kit::readFile(second)));

    waveform->reset();
    EXPECT_TRUE(waveform->projectMusicFile().empty());
    EXPECT_EQ(waveform->current().identity, MusicIdentity::none());
    EXPECT_EQ(waveform->musicChanges(), 3u);
}

// A project's own music is the project's music from the start, whatever the load finds: a file that
// cannot be played is kept (and told), known by its bytes, so that a save keeps it.
TEST_F(WaveformTest, AProjectsOwnMusicIsKeptWhenItCannotBePlayed) {
    load(dir / "none.wav");  // cancelled: no such file
    messages();
    auto old = loadPlaying("a.wav");
    const fs::path own = dir / "own.wav";
    writeBytes(own, "a damaged recording");
    waveform->openMusic(own);
    EXPECT_EQ(waveform->projectMusicFile(), own);
    waveform->joinLoads();
    EXPECT_EQ(messages(), std::vector<std::string>{"Music not loaded: own.wav"});
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_FALSE(old->connected());
    const ProjectMusic::Current kept = waveform->current();
    EXPECT_EQ(kept.file, own);
    EXPECT_EQ(kept.identity, MusicIdentity::ofBytes(own, "a damaged recording"));
}

// A project's music already found unplayable is kept as the project's file without a load: the old
// music stops, nothing is told, and saves keep the file.
TEST_F(WaveformTest, AFileKeptUnplayedStopsTheOldMusicAndSaysNothing) {
    auto old = loadPlaying("a.wav");
    messages();
    const fs::path kept = dir / "kept.mp3";
    writeBytes(kept, "no audio");
    waveform->keepMusicFile(kept);
    waveform->joinLoads();
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(waveform->isLoading());
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_FALSE(old->connected());
    EXPECT_EQ(globMusicLength, 0);
    EXPECT_EQ(waveform->projectMusicFile(), kept);
    EXPECT_EQ(waveform->current().identity, MusicIdentity::ofBytes(kept, "no audio"));
    fs::remove(kept);
    ASSERT_TRUE(waveform->current().bytes);
    EXPECT_EQ(*waveform->current().bytes, "no audio") << "a save keeps the file as it was read";
}

// The quit gives up a user's load whatever its file takes to read: the music the load set aside is the
// project's music and plays again, and nothing is told.
TEST_F(WaveformTest, AbandoningTheLoadsDropsAUsersFileNotYetTheProjectsMusic) {
    auto old = loadPlaying("a.wav");
    const ProjectMusic::Current before = waveform->current();
    messages();
    const fs::path huge = dir / "huge.wav";
    std::ofstream(huge).close();
    fs::resize_file(huge, uint64_t(3) << 30);  // sparse: three gigabytes of zeros to read
    waveform->loadMusic(huge, false);
    waveform->abandonLoads();
    EXPECT_EQ(gate.reached(huge, Stage::Ended), 1) << "the load's thread has been joined";
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(waveform->isLoading());
    EXPECT_TRUE(waveform->isLoaded());
    EXPECT_EQ(waveform->getPlayer(), old);
    EXPECT_TRUE(old->connected());
    EXPECT_EQ(waveform->musicPath(), before.file);
    const ProjectMusic::Current after = waveform->current();
    EXPECT_EQ(after.file, before.file);
    EXPECT_EQ(after.change, before.change);
    EXPECT_EQ(after.identity, before.identity);
    EXPECT_EQ(after.bytes, before.bytes);
}

// However a load is given up (a newer load, a reset, a project's music, a file kept unplayed, the
// quit), it reads no more of its file, however large: the read asks between its blocks. Nothing is
// told of it. Each load is held at its start until the main thread waits for the loads, so that it is
// given up before it reads, whatever the machine's speed.
TEST_F(WaveformTest, AGivenUpLoadReadsNoMoreOfItsFile) {
    const fs::path huge = dir / "huge.wav";
    std::ofstream(huge).close();
    const uint64_t hugeSize = uint64_t(256) << 20;
    fs::resize_file(huge, hugeSize);  // sparse: zeros to read
    const fs::path other = dir / "other.wav";
    writeSine(other, 48000, 0.5);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a newer load", [&] { waveform->loadMusic(other, false); }},
        {"a reset", [&] { waveform->reset(); }},
        {"a project's music", [&] { waveform->openMusic(other); }},
        {"a file kept unplayed", [&] { waveform->keepMusicFile(other); }},
        {"the quit", [&] { waveform->abandonLoads(); }},
    };
    for (const auto& [way, giveUp] : ways) {
        SCOPED_TRACE(way);
        make(48000);
        messages();
        gate.close(huge, Stage::Started);
        waveform->loadMusic(huge, false);
        gate.waitFor(huge, Stage::Started);
        {
            kit::PauseHook letGo("joining music loads", [&] { gate.open(huge, Stage::Started); });
            giveUp();
            waveform->joinLoads();
        }
        EXPECT_EQ(gate.reached(huge, Stage::Installing), 0);
        const std::optional<uint64_t> read = gate.bytesRead(huge);
        ASSERT_TRUE(read) << "the kernel does not count the bytes a thread reads";
        EXPECT_LT(*read, hugeSize / 16);
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(WaveformTest, MusicLongerThanAnHourIsRefused) {
    // 8-bit at the lowest rate keeps the file at 3.6 MB; the limit is met before anything resamples.
    const fs::path file = dir / "long.wav";
    writeWav(
        file, 1000, Waveform::MAX_MUSIC_SECONDS + 1, [](size_t) { return 0.25f; },
        SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    load(file);
    EXPECT_EQ(messages(), std::vector<std::string>{"Music not loaded: long.wav"});
    EXPECT_FALSE(waveform->isLoaded());
    EXPECT_FALSE(waveform->getPlayer());
}

// A newer load abandons a running one, whether that one would have succeeded or failed: only the
// newer one's music appears and the older one never touches the loading state.
TEST_F(WaveformTest, ASecondLoadAbandonsTheFirst) {
    const fs::path second = dir / "second.wav";
    writeSine(second, 48000, 2.0);
    const fs::path good = dir / "first.wav";
    writeSine(good, 48000, 1.0);
    const fs::path bad = dir / "first.mp3";
    writeBytes(bad, "not audio");

    for (const fs::path& first : {good, bad}) {
        SCOPED_TRACE(first.filename().string());
        make(48000);
        gate.close(first, Stage::Started);
        gate.close(second, Stage::Started);
        waveform->loadMusic(first, false);
        gate.waitFor(first, Stage::Started);
        waveform->loadMusic(second, false);
        gate.waitFor(second, Stage::Started);

        gate.open(first, Stage::Started);
        gate.waitFor(first, Stage::Ended);
        EXPECT_TRUE(waveform->isLoading()) << "the abandoned load left the newer one's state alone";
        EXPECT_FALSE(waveform->isLoaded());
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(output->mixer.playerCount(), 0u);

        gate.open(second, Stage::Started);
        waveform->joinLoads();
        EXPECT_TRUE(waveform->isLoaded());
        EXPECT_EQ(waveform->getPlayer()->frames(), 96000u);
        EXPECT_EQ(globMusicLength, 2000);
        EXPECT_EQ(output->mixer.playerCount(), 1u);
        EXPECT_EQ(gate.reached(first, Stage::Installing), 0);
    }
}

// A reset while a file loads abandons the load, also when the load has already built its line and
// is about to install it.
TEST_F(WaveformTest, ResetDuringALoadIsNotUndoneByALateInstall) {
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 1.0);
    for (Stage stage : {Stage::Started, Stage::Installing}) {
        make(48000);
        gate.close(file, stage);
        waveform->loadMusic(file, false);
        gate.waitFor(file, stage);
        waveform->reset();
        EXPECT_FALSE(waveform->isLoading());
        gate.open(file, stage);
        waveform->joinLoads();
        EXPECT_FALSE(waveform->isLoaded()) << "stage " << static_cast<int>(stage);
        EXPECT_FALSE(waveform->isLoading());
        EXPECT_FALSE(waveform->getPlayer());
        EXPECT_EQ(globMusicLength, 0);
        EXPECT_EQ(output->mixer.playerCount(), 0u);
    }
}

TEST_F(WaveformTest, DestructionJoinsEveryLoadingThread) {
    const fs::path a = dir / "a.wav";
    const fs::path b = dir / "b.wav";
    writeSine(a, 48000, 1.0);
    writeSine(b, 48000, 1.0);
    waveform->loadMusic(a, false);
    waveform->loadMusic(b, false);
    waveform->loadMusic(a, false);
    waveform.reset();
    EXPECT_EQ(gate.reached(a, Stage::Ended), 2);
    EXPECT_EQ(gate.reached(b, Stage::Ended), 1);
    EXPECT_EQ(output->mixer.playerCount(), 0u) << "the music stops with its owner";
}

TEST_F(WaveformTest, BufferingDotsStepEveryTwentyFramesWhileLoading) {
    const fs::path file = dir / "a.wav";
    writeSine(file, 48000, 1.0);
    waveform->animateBuffering();
    EXPECT_EQ(waveform->getBufferingDots(), "") << "no dots without a load";

    gate.close(file, Stage::Started);
    waveform->loadMusic(file, false);
    std::vector<std::string> seen;
    int changes = 0;
    waveform->takeChanged();
    for (int frame = 0; frame < 100; ++frame) {
        waveform->animateBuffering();
        if (waveform->takeChanged()) {
            ++changes;
            seen.push_back(waveform->getBufferingDots());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "...", "", "."}));
    EXPECT_EQ(changes, 5);
    gate.openAll();
}

TEST(WaveformFiles, MusicFilesAreThoseTheDecoderReads) {
    const std::pair<const char*, bool> cases[] = {
        {"a.mp3", true},  {"b.WAV", true},  {"c.Flac", true}, {"d.ogg", true},
        {"e.aiff", true}, {"f.m4a", false}, {"g.wma", false}, {"h.raw", false},
        {"mp3", false},   {".wav", false},  {"i.", false},
    };
    for (auto [name, music] : cases) EXPECT_EQ(Waveform::isMusicFile(name), music) << name;
}

}  // namespace
}  // namespace bw::test
