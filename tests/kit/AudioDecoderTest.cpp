#include "kit/AudioDecoder.h"

#include "kit/Errors.h"
#include "kit/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace kit::audio {
namespace {

using bw::test::TempDir;

// Interleaved frames of sines: channel c has frequency freqs[c] and amplitude 0.5.
std::vector<float> sines(int rate, size_t frames, const std::vector<double>& freqs) {
    std::vector<float> out(frames * freqs.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < freqs.size(); ++c)
            out[i * freqs.size() + c] =
                float(0.5 * std::sin(2 * std::numbers::pi * freqs[c] * double(i) / rate));
    return out;
}

// bitrateMode: SF_BITRATE_MODE_… for the formats that have one, -1 for the writer's default.
void writeAudio(const std::filesystem::path& file, int format, int rate, int channels,
                const std::vector<float>& interleaved, int bitrateMode = -1) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    if (bitrateMode >= 0) {
        sf_command(f, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof bitrateMode);
        EXPECT_EQ(sf_error(f), SF_ERR_NO_ERROR) << sf_strerror(f);
    }
    sf_writef_float(f, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    sf_close(f);
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Frequency in Hz from the rising zero crossings of a signal sampled at `rate`.
double frequency(const std::vector<float>& s, int rate) {
    std::vector<size_t> rising;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) rising.push_back(i);
    if (rising.size() < 2) return 0;
    return double(rising.size() - 1) * rate / double(rising.back() - rising.front());
}

float peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    return m;
}

struct FormatCase {
    const char* name;
    int format;
    bool lossless;
};

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

// Each format the program offers and libsndfile reads, decoded at the file's rate and at the usual
// output rates: the length scales with the rate, the channels stay apart and keep their pitch.
TEST_P(DecodeFormat, KeepsPitchAndChannelsAtAnyRate) {
    const FormatCase& fc = GetParam();
    TempDir tmp;
    const auto file = tmp / fc.name;
    const int rate = 44100;
    const size_t frames = rate / 2;
    const auto written = sines(rate, frames, {440, 660});
    writeAudio(file, fc.format, rate, 2, written);

    Decoder decoder(file);
    EXPECT_EQ(decoder.nativeRate(), rate);
    EXPECT_EQ(decoder.channels(), 2);

    // One decoder decodes again from the start each time.
    for (int target : {rate, 48000, 22050}) {
        SCOPED_TRACE(target);
        auto buffer = decoder.decode(target);
        ASSERT_EQ(buffer->channelCount(), 2u);
        EXPECT_EQ(buffer->sampleRate, target);
        const double expected = double(frames) * target / rate;
        if (fc.lossless)
            EXPECT_EQ(buffer->frames(), size_t(std::lround(expected)));
        else  // encoders may pad the end
            EXPECT_NEAR(double(buffer->frames()), expected, 0.06 * expected);
        EXPECT_NEAR(frequency(buffer->channels[0], target), 440, 3);
        EXPECT_NEAR(frequency(buffer->channels[1], target), 660, 3);
        EXPECT_NEAR(peak(buffer->channels[0]), 0.5, 0.03);
        if (fc.lossless && target == rate)
            for (size_t i = 0; i < frames; i += 97) {
                EXPECT_NEAR(buffer->channels[0][i], written[2 * i], 1e-4);
                EXPECT_NEAR(buffer->channels[1][i], written[2 * i + 1], 1e-4);
            }
    }

    // The file's bytes read into memory decode to the very samples the file gives.
    const auto fromFile = Decoder(file).decode(48000);
    Decoder inMemory(std::make_shared<const std::string>(kit::readFile(file)), file);
    EXPECT_EQ(inMemory.nativeRate(), rate);
    EXPECT_EQ(inMemory.decode(48000)->channels, fromFile->channels);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat,
                         ::testing::Values(FormatCase{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
                                           FormatCase{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true},
                                           FormatCase{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
                                           FormatCase{"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
                                           FormatCase{"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                                      false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(n.find('.') + 1);
                         });

// Unsigned integer `v` as `bytes` bytes, little or big endian.
std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
    return out;
}
std::string be(uint32_t v, int bytes) {
    std::string out = le(v, bytes);
    std::reverse(out.begin(), out.end());
    return out;
}

std::string riffChunk(const std::string& id, const std::string& body) {
    return id + le(uint32_t(body.size()), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// An ID3v2.3 tag holding a title.
std::string id3Tag() {
    const std::string frame = "TIT2" + be(5, 4) + std::string(2, '\0') + std::string("\0song", 5);
    const auto size = uint32_t(frame.size());
    std::string synchsafe;
    for (int shift : {21, 14, 7, 0}) synchsafe.push_back(char((size >> shift) & 0x7f));
    return std::string("ID3\x03\0\0", 6) + synchsafe + frame;
}

// Music files of every kind the program is given, small, written into `tmp`: MUSIC_FILES names them.
// The MP3s whose first frame follows padding or zero bytes carry no header that libsndfile finds
// without the file's name; the last file is refused by name.
const char* const MUSIC_FILES[] = {
    "pcm8.wav",       "pcm16.wav", "pcm24.wav", "pcm32.wav",     "float.wav",          "extensible.wav",
    "list-chunk.wav", "a.flac",    "a.ogg",     "a.opus",        "plain.mp3",          "id3.mp3",
    "id3-padded.mp3", "zeros.MP3", "vbr.mp3",   "headerless.au", "unknown-encoding.au"};

void writeMusicFiles(const TempDir& tmp) {
    const int rate = 22050;
    const auto audio = sines(rate, rate / 4, {440, 660});
    for (auto [name, format] : {std::pair{"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
                                {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                                {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
                                {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
                                {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}})
        writeAudio(tmp / name, format, rate, 2, audio);
    writeAudio(tmp / "a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, sines(48000, 12000, {440, 660}));
    const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    writeAudio(tmp / "plain.mp3", mp3, rate, 2, audio, SF_BITRATE_MODE_CONSTANT);
    writeAudio(tmp / "vbr.mp3", mp3, rate, 2, audio, SF_BITRATE_MODE_VARIABLE);
    // The VBR header sits in the first frame, right after its header and side information.
    const std::string vbr = kit::readFile(tmp / "vbr.mp3");
    EXPECT_LT(std::min(vbr.find("Xing"), vbr.find("Info")), 40u);

    const std::string plain = kit::readFile(tmp / "plain.mp3");
    writeBytes(tmp / "id3.mp3", id3Tag() + plain);
    writeBytes(tmp / "id3-padded.mp3", id3Tag() + std::string(32, '\0') + plain);
    writeBytes(tmp / "zeros.MP3", std::string(64, '\0') + plain);  // extensions come in any case

    // 16-bit PCM with an INFO list between the format and the data.
    std::string pcm;
    for (float v : audio) pcm += le(uint32_t(uint16_t(int16_t(std::lround(v * 32767)))), 2);
    const std::string fmt = le(1, 2) + le(2, 2) + le(rate, 4) + le(rate * 4, 4) + le(4, 2) + le(16, 2);
    const std::string wav = "WAVE" + riffChunk("fmt ", fmt) +
                            riffChunk("LIST", "INFO" + riffChunk("INAM", std::string("song\0", 5))) +
                            riffChunk("data", pcm);
    writeBytes(tmp / "list-chunk.wav", riffChunk("RIFF", wav));

    // Without a header, libsndfile reads .au as 8000 Hz μ-law; with one in an encoding it does not
    // know, the file is refused, not read as headerless.
    std::string law(4000, '\0');
    for (size_t i = 0; i < law.size(); ++i) law[i] = char(i * 37);
    writeBytes(tmp / "headerless.au", law);
    writeBytes(tmp / "unknown-encoding.au",
               ".snd" + be(24, 4) + be(uint32_t(law.size()), 4) + be(99, 4) + be(8000, 4) + be(1, 4) + law);
}

// Every music file that loads when opened by name loads from its bytes in memory, to the same
// samples; the one that fails by name fails from memory too.
TEST(AudioDecoder, MemoryDecodesEveryFileAsOpeningItByName) {
    TempDir tmp;
    writeMusicFiles(tmp);
    for (const char* name : MUSIC_FILES) {
        SCOPED_TRACE(name);
        const auto file = tmp / name;
        const auto bytes = std::make_shared<const std::string>(kit::readFile(file));
        if (std::string(name) == "unknown-encoding.au") {
            EXPECT_THROW(Decoder{file}, AudioError);
            EXPECT_THROW((Decoder{bytes, file}), AudioError);
            continue;
        }
        Decoder byName(file);
        std::unique_ptr<Decoder> fromMemory;
        EXPECT_NO_THROW(fromMemory = std::make_unique<Decoder>(bytes, file));
        if (!fromMemory) continue;
        ASSERT_EQ(fromMemory->nativeRate(), byName.nativeRate());
        ASSERT_EQ(fromMemory->channels(), byName.channels());
        const auto expected = byName.decode(byName.nativeRate());
        const auto got = fromMemory->decode(byName.nativeRate());
        EXPECT_EQ(got->frames(), expected->frames());
        EXPECT_EQ(got->channels, expected->channels);
    }
}

TEST(AudioDecoder, MonoStaysOneChannel) {
    TempDir tmp;
    writeAudio(tmp / "m.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, sines(8000, 800, {100}));
    auto buffer = Decoder(tmp / "m.wav").decode(16000);
    EXPECT_EQ(buffer->channelCount(), 1u);
    EXPECT_EQ(buffer->frames(), 1600u);
}

TEST(AudioDecoder, NonFiniteSamplesBecomeSilence) {
    TempDir tmp;
    writeAudio(tmp / "f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1,
               {0.25f, NAN, INFINITY, -INFINITY, -0.25f});
    auto buffer = Decoder(tmp / "f.wav").decode(8000);
    EXPECT_EQ(buffer->channels[0], (std::vector<float>{0.25f, 0, 0, 0, -0.25f}));
}

TEST(AudioDecoder, UnreadableFilesRaise) {
    TempDir tmp;
    // An MP4 box header as m4a, mp4 and 3gp files start, then nothing playable.
    const std::string mp4 = std::string(
                                "\0\0\0\x20"
                                "ftypM4A \0\0\0\0M4A mp42isom\0\0\0\0",
                                32) +
                            std::string(4000, '\x5a');
    writeBytes(tmp / "song.m4a", mp4);
    writeBytes(tmp / "song.mp4", mp4);
    // An AC-3 sync frame start and a WMA (ASF) header GUID, each followed by noise.
    writeBytes(tmp / "song.ac3", std::string("\x0b\x77\x12\x34\x50\x00", 6) + std::string(4000, '\x13'));
    writeBytes(tmp / "song.wma",
               std::string("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c", 16) +
                   std::string(4000, '\x07'));
    writeBytes(tmp / "text.wav", "this is not a sound\n");
    writeBytes(tmp / "empty.flac", "");
    // A valid header without a single frame.
    writeAudio(tmp / "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, {});

    for (const char* name : {"song.m4a", "song.mp4", "song.ac3", "song.wma", "text.wav", "empty.flac",
                             "silent.wav", "missing.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Decoder(tmp / name).decode(48000), AudioError);
        // The same bytes in memory (a missing file's as none).
        std::error_code ec;
        auto bytes = std::make_shared<const std::string>(
            std::filesystem::exists(tmp / name, ec) ? kit::readFile(tmp / name) : std::string());
        EXPECT_THROW(Decoder(bytes, tmp / name).decode(48000), AudioError);
    }
}

TEST(AudioDecoder, RefusesResultsAboveTheSampleLimit) {
    TempDir tmp;
    writeAudio(tmp / "s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 24000, 2, sines(24000, 1000, {300, 300}));
    Decoder decoder(tmp / "s.wav");
    EXPECT_EQ(decoder.decode(24000, 2000)->frames(), 1000u);  // exactly at the limit
    EXPECT_THROW(decoder.decode(24000, 1999), AudioError);    // the file itself is too long
    EXPECT_THROW(decoder.decode(48000, 3000), AudioError);    // fits as read, not once resampled
    // Counted as read, the same limit holds whatever the result's rate.
    EXPECT_EQ(decoder.decode(48000, 2000, Decoder::SampleLimit::AsRead)->frames(), 2000u);
    EXPECT_THROW(decoder.decode(48000, 1999, Decoder::SampleLimit::AsRead), AudioError);
    EXPECT_THROW(decoder.decode(0), AudioError);
    EXPECT_THROW(decoder.decode(AUDIO_MAX_RATE + 1), AudioError);
}

// Decoding resamples while it reads, a thread per channel; the samples are exactly those of
// decoding at the file's rate and resampling afterwards, also across many resampler pieces and for a
// last piece of any length.
TEST(AudioDecoder, ResamplingWhileDecodingGivesTheSamplesOfResamplingAfterwards) {
    TempDir tmp;
    for (size_t frames : {size_t(100), size_t(65536), size_t(3 * 65536 + 1234)}) {
        SCOPED_TRACE(frames);
        writeAudio(tmp / "s.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, sines(44100, frames, {440, 97}));
        Decoder decoder(tmp / "s.wav");
        const auto native = decoder.decode(44100);
        std::vector<float> firstAsRead;
        const auto resampled =
            decoder.decode(48000, AUDIO_MAX_SAMPLES, Decoder::SampleLimit::Result, &firstAsRead);
        ASSERT_EQ(resampled->channelCount(), 2u);
        for (size_t c = 0; c < 2; ++c)
            EXPECT_EQ(resampled->channels[c], resample(native->channels[c], 44100, 48000));
        EXPECT_EQ(firstAsRead, native->channels[0]);
    }
}

// The caller's give-up check stops the two steps that go through a whole file: the decode, and the
// search for an MP3's first frame behind junk (megabytes of zeros named .mp3 hold none). Each asks it
// between its blocks and, once it answers true, stops with AudioError without asking again; never
// given up, it asks on through the file and the decoder reads what it always did, also a frame that
// lies just around a megabyte boundary.
TEST(AudioDecoder, IsGivenUpBetweenBlocksWhenTheCallerAsks) {
    TempDir tmp;
    writeAudio(tmp / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, sines(8000, 200000, {300}));
    const auto wav = std::make_shared<const std::string>(kit::readFile(tmp / "long.wav"));
    const auto zeros = std::make_shared<const std::string>(size_t(8) << 20, '\0');
    for (int answersBeforeTrue : {0, 3}) {
        SCOPED_TRACE(answersBeforeTrue);
        int asked = 0;
        const auto giveUp = [&] { return ++asked > answersBeforeTrue; };
        // Given while decoding only, the way setGiveUp gives it.
        Decoder decoder(wav, tmp / "long.wav");
        decoder.setGiveUp(giveUp);
        EXPECT_THROW(decoder.decode(16000), AudioError);
        EXPECT_EQ(asked, answersBeforeTrue + 1) << "decoding";

        asked = 0;
        EXPECT_THROW((Decoder{zeros, tmp / "zeros.mp3", giveUp}), AudioError);
        EXPECT_EQ(asked, answersBeforeTrue + 1) << "searching for a frame";
    }

    int asked = 0;
    const auto never = [&] { return ++asked, false; };
    Decoder whole(wav, tmp / "long.wav", never);
    EXPECT_EQ(whole.decode(16000)->channels, Decoder(tmp / "long.wav").decode(16000)->channels);
    EXPECT_GE(asked, 10) << "200000 frames";
    asked = 0;
    EXPECT_THROW((Decoder{zeros, tmp / "zeros.mp3", never}), AudioError);
    EXPECT_GE(asked, 4) << "8 MiB without a frame";

    writeAudio(tmp / "plain.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2,
               sines(22050, 5000, {440, 660}), SF_BITRATE_MODE_CONSTANT);
    const std::string plain = kit::readFile(tmp / "plain.mp3");
    const auto expected =
        Decoder(std::make_shared<const std::string>(plain), tmp / "plain.mp3").decode(22050);
    for (size_t junk :
         {(size_t(1) << 20) - 3, (size_t(1) << 20) - 1, size_t(1) << 20, (size_t(2) << 20) + 1}) {
        SCOPED_TRACE(junk);
        const auto bytes = std::make_shared<const std::string>(std::string(junk, '\0') + plain);
        EXPECT_EQ(Decoder(bytes, tmp / "junk.mp3", never).decode(22050)->channels, expected->channels);
    }
}

// Extreme ratios: SDL's stream holds back the end of the signal; the whole of it must come out.
TEST(AudioResample, LengthIsExactAndTheTailIsKept) {
    struct Case {
        int from, to;
    };
    for (Case c : {Case{44100, 48000}, Case{48000, 44100}, Case{8000, 192000}, Case{192000, 8000},
                   Case{AUDIO_MAX_RATE, AUDIO_MIN_RATE}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const std::vector<float> in(size_t(c.from), 0.5f);  // one second
        const auto out = resample(in, c.from, c.to);
        ASSERT_EQ(out.size(), size_t(c.to));
        // Away from the very edges the level is the input's: nothing was filled in with zeros.
        const size_t edge = out.size() / 50 + 2;
        for (size_t i = edge; i + edge < out.size(); i += 1 + out.size() / 500)
            ASSERT_NEAR(out[i], 0.5, 0.01) << i;
    }
    EXPECT_TRUE(resample({}, 44100, 48000).empty());
}

}  // namespace
}  // namespace kit::audio
