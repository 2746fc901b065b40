#include "kit/AudioDecoder.h"

#include "kit/Errors.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace kit::audio {

namespace {

// Frames read from the file per call; the interleaved chunk is channels × this many floats.
constexpr sf_count_t READ_FRAMES = 8192;
// Samples handed to SDL's stream per call (its lengths are int bytes).
constexpr size_t STREAM_CHUNK = 65536;

std::string quoted(const std::filesystem::path& p) {
    std::string text = p.string();
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

// Why the file could not be opened. libsndfile calls a file it cannot make sense of "does not exist
// or is not a regular file" even when it is a plain readable file, so the file is looked at first and
// the library's text is used only for what the file itself does not explain.
std::string openFailure(const std::filesystem::path& file, const std::string& libraryText) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return "the file does not exist";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    std::ifstream probe(file, std::ios::binary);
    if (!probe) return "the file cannot be opened";
    if (probe.peek() == std::ifstream::traits_type::eof()) return "the file is empty";
    if (libraryText.rfind("File does not exist", 0) == 0)
        return "the file is damaged or not in a known sound format";
    return libraryText;
}

void checkRate(int rate, const char* what) {
    if (rate < AUDIO_MIN_RATE || rate > AUDIO_MAX_RATE)
        throw AudioError(std::string(what) + " sample rate " + std::to_string(rate) +
                         " Hz is out of range (" + std::to_string(AUDIO_MIN_RATE) + " to " +
                         std::to_string(AUDIO_MAX_RATE) + " Hz)");
}

// Frames after converting `frames` from one rate to another, rounded to the nearest.
uint64_t convertedFrames(uint64_t frames, int from, int to) {
    // Both rates are at most AUDIO_MAX_RATE (< 2^20), so this cannot overflow for any frame count
    // that fits in memory (< 2^43).
    return (frames * uint64_t(to) + uint64_t(from) / 2) / uint64_t(from);
}

std::string sdlFailure() {
    return std::string("Cannot resample audio: ") + SDL_GetError();
}

// One channel through SDL's resampler, fed in pieces. The output depends on the pieces it is fed, so
// every caller feeds STREAM_CHUNK samples at a time (the last piece shorter): a channel resampled
// while it is decoded comes out sample for sample as one resampled after decoding.
class Resampler {
public:
    Resampler(int from, int to, size_t expectedSamples)
        : from_(from),
          to_(to),
          stream_(SDL_NewAudioStream(AUDIO_F32SYS, 1, from, AUDIO_F32SYS, 1, to), SDL_FreeAudioStream) {
        if (!stream_) throw AudioError(sdlFailure());
        out_.reserve(size_t(convertedFrames(expectedSamples, from, to)) +
                     PAD_CHUNK * (size_t(to / from) + 2));
    }

    void put(const float* data, size_t count) {
        if (SDL_AudioStreamPut(stream_.get(), data, int(count * sizeof(float))) != 0)
            throw AudioError(sdlFailure());
        drain();
    }

    // The channel of `samples` input samples at the target rate: exactly round(samples × to / from).
    std::vector<float> finish(size_t samples) {
        const size_t want = size_t(convertedFrames(samples, from_, to_));
        // SDL's stream keeps back the last few hundred frames of its filter window even when flushed,
        // so silence is fed behind the signal to push all of it out; the excess is cut off below.
        const std::vector<float> silence(PAD_CHUNK, 0.0f);
        for (size_t pad = PAD_CHUNK * (size_t(from_ / to_) + 2); pad > 0 && out_.size() < want;
             pad -= PAD_CHUNK)
            put(silence.data(), PAD_CHUNK);
        if (SDL_AudioStreamFlush(stream_.get()) != 0) throw AudioError(sdlFailure());
        drain();
        out_.resize(want, 0.0f);
        return std::move(out_);
    }

private:
    // Silence goes in PAD_CHUNK samples at a time, so the output overshoots by at most one chunk
    // converted to the target rate.
    static constexpr size_t PAD_CHUNK = 1024;

    void drain() {
        for (int avail; (avail = SDL_AudioStreamAvailable(stream_.get())) > 0;) {
            const size_t old = out_.size();
            out_.resize(old + size_t(avail) / sizeof(float));
            const int got = SDL_AudioStreamGet(stream_.get(), out_.data() + old, avail);
            if (got < 0) throw AudioError(sdlFailure());
            out_.resize(old + size_t(got) / sizeof(float));
            if (got == 0) break;
        }
    }

    int from_, to_;
    std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> stream_;
    std::vector<float> out_;
};

// Resamples one channel on its own thread while the decoder reads on: the decoder hands over pieces
// of STREAM_CHUNK samples, and the channels of a stereo file are resampled at the same time as each
// other and as the decoding. The destructor stops and joins the thread.
class ChannelWorker {
public:
    ChannelWorker(int from, int to, size_t expectedSamples)
        : resampler_(from, to, expectedSamples), thread_([this] { tRun(); }) {}

    ~ChannelWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ChannelWorker(const ChannelWorker&) = delete;
    ChannelWorker& operator=(const ChannelWorker&) = delete;

    // Decoder thread: one piece (STREAM_CHUNK samples, or fewer for the last).
    void push(std::vector<float> piece) {
        {
            std::lock_guard lock(mutex_);
            pieces_.push_back(std::move(piece));
        }
        changed_.notify_all();
    }

    // Decoder thread: waits for every piece to be resampled and returns the channel of `samples`
    // input samples; raises what the worker met.
    std::vector<float> finish(size_t samples) {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [this] { return (pieces_.empty() && !busy_) || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        return resampler_.finish(samples);
    }

private:
    void tRun() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !pieces_.empty() || stopping_; });
            if (stopping_) return;  // a failed or finished decode: the rest is not needed
            std::vector<float> piece = std::move(pieces_.front());
            pieces_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                resampler_.put(piece.data(), piece.size());
            } catch (...) {
                lock.lock();
                failure_ = std::current_exception();
                busy_ = false;
                drained_.notify_all();
                return;
            }
            lock.lock();
            busy_ = false;
            if (pieces_.empty()) drained_.notify_all();
        }
    }

    Resampler resampler_;
    std::mutex mutex_;
    std::condition_variable changed_, drained_;
    std::deque<std::vector<float>> pieces_;  // guarded by mutex_
    bool busy_ = false;                      // guarded by mutex_
    bool stopping_ = false;                  // guarded by mutex_
    std::exception_ptr failure_;             // guarded by mutex_
    std::thread thread_;                     // last: starts once everything above exists
};

// What libsndfile, opening a file by name, reads a file as when it recognises no header in it: the
// format that the name's extension stands for (the text after the last dot of the name, in any
// letter case). MPEG streams are left for the decoder to find their frames; the others are read as
// headerless audio with these channels and rate. A file decoded from memory has no name for
// libsndfile to look at, so the decoder supplies what the name would have given.
struct NamedFormat {
    int format = 0;  // 0: the name gives none
    int channels = 0;
    int rate = 0;
};

NamedFormat formatOfName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    if (ext.size() > 15) return {};  // libsndfile ignores longer ones
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "au" || ext == "snd") return {SF_FORMAT_RAW | SF_FORMAT_ULAW, 1, 8000};
    if (ext == "vox" || ext == "vox8") return {SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 1, 8000};
    if (ext == "vox6") return {SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 1, 6000};
    if (ext == "gsm") return {SF_FORMAT_RAW | SF_FORMAT_GSM610, 1, 8000};
    if (ext == "mp3") return {SF_FORMAT_MPEG, 0, 0};
    return {};
}

// The bytes libsndfile reads at the place where it looks for a header.
constexpr size_t HEADER_PROBE = 12;

// Where libsndfile looks for a header: past the ID3v2 tags at the start, each skipped only when
// something follows it.
size_t afterId3Tags(const std::string& bytes) {
    size_t at = 0;
    while (at + 10 <= bytes.size() && bytes.compare(at, 3, "ID3") == 0 && bytes[at + 3] >= 2 &&
           bytes[at + 3] <= 4) {
        size_t length = 0;  // a "synchsafe" size: seven bits a byte, not counting the tag's own ten bytes
        for (size_t i = at + 6; i < at + 10; ++i) length = (length << 7) | (uint8_t(bytes[i]) & 0x7f);
        if (at + 10 + length >= bytes.size()) break;
        at += 10 + length;
    }
    return at;
}

// Bytes the search for an MP3's first frame looks through between two questions whether to give up:
// a few milliseconds of work, where a file without a frame is searched to its end (seconds for 4 GiB).
constexpr size_t SCAN_BLOCK = size_t(1) << 20;

// The first place at or after `from` where four bytes make an MPEG audio frame header as libsndfile
// recognises one: the frame sync, and a version, layer, bitrate and sample rate that exist. giveUp,
// when given, is asked before every SCAN_BLOCK bytes; a true answer raises AudioError.
size_t firstMpegHeader(const std::string& bytes, size_t from, const std::filesystem::path& name,
                       const std::function<bool()>& giveUp) {
    for (size_t at = from; at + 4 <= bytes.size(); ++at) {
        if ((at - from) % SCAN_BLOCK == 0 && giveUp && giveUp())
            throw AudioError("Decoding of audio file " + quoted(name) + " given up");
        const auto b = [&](size_t i) { return uint8_t(bytes[at + i]); };
        if (b(0) == 0xff && (b(1) & 0xe0) == 0xe0 && (b(1) & 0x18) != 0x08 && (b(1) & 0x06) != 0 &&
            (b(2) & 0xf0) != 0xf0 && (b(2) & 0x0c) != 0x0c)
            return at;
    }
    return std::string::npos;
}

}  // namespace

struct Decoder::File {
    // Audio read from memory: the bytes from `start` on, libsndfile's read position in them, and
    // how far into the bytes anything was read.
    struct MemoryFile {
        std::shared_ptr<const std::string> bytes;
        sf_count_t start = 0;
        sf_count_t position = 0;
        sf_count_t furthest = 0;

        static MemoryFile& of(void* user) { return *static_cast<MemoryFile*>(user); }
        sf_count_t size() const { return sf_count_t(bytes->size()) - start; }
        static sf_count_t length(void* user) { return of(user).size(); }
        static sf_count_t seek(sf_count_t offset, int whence, void* user) {
            MemoryFile& file = of(user);
            sf_count_t to = offset;
            if (whence == SEEK_CUR) to = file.position + offset;
            if (whence == SEEK_END) to = file.size() + offset;
            if (to < 0 || to > file.size()) return -1;
            file.position = to;
            return to;
        }
        static sf_count_t read(void* into, sf_count_t count, void* user) {
            MemoryFile& file = of(user);
            const sf_count_t got = std::max<sf_count_t>(0, std::min(count, file.size() - file.position));
            if (got > 0) std::memcpy(into, file.bytes->data() + file.start + file.position, size_t(got));
            file.position += got;
            file.furthest = std::max(file.furthest, file.start + file.position);
            return got;
        }
        static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
        static sf_count_t tell(void* user) { return of(user).position; }
    };

    SNDFILE* handle = nullptr;
    MemoryFile memory;  // audio read from memory only
    ~File() {
        if (handle) sf_close(handle);
    }
};

Decoder::Decoder(const std::filesystem::path& file) : path_(file), file_(std::make_unique<File>()) {
    SF_INFO info{};
    file_->handle = sf_open(file.c_str(), SFM_READ, &info);
    if (!file_->handle)
        throw AudioError("Cannot read audio file " + quoted(file) + ": " +
                         openFailure(file, sf_strerror(nullptr)));
    takeHeader(info.channels, info.samplerate);
}

Decoder::Decoder(std::shared_ptr<const std::string> bytes, const std::filesystem::path& name,
                 std::function<bool()> giveUp)
    : path_(name), file_(std::make_unique<File>()), giveUp_(std::move(giveUp)) {
    if (!bytes || bytes->empty())
        throw AudioError("Cannot read audio file " + quoted(name) + ": the file is empty");
    using Memory = File::MemoryFile;
    static SF_VIRTUAL_IO io{Memory::length, Memory::seek, Memory::read, Memory::write, Memory::tell};
    Memory& memory = file_->memory;
    memory.bytes = std::move(bytes);
    SF_INFO info{};
    file_->handle = sf_open_virtual(&io, SFM_READ, &info, &memory);

    // Opened by name, libsndfile falls back on the name's extension when it finds no header it knows.
    // That is so when it refused the file having read no further than where it looks for a header: a
    // reader that took the header reads on, and a header it knew and then refused makes the file
    // damaged, by name as well. (libsndfile's error code cannot tell the two apart, and it is shared
    // with other threads' opens.)
    const std::string& all = *memory.bytes;
    const size_t headerAt = afterId3Tags(all);
    if (!file_->handle && size_t(memory.furthest) <= headerAt + HEADER_PROBE) {
        const NamedFormat named = formatOfName(name.string());
        if (named.format == SF_FORMAT_MPEG) {
            // libsndfile hands the whole file to the MPEG decoder, which passes over the tags and any
            // junk before the first frame by itself. Here the decoder is shown the file from the first
            // frame header on, where libsndfile recognises the stream without a name; the decoder
            // would have skipped what comes before.
            const size_t frame = firstMpegHeader(all, headerAt, name, giveUp_);
            if (frame != std::string::npos) {
                memory.start = sf_count_t(frame);
                memory.position = 0;
                info = SF_INFO{};
                file_->handle = sf_open_virtual(&io, SFM_READ, &info, &memory);
            }
        } else if (named.format != 0 && headerAt == 0) {
            // Headerless audio (libsndfile reads none behind an ID3v2 tag). By name, the first read
            // goes on from where recognition stopped (some codecs seek back to the start), so the
            // position is left there.
            memory.position = sf_count_t(std::min(all.size(), HEADER_PROBE));
            info = SF_INFO{};
            info.format = named.format;
            info.channels = named.channels;
            info.samplerate = named.rate;
            file_->handle = sf_open_virtual(&io, SFM_READ, &info, &memory);
        }
    }
    if (!file_->handle)
        throw AudioError("Cannot read audio file " + quoted(name) +
                         ": the file is damaged or not in a known sound format");
    takeHeader(info.channels, info.samplerate);
}

void Decoder::takeHeader(int channels, int rate) {
    if (channels < 1) throw AudioError("Audio file " + quoted(path_) + " has no channels");
    checkRate(rate, ("Audio file " + quoted(path_) + ":").c_str());
    nativeRate_ = rate;
    channels_ = channels;
    // Integer formats are read scaled to -1 … 1 (libsndfile's default); float files keep their values.
    sf_command(file_->handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

Decoder::~Decoder() = default;

std::shared_ptr<const Buffer> Decoder::decode(int targetRate, size_t maxSamples, SampleLimit limit,
                                              std::vector<float>* firstChannelAsRead) {
    checkRate(targetRate, "Target");
    SNDFILE* handle = file_->handle;
    try {
        if (read_ && sf_seek(handle, 0, SEEK_SET) < 0)
            throw AudioError("Cannot rewind audio file " + quoted(path_) + ": " + sf_strerror(handle));
        read_ = true;

        const size_t channels = size_t(channels_);
        const size_t maxFrames = maxSamples / channels;
        auto buffer = std::make_shared<Buffer>();
        buffer->sampleRate = targetRate;
        buffer->channels.resize(channels);
        const bool resampling = targetRate != nativeRate_;

        // The header's frame count is only a hint (it may be missing or wrong); the reading loop
        // below decides, but a plausible hint saves the reallocations of a long file.
        SF_INFO info{};
        sf_command(handle, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
        const size_t hint = info.frames > 0 && uint64_t(info.frames) <= maxFrames ? size_t(info.frames) : 0;

        // Resampling runs beside the decoding, one thread per channel, fed in the pieces resample()
        // uses, so the result is the same as resampling afterwards.
        std::vector<std::unique_ptr<ChannelWorker>> workers;
        std::vector<std::vector<float>> pieces(channels);
        if (resampling) {
            for (size_t c = 0; c < channels; ++c) {
                workers.push_back(std::make_unique<ChannelWorker>(nativeRate_, targetRate, hint));
                pieces[c].reserve(STREAM_CHUNK);
            }
        } else {
            for (auto& c : buffer->channels) c.reserve(hint);
        }
        std::vector<float>* asRead = resampling ? firstChannelAsRead : nullptr;
        if (asRead) {
            asRead->clear();
            asRead->reserve(hint);
        }

        std::vector<float> chunk(size_t(READ_FRAMES) * channels);
        size_t frames = 0;
        for (;;) {
            if (giveUp_ && giveUp_())
                throw AudioError("Decoding of audio file " + quoted(path_) + " given up");
            const sf_count_t got = sf_readf_float(handle, chunk.data(), READ_FRAMES);
            if (got <= 0) break;
            if (size_t(got) > maxFrames - frames)
                throw AudioError("Audio file " + quoted(path_) + " is too long: more than " +
                                 std::to_string(maxSamples) + " samples");
            for (size_t c = 0; c < channels; ++c) {
                auto& out = resampling ? pieces[c] : buffer->channels[c];
                for (sf_count_t i = 0; i < got; ++i) {
                    float v = chunk[size_t(i) * channels + c];
                    // A damaged float file may hold NaN or infinity; it would poison the mix.
                    if (!std::isfinite(v)) v = 0.0f;
                    out.push_back(v);
                    if (c == 0 && asRead) asRead->push_back(v);
                    if (resampling && out.size() == STREAM_CHUNK) {
                        workers[c]->push(std::move(out));
                        out = std::vector<float>();
                        out.reserve(STREAM_CHUNK);
                    }
                }
            }
            frames += size_t(got);
        }
        if (sf_error(handle) != SF_ERR_NO_ERROR)
            throw AudioError("Cannot decode audio file " + quoted(path_) + ": " + sf_strerror(handle));
        if (frames == 0) throw AudioError("Audio file " + quoted(path_) + " holds no audio");

        if (resampling) {
            if (limit == SampleLimit::Result && convertedFrames(frames, nativeRate_, targetRate) > maxFrames)
                throw AudioError("Audio file " + quoted(path_) + " is too long at " +
                                 std::to_string(targetRate) + " Hz: more than " + std::to_string(maxSamples) +
                                 " samples");
            for (size_t c = 0; c < channels; ++c) {
                if (!pieces[c].empty()) workers[c]->push(std::move(pieces[c]));
                buffer->channels[c] = workers[c]->finish(frames);
            }
        }
        if (firstChannelAsRead && !resampling) *firstChannelAsRead = buffer->channels[0];
        return buffer;
    } catch (const std::bad_alloc&) {
        throw AudioError("Not enough memory to decode audio file " + quoted(path_));
    }
}

const std::vector<std::string>& readableExtensions() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names;
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension)
                continue;
            if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) continue;
            std::string ext = info.extension;
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            names.push_back(ext);
            // Other names in common use for the same containers.
            if (ext == "aiff") names.push_back("aif");
            if (ext == "m1a") {
                names.push_back("mp2");
                names.push_back("mp3");
            }
            if (ext == "oga") {
                names.push_back("ogg");
                names.push_back("opus");
            }
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }();
    return list;
}

std::vector<float> resample(const std::vector<float>& samples, int from, int to) {
    checkRate(from, "Source");
    checkRate(to, "Target");
    if (from == to) return samples;
    Resampler resampler(from, to, samples.size());
    for (size_t at = 0; at < samples.size(); at += STREAM_CHUNK)
        resampler.put(samples.data() + at, std::min(STREAM_CHUNK, samples.size() - at));
    return resampler.finish(samples.size());
}

}  // namespace kit::audio
