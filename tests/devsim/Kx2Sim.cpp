/*
 * Simulates a KX2 prop on a USB serial link on top of DeviceSim. onBytes gathers bytes in input_
 * and takes from it either whole raw-byte blocks, when the firmware generation takes raw uploads,
 * or command lines. Each line first passes the test faults: a lost command, an endless stream, a
 * delay or a canned failure. Then "v" is answered here, and every other line is screened by
 * execute and run on the KxProp state. The test-facing setters and readers take mutex_.
 */
#include "devsim/Kx2Sim.h"

#include <algorithm>
#include <cstdint>

namespace bw::devsim {

namespace {

const std::string BLOCK_START("fW \x7f", 4);

}  // namespace

namespace {

// Whatever the test passes, the USB prop lists no memory line after its banks. Through onUsb it
// also treats fsim, fsi and ff! as unknown commands.
KxProp::Options usbProp(KxProp::Options options) {
    options.memoryLineInBankList = false;
    options.onUsb = true;
    return options;
}

}  // namespace

// prop_ is built from options_.prop, because the parameter has already been moved into options_ by
// then. This relies on options_ being declared before prop_.
Kx2Sim::Kx2Sim(Options options) : options_(std::move(options)), prop_(usbProp(options_.prop)) {
    startEndpoint();
}

Kx2Sim::~Kx2Sim() {
    stopEndpoint();
}

std::string Kx2Sim::identification() const {
    return "HW:" + options_.hardware + ";SN:" + options_.serial + ";FW:" + options_.firmware;
}

KxProp Kx2Sim::prop() const {
    std::lock_guard lock(mutex_);
    return prop_;
}

void Kx2Sim::editProp(const std::function<void(KxProp&)>& edit) {
    {
        std::lock_guard lock(mutex_);
        edit(prop_);
    }
    notifyChanged();
}

int Kx2Sim::blocksReceived() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

int Kx2Sim::blocksRefused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

void Kx2Sim::refuseNextBlocks(int count) {
    std::lock_guard lock(mutex_);
    refuseNext_ = count;
}

void Kx2Sim::withholdAck(int ordinal) {
    std::lock_guard lock(mutex_);
    withholdIn_ = ordinal;
}

void Kx2Sim::loseNext(std::string prefix) {
    std::lock_guard lock(mutex_);
    loseNext_ = std::move(prefix);
}

int Kx2Sim::firmwareDate() const {
    const std::string& firmware = options_.firmware;
    // The text must be longer than eight characters. "20200520" alone gives -1 and so hexadecimal
    // uploads, while "20200520a" gives 20200520 and so raw-byte ones.
    if (firmware.size() <= 8) return -1;
    const std::string digits = firmware.substr(0, 8);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

std::string Kx2Sim::frameBlock(std::string_view data) {
    // Keeps two running byte sums modulo 256. For "AB", s1 goes 65 then 131 and s2 goes 65 then
    // 196. The length is sent big-endian, and s2 goes out before s1.
    uint8_t s1 = 0;
    uint8_t s2 = 0;
    for (char c : data) {
        s1 = static_cast<uint8_t>(s1 + static_cast<uint8_t>(c));
        s2 = static_cast<uint8_t>(s2 + s1);
    }
    std::string block = BLOCK_START;
    block += static_cast<char>((data.size() >> 8) & 0xff);
    block += static_cast<char>(data.size() & 0xff);
    block += data;
    block += static_cast<char>(s2);
    block += static_cast<char>(s1);
    block += '\n';
    return block;
}

void Kx2Sim::onDisconnected() {
    input_.clear();
}

void Kx2Sim::streamAfter(std::string prefix) {
    std::lock_guard lock(mutex_);
    streamAfter_ = std::move(prefix);
}

void Kx2Sim::stopStreaming() {
    std::lock_guard lock(mutex_);
    streamAfter_.clear();
    streaming_ = false;
}

bool Kx2Sim::streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

void Kx2Sim::onTick() {
    // A few kilobytes ahead of the reader at most, so the stream follows its pace without end.
    constexpr std::size_t AHEAD = 16384;
    // A tick adds 256 parameter lines only while the stream is at most AHEAD bytes beyond what has
    // been sent. No closing OK ever follows.
    if (!streaming_ || streamed_ > bytesSent() + AHEAD) return;
    std::string lines;
    for (int i = 0; i < 256; ++i) lines += "px" + std::to_string(i) + ":0\r\n";
    streamed_ += lines.size();
    send(lines);
}

void Kx2Sim::answer(const KxProp::Answer& answer, std::chrono::milliseconds delay) {
    std::string out;
    for (const auto& line : answer.lines) out += line + "\r\n";
    out += answer.error ? "E" + std::to_string(answer.error) + "\r\n" : "OK\r\n";
    send(out, delay);
}

KxProp::Answer Kx2Sim::execute(const std::string& line) {
    const bool plain = !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
    });
    // Empty lines and lines with any byte below 0x20 or DEL, such as a trailing CR, never reach
    // the prop.
    if (!plain) return {{}, KxProp::ERR_UNKNOWN_COMMAND};
    const std::string op = line.substr(0, line.find(' '));
    // Each generation knows one upload format only.
    if ((op == "fW" && !takesRawUpload()) || (op == "fw" && takesRawUpload()))
        return {{}, KxProp::ERR_UNKNOWN_COMMAND};
    if (op == "tsn" && line.size() > 4 + 32) return {{}, KxProp::ERR_BAD_ARGUMENTS};
    return prop_.execute(line);
}

bool Kx2Sim::takeBlock() {
    // A frame is four start bytes, two length bytes, n data bytes, two sums and LF. Until all 9 +
    // n bytes are here, the buffer is left as it is.
    if (input_.size() < 6) return false;
    const std::size_t n = (static_cast<uint8_t>(input_[4]) << 8) | static_cast<uint8_t>(input_[5]);
    if (input_.size() < 6 + n + 3) return false;
    const std::string data = input_.substr(6, n);
    const uint8_t a = static_cast<uint8_t>(input_[6 + n]);
    const uint8_t b = static_cast<uint8_t>(input_[7 + n]);
    const bool terminated = input_[8 + n] == '\n';
    // The frame is removed and counted whatever its sums are, so a bad block never stalls the
    // blocks after it.
    input_.erase(0, 9 + n);
    ++blocks_;

    const std::string expected = frameBlock(data);
    const bool sumsOk = terminated && n >= 1 && n <= 1024 && static_cast<uint8_t>(expected[6 + n]) == a &&
                        static_cast<uint8_t>(expected[7 + n]) == b;
    int error = sumsOk ? 0 : KxProp::ERR_BAD_DATA;
    if (!error && refuseNext_ > 0) {
        --refuseNext_;
        error = KxProp::ERR_BAD_DATA;
    }
    if (!error) error = prop_.acceptBinaryBlock(data);
    if (error) ++refused_;
    // The withheld block is still stored and counted; only its answer is skipped.
    if (withholdIn_ > 0 && --withholdIn_ == 0) return true;
    answer({{}, error});
    return true;
}

void Kx2Sim::onBytes(std::string_view bytes) {
    input_ += bytes;
    for (;;) {
        // Compares only as many bytes as are buffered, so a lone "fW" or "fW " waits for more. A
        // text header "fW e ..." differs at its fourth byte and falls through to line handling.
        if (takesRawUpload() && input_.compare(0, std::min(input_.size(), BLOCK_START.size()), BLOCK_START, 0,
                                               std::min(input_.size(), BLOCK_START.size())) == 0) {
            // A raw-byte block, or the beginning of one.
            if (input_.size() < BLOCK_START.size() || !takeBlock()) return;
            continue;
        }
        const std::size_t end = input_.find('\n');
        if (end == std::string::npos) return;
        // The command is the line as it came, without its "\n" only.
        std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        recordCommand(line);
        if (!loseNext_.empty() && line.rfind(loseNext_, 0) == 0) {
            loseNext_.clear();
            continue;
        }
        if (!streamAfter_.empty() && line.rfind(streamAfter_, 0) == 0) {
            streamAfter_.clear();
            streaming_ = true;
            // The command that starts the stream gets no answer. streamed_ begins at the bytes
            // already sent, so the lead is measured from this point.
            streamed_ = bytesSent();
            continue;
        }
        const auto delay = takeDelay(line);
        if (auto failure = takeFailure(line)) {
            send(*failure + "\r\n", delay);
            continue;
        }
        if (line == "v") {
            send(identification() + "\r\n", delay);
            continue;
        }
        answer(execute(line), delay);
    }
}

}  // namespace bw::devsim
