#pragma once
// Helpers of the music tests: WAV files written at test time, an output without a device whose
// players move only when a test pulls frames, and a gate that holds loading threads at chosen points.

#include "kit/AudioMixer.h"
#include "timeline/MusicOutput.h"
#include "timeline/Waveform.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bw::test {

// Writes `seconds` of mono 16-bit PCM (or another libsndfile format) whose frame i is f(i).
inline void writeWav(const std::filesystem::path& file, int rate, double seconds,
                     const std::function<float(size_t)>& f, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<float> data(frames);
    for (size_t i = 0; i < frames; ++i) data[i] = f(i);
    sf_writef_float(out, data.data(), static_cast<sf_count_t>(frames));
    sf_close(out);
}

// A sine of the amplitude and frequency at the rate.
inline std::function<float(size_t)> sine(double amplitude, double hz, int rate) {
    return [=](size_t i) {
        return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    };
}

inline void writeSine(const std::filesystem::path& file, int rate, double seconds, double amplitude = 0.5) {
    writeWav(file, rate, seconds, sine(amplitude, 441, rate));
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// An output at a fixed rate that plays into nothing: pull() advances the players as the device would.
class TestOutput : public MusicOutput {
public:
    explicit TestOutput(int rate) : rate_(rate) {}
    int sampleRate() const override { return rate_; }
    std::string deviceName() const override { return "test output"; }
    void add(std::shared_ptr<kit::audio::Player> player) override { mixer.add(std::move(player)); }
    void removeAll() override { mixer.removeAll(); }
    void setEnabled(bool enabled) override { mixer.setEnabled(enabled); }
    bool enabled() const override { return mixer.enabled(); }

    void pull(size_t frames) {
        std::vector<float> buffer(frames * 2);
        mixer.mix(buffer.data(), frames);
    }

    kit::audio::Mixer mixer{2};

private:
    int rate_;
};

// The bytes the calling thread has read from files so far, as the kernel counts them (its "rchar"): a
// count of work that does not depend on the machine's speed. Empty where the kernel does not tell.
inline std::optional<uint64_t> bytesReadByThisThread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

// Holds loading threads: a thread reaching a closed (file, stage) waits there until it is opened.
// Also counts the stages each file has passed, so a test can wait for a thread to reach a point, and
// the bytes a load read from files once it went on from its start.
class LoadGate {
public:
    using Stage = Waveform::LoadStage;

    Waveform::LoadHook hook() {
        return [this](const std::filesystem::path& file, Stage stage) {
            // The count as this very thread went on from its start.
            thread_local std::optional<uint64_t> readAtStart;
            const std::optional<uint64_t> readNow =
                stage == Stage::Ended ? bytesReadByThisThread() : std::nullopt;
            std::unique_lock lock(mutex_);
            if (readAtStart && readNow)
                bytesRead_[file] = *readNow - *readAtStart;
            else if (stage == Stage::Ended)
                bytesRead_.erase(file);
            ++reached_[{file, stage}];
            changed_.notify_all();
            changed_.wait(lock, [&] { return !closed_.count({file, stage}); });
            if (stage == Stage::Started) readAtStart = bytesReadByThisThread();
        };
    }
    // What the last load of the file that ended read from files after it went on from its start
    // (a gate closed there held it before); empty when not known.
    std::optional<uint64_t> bytesRead(const std::filesystem::path& file) {
        std::lock_guard lock(mutex_);
        const auto it = bytesRead_.find(file);
        return it == bytesRead_.end() ? std::nullopt : std::optional(it->second);
    }
    void close(const std::filesystem::path& file, Stage stage) {
        std::lock_guard lock(mutex_);
        closed_.insert({file, stage});
    }
    void open(const std::filesystem::path& file, Stage stage) {
        std::lock_guard lock(mutex_);
        closed_.erase({file, stage});
        changed_.notify_all();
    }
    void openAll() {
        std::lock_guard lock(mutex_);
        closed_.clear();
        changed_.notify_all();
    }
    // Blocks until a thread of the file has reached the stage.
    void waitFor(const std::filesystem::path& file, Stage stage) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_[{file, stage}] > 0; });
    }
    int reached(const std::filesystem::path& file, Stage stage) {
        std::lock_guard lock(mutex_);
        return reached_[{file, stage}];
    }

private:
    using Key = std::pair<std::filesystem::path, Stage>;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<Key> closed_;
    std::map<Key, int> reached_;
    std::map<std::filesystem::path, uint64_t> bytesRead_;
};

}  // namespace bw::test
