// Loading five minutes of stereo MP3 as the music row does (decoding, resampling from 44100 to the
// output's 48000 Hz, the player and the waveform line) against decoding alone at the file's own rate
// with the same library. The file is encoded once per run into a scratch folder. Each benchmark
// reports the peak resident memory it reached (the kernel's high-water mark, reset before it runs).

#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "kit/AudioDecoder.h"
#include "kit/AudioMixer.h"
#include "timeline/MusicOutput.h"
#include "timeline/WaveLine.h"
#include "timeline/Waveform.h"

namespace {

namespace fs = std::filesystem;

constexpr int FILE_RATE = 44100;
constexpr int OUTPUT_RATE = 48000;
constexpr int SECONDS = 5 * 60;

// A chord with a beat and a little noise, so that the encoder has real work and the line real peaks.
fs::path musicFile() {
    static const fs::path file = [] {
        const fs::path dir = fs::temp_directory_path() / ("bw-music-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path path = dir / "five-minutes.mp3";
        SF_INFO info{};
        info.samplerate = FILE_RATE;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!out) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
            std::exit(1);
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        std::vector<float> chunk(2 * FILE_RATE);
        for (int second = 0; second < SECONDS; ++second) {
            for (int i = 0; i < FILE_RATE; ++i) {
                const double t = second + static_cast<double>(i) / FILE_RATE;
                const double beat = 0.5 + 0.5 * std::exp(-8 * std::fmod(t, 0.5));
                const double chord = std::sin(2 * std::numbers::pi * 220 * t) +
                                     std::sin(2 * std::numbers::pi * 277 * t) +
                                     std::sin(2 * std::numbers::pi * 330 * t);
                chunk[2 * i] = static_cast<float>(0.25 * beat * chord) + noise(random);
                chunk[2 * i + 1] = static_cast<float>(0.2 * beat * chord) + noise(random);
            }
            sf_writef_float(out, chunk.data(), FILE_RATE);
        }
        sf_close(out);
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("bw-music-bench-" + std::to_string(getpid())));
        });
        return path;
    }();
    return file;
}

// Resets the kernel's peak-memory mark of this process.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory since the last reset, MB.
double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

class BenchOutput : public bw::MusicOutput {
public:
    int sampleRate() const override { return OUTPUT_RATE; }
    std::string deviceName() const override { return "benchmark"; }
    void add(std::shared_ptr<kit::audio::Player> player) override { mixer_.add(std::move(player)); }
    void removeAll() override { mixer_.removeAll(); }
    void setEnabled(bool enabled) override { mixer_.setEnabled(enabled); }
    bool enabled() const override { return mixer_.enabled(); }

private:
    kit::audio::Mixer mixer_{2};
};

void BM_DecodeOnly(benchmark::State& state) {
    const fs::path file = musicFile();
    resetPeakMemory();
    for (auto _ : state) {
        kit::audio::Decoder decoder(file);
        auto buffer = decoder.decode(decoder.nativeRate());
        benchmark::DoNotOptimize(buffer->frames());
    }
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Decoding and resampling to the output's rate: the part of a load spent in the kit's decoder.
void BM_DecodeAndResample(benchmark::State& state) {
    const fs::path file = musicFile();
    resetPeakMemory();
    for (auto _ : state) {
        kit::audio::Decoder decoder(file);
        auto buffer = decoder.decode(OUTPUT_RATE);
        benchmark::DoNotOptimize(buffer->frames());
    }
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_DecodeAndResample)->Unit(benchmark::kMillisecond)->Iterations(3);

// The waveform line of the decoded first channel alone.
void BM_WaveLine(benchmark::State& state) {
    kit::audio::Decoder decoder(musicFile());
    const auto buffer = decoder.decode(decoder.nativeRate());
    for (auto _ : state) {
        bw::WaveLine line;
        line.generate(buffer->channels[0], buffer->sampleRate);
        benchmark::DoNotOptimize(line.segments().size());
    }
}
BENCHMARK(BM_WaveLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resampling one decoded channel from 44100 to 48000 Hz alone.
void BM_ResampleOneChannel(benchmark::State& state) {
    kit::audio::Decoder decoder(musicFile());
    const auto buffer = decoder.decode(decoder.nativeRate());
    for (auto _ : state) {
        auto out = kit::audio::resample(buffer->channels[0], buffer->sampleRate, OUTPUT_RATE);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_ResampleOneChannel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadMusic(benchmark::State& state) {
    const fs::path file = musicFile();
    auto output = std::make_shared<BenchOutput>();
    resetPeakMemory();
    for (auto _ : state) {
        bw::Waveform waveform([output] { return output; });
        waveform.loadMusic(file, false);
        waveform.joinLoads();
        if (!waveform.isLoaded()) state.SkipWithError("the music did not load");
    }
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_LoadMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
