// Loading five minutes of stereo MP3 as the music row does (decoding, resampling from 44100 to the
// output's 48000 Hz, the player and the waveform line) against decoding alone at the file's own rate
// with the same library. The file is encoded once per run into a scratch folder. Each benchmark
// reports the peak resident memory it reached (the kernel's high-water mark, reset before it runs).
// A five-minute 44.1 kHz stereo WAV shows what keeping the bytes a load read (a save packs them)
// costs beside the samples played.

#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMedia.h"
#include "kit/AudioDecoder.h"
#include "kit/AudioMixer.h"
#include "timeline/MusicOutput.h"
#include "timeline/WaveLine.h"
#include "timeline/Waveform.h"

namespace {

namespace fs = std::filesystem;

constexpr int OUTPUT_RATE = 48000;
constexpr int SECONDS = 5 * 60;

fs::path scratchFolder() {
    static const fs::path dir = [] {
        const fs::path made = fs::temp_directory_path() / ("bw-music-bench-" + std::to_string(getpid()));
        fs::create_directories(made);
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("bw-music-bench-" + std::to_string(getpid())));
        });
        return made;
    }();
    return dir;
}

fs::path writtenMusic(const std::string& name, int format) {
    const fs::path path = scratchFolder() / name;
    try {
        bench::writeMusic(path, SECONDS, format);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    return path;
}

// Five minutes of music, written once per run.
fs::path musicFile() {
    static const fs::path file = writtenMusic("five-minutes.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    return file;
}

// The same five minutes as 16-bit WAV: 52.9 MB.
fs::path wavFile() {
    static const fs::path file = writtenMusic("five-minutes.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return file;
}

// The resident memory of this process now, MB.
double residentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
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

namespace {

// The memory a loaded WAV holds once its load has ended: the samples played (resampled to the output's
// rate), the line, and the file's bytes, kept so that a save packs the music that was played. held_MB
// is what the process's resident memory grew by; kept_MB the bytes kept, against the file's size.
void BM_LoadWavKeepsWhatItRead(benchmark::State& state) {
    const fs::path file = wavFile();
    auto output = std::make_shared<BenchOutput>();
    const double fileMb = double(fs::file_size(file)) / (1024.0 * 1024.0);
    resetPeakMemory();
    for (auto _ : state) {
        const double before = residentMb();
        bw::Waveform waveform([output] { return output; });
        waveform.loadMusic(file, false);
        waveform.joinLoads();
        if (!waveform.isLoaded()) state.SkipWithError("the music did not load");
        const double held = residentMb() - before;
        const auto player = waveform.getPlayer();
        const auto kept = waveform.current().bytes;
        const double samplesMb = double(player->frames()) * double(player->buffer().channelCount()) *
                                 sizeof(float) / (1024.0 * 1024.0);
        const double keptMb = kept ? double(kept->size()) / (1024.0 * 1024.0) : 0.0;
        state.counters["file_MB"] = fileMb;
        state.counters["held_MB"] = held;
        state.counters["samples_MB"] = samplesMb;
        state.counters["kept_MB"] = keptMb;
        state.counters["kept_per_file"] = keptMb / fileMb;
        state.counters["held_less_samples_per_file"] = (held - samplesMb) / fileMb;
    }
    state.counters["peak_MB"] = peakMemoryMb();
}
BENCHMARK(BM_LoadWavKeepsWhatItRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
