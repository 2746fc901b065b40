#pragma once
// Reads a whole audio file into memory at a chosen sample rate. libsndfile does the reading: wav,
// aiff, flac, ogg (vorbis), opus, mp3 and its other formats; anything it cannot read (m4a, aac, wma,
// mp4, ac3, a damaged file, …) raises AudioError.
//
// One thread at a time (the music loader uses it on its own thread).

#include "kit/AudioBuffer.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit::audio {

// Rates outside this range are refused, both as the file's own rate and as a target.
constexpr int AUDIO_MIN_RATE = 1000;
constexpr int AUDIO_MAX_RATE = 768000;
// The most samples (frames × channels) one decoded buffer may hold: 4 GiB of floats, about three
// hours of stereo at 48000 Hz. A longer (or lying) file raises AudioError instead of exhausting memory.
constexpr size_t AUDIO_MAX_SAMPLES = size_t(1) << 30;

class Decoder {
public:
    // Opens the file and reads its header; AudioError when it cannot be opened or is not audio.
    explicit Decoder(const std::filesystem::path& file);
    // The same for a file already read whole into memory, so that what is decoded is exactly the bytes
    // the caller read (and may have hashed); `name` is the file it came from, for messages and for what
    // its extension says when the bytes have no header libsndfile knows (an MP3 with junk before its
    // first frame, headerless μ-law as .au): it reads every file that the constructor above reads, to
    // the same samples. The bytes are kept until the decoder ends. giveUp, when given, is asked between
    // the blocks of the search for an MP3's first frame, which may go through the whole file (it raises
    // AudioError once the answer is true), and is kept for decode() as setGiveUp would.
    Decoder(std::shared_ptr<const std::string> bytes, const std::filesystem::path& name,
            std::function<bool()> giveUp = {});
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Asked between the blocks decode() reads; once it answers true the decode stops with AudioError, so
    // that a long file is given up within a fraction of a second. Called on the decoding thread.
    void setGiveUp(std::function<bool()> giveUp) { giveUp_ = std::move(giveUp); }

    int nativeRate() const { return nativeRate_; }
    int channels() const { return channels_; }
    const std::filesystem::path& path() const { return path_; }

    // What maxSamples counts: the samples of the result, or the samples as read from the file at its
    // own rate (a limit in seconds of the file, whatever rate the result has).
    enum class SampleLimit { Result, AsRead };

    // Decodes the whole file and resamples it to targetRate (frames per second); the resampling runs
    // while the file is read, on one thread per channel that the call joins. The result keeps the
    // file's channels (a mono file stays mono; the mixer plays it on every output channel). Raises
    // AudioError on a read error, a file without any frames, a rate out of range, or more than
    // maxSamples samples (also when memory runs out). firstChannelAsRead, when given, receives the
    // file's first channel at its own rate as well, for whoever needs the samples as read without
    // decoding twice.
    std::shared_ptr<const Buffer> decode(int targetRate, size_t maxSamples = AUDIO_MAX_SAMPLES,
                                         SampleLimit limit = SampleLimit::Result,
                                         std::vector<float>* firstChannelAsRead = nullptr);

private:
    struct File;
    // Checks and keeps what the header says; AudioError for a file no one can play.
    void takeHeader(int channels, int rate);
    std::filesystem::path path_;
    std::unique_ptr<File> file_;
    int nativeRate_ = 0;
    int channels_ = 0;
    bool read_ = false;  // a previous decode moved the read position
    std::function<bool()> giveUp_;
};

// The file extensions (lower case, without dots, sorted, no repeats) of the formats Decoder reads,
// as this libsndfile names them, plus the usual other names of the same formats ("aif", "mp3",
// "ogg", "opus"). Formats that need outside parameters to be read (headerless raw audio) are left out. Any
// thread.
const std::vector<std::string>& readableExtensions();

// Resamples one channel from one rate to another with SDL's resampler. The result has
// round(samples × to / from) samples, starts at the same instant and keeps the frequencies below
// both rates' Nyquist limits. Any thread.
std::vector<float> resample(const std::vector<float>& samples, int from, int to);

}  // namespace kit::audio
