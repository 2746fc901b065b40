#include "devsim/QpoiSim.h"

#include "devsim/HexRecord.h"

#include <cstdlib>

namespace bw::devsim {

namespace {

// How far the endless stream runs ahead of what the program has taken, in bytes.
constexpr std::size_t STREAM_BACKLOG = 65536;

bool parseInt(const std::string& text, long long& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoll(text);
    return true;
}

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace

QpoiSim::QpoiSim(Options options) : options_(std::move(options)) {
    startEndpoint();
}

QpoiSim::~QpoiSim() {
    stopEndpoint();
}

std::string QpoiSim::identification() const {
    return "QPOI_" + std::to_string(options_.typeCode) + "_v" + options_.version + "_" + options_.tag;
}

std::array<QpoiSim::Bank, 4> QpoiSim::banks() const {
    std::lock_guard lock(mutex_);
    return banks_;
}

void QpoiSim::setBank(int index, Bank bank) {
    {
        std::lock_guard lock(mutex_);
        if (index >= 0 && index < 4) banks_[index] = std::move(bank);
    }
    notifyChanged();
}

bool QpoiSim::formatted() const {
    std::lock_guard lock(mutex_);
    return formatted_;
}

QpoiSim::Play QpoiSim::play() const {
    std::lock_guard lock(mutex_);
    return play_;
}

std::vector<std::string> QpoiSim::ledColours() const {
    std::lock_guard lock(mutex_);
    return leds_;
}

bool QpoiSim::uploadInProgress() const {
    std::lock_guard lock(mutex_);
    return receiving_;
}

void QpoiSim::holdShow(std::size_t pieceBytes) {
    std::lock_guard lock(mutex_);
    holdPiece_ = pieceBytes;
}

void QpoiSim::takeNextPiece() {
    {
        std::lock_guard lock(mutex_);
        if (confirmHeld_) {
            confirmHeld_ = false;
            endHold();
            finishData();
        } else if (holdPiece_ > 0 && receiving_) {
            allowed_ += holdPiece_;
            readUpTo(dataStart_ + allowed_);
        }
    }
    notifyChanged();
}

bool QpoiSim::holding() const {
    std::lock_guard lock(mutex_);
    return confirmHeld_ || (holdPiece_ > 0 && receiving_ && showTaken_ >= allowed_);
}

std::size_t QpoiSim::showBytesTaken() const {
    std::lock_guard lock(mutex_);
    return showTaken_;
}

void QpoiSim::endHold() {
    holdPiece_ = 0;
    allowed_ = 0;
    readUpTo(0);
}

void QpoiSim::refuseNextData(int count) {
    std::lock_guard lock(mutex_);
    refuseData_ = count;
}

bool QpoiSim::inBootLoader() const {
    std::lock_guard lock(mutex_);
    return boot_;
}

std::vector<std::string> QpoiSim::bootRecords() const {
    std::lock_guard lock(mutex_);
    return records_;
}

int QpoiSim::bootRecordsRefused() const {
    std::lock_guard lock(mutex_);
    return recordsRefused_;
}

bool QpoiSim::bootFinished() const {
    std::lock_guard lock(mutex_);
    return bootFinished_;
}

void QpoiSim::refuseNextRecords(int count) {
    std::lock_guard lock(mutex_);
    refuseRecords_ = count;
}

void QpoiSim::answerNoRecordAfter(int count) {
    std::lock_guard lock(mutex_);
    answeredRecords_ = count;
}

bool QpoiSim::versionAtLeast(double version) const {
    char* end = nullptr;
    const double mine = std::strtod(options_.version.c_str(), &end);
    return end != options_.version.c_str() && mine >= version;
}

std::vector<std::string> QpoiSim::bootReceived() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void QpoiSim::onConnected() {
    if (boot_) send(options_.bootGreeting);
}

void QpoiSim::onDisconnected() {
    // A prop that lost its USB link mid-show stores nothing of it, and a held show is over.
    if (confirmHeld_ || (holdPiece_ > 0 && receiving_)) endHold();
    confirmHeld_ = false;
    input_.clear();
    receiving_ = false;
    data_.clear();
}

void QpoiSim::streamAfter(std::string prefix) {
    std::lock_guard lock(mutex_);
    streamAfter_ = std::move(prefix);
}

bool QpoiSim::streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

void QpoiSim::setIdentificationDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    identificationDelay_ = delay;
}

void QpoiSim::setIgnoreRestart(bool ignore) {
    std::lock_guard lock(mutex_);
    options_.ignoreRestart = ignore;
}

void QpoiSim::powerCycle() {
    std::lock_guard lock(mutex_);
    powerCycleDue_ = true;
}

void QpoiSim::onTick() {
    const auto now = std::chrono::steady_clock::now();
    if (powerCycleDue_) {
        // The port moves on the endpoint's own thread, as every restart of the prop does.
        powerCycleDue_ = false;
        boot_ = false;
        restartDue_.reset();
        receiving_ = false;
        data_.clear();
        input_.clear();
        replaceEndpoint();
        return;
    }
    if (streaming_ && streamed_ < bytesSent() + STREAM_BACKLOG) {
        // Bank-list-like lines, so that a reader that looks for lines keeps finding them; the backlog
        // is held small, so the stream follows the reader's pace without end.
        std::string chunk;
        while (chunk.size() < STREAM_BACKLOG / 4)
            chunk += boot_ ? std::string("OK\r\n")
                           : "1:stream " + std::to_string(streamed_ + chunk.size()) + "\r\n";
        streamed_ += chunk.size();
        send(chunk);
    }
    if (restartDue_ && now >= *restartDue_) {
        // Back into the application, on a port of its own, with the new firmware.
        restartDue_.reset();
        boot_ = false;
        bootFinished_ = true;
        const std::string mark = firmwareMarkIn(hexRecordData(records_));
        options_.version = mark.empty() ? options_.versionAfterUpdate : mark;
        input_.clear();
        replaceEndpoint();
        return;
    }
    if (receiving_ && holdPiece_ == 0 && !data_.empty() && now - lastData_ >= options_.dataIdleEnd)
        finishData();
}

void QpoiSim::onBytes(std::string_view bytes) {
    input_ += bytes;
    for (;;) {
        if (receiving_) {
            takeData();
            if (receiving_) return;
            continue;
        }
        // Application commands end in "\n"; the boot loader's records in "\r". Nothing is stripped: a
        // "\r" before the "\n" stays part of the command, which then is not one the prop knows.
        const std::size_t end = input_.find(boot_ ? '\r' : '\n');
        if (end == std::string::npos) return;
        std::string line = input_.substr(0, end);
        const std::string terminated = input_.substr(0, end + 1);
        input_.erase(0, end + 1);
        if (boot_) {
            received_.push_back(terminated);
            handleRecord(line);
        } else {
            handleCommand(line);
        }
    }
}

void QpoiSim::takeData() {
    // The script has no length or terminator of its own on the wire; its last line "*E" closes it.
    data_ += input_;
    showTaken_ += input_.size();
    input_.clear();
    lastData_ = std::chrono::steady_clock::now();
    const bool closed =
        data_ == "*E\n" || (data_.size() > 3 && data_.compare(data_.size() - 4, 4, "\n*E\n") == 0);
    if (!closed) return;
    if (holdPiece_ > 0) {
        // Whole, and held: stored and confirmed when the test lets it go.
        receiving_ = false;
        confirmHeld_ = true;
        return;
    }
    finishData();
}

void QpoiSim::finishData() {
    receiving_ = false;
    if (refuseData_ > 0) {
        --refuseData_;
        data_.clear();
        send("E3\r\n", uploadDelay_);
        return;
    }
    if (!isValidScript(data_)) {
        data_.clear();
        send("E4\r\n", uploadDelay_);
        return;
    }
    const int sizeKb = static_cast<int>((data_.size() + 1023) / 1024);
    int othersKb = 0;
    for (int b = 0; b < 4; ++b)
        if (b != uploadBank_ - 1 && !banks_[b].name.empty()) othersKb += banks_[b].sizeKb;
    if (othersKb + sizeKb > options_.memoryKb) {
        data_.clear();
        send("E7\r\n", uploadDelay_);
        return;
    }
    Bank& bank = banks_[uploadBank_ - 1];
    bank.name = uploadName_;
    bank.script = std::move(data_);
    bank.sizeKb = static_cast<int>((bank.script.size() + 1023) / 1024);
    data_.clear();
    send("OK\r\n", uploadDelay_);
}

namespace {

bool isPrintableName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

bool isLowerHex(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// One line of a show script without its "\n": a command of the script's table with its argument.
bool isScriptLine(const std::string& line) {
    if (line.size() < 2 || line[0] != '*') return false;
    const char c = line[1];
    const std::string argument = line.substr(2);
    if (c == 'K' || c == 'E') return argument.empty();
    if (std::string("LXGPpZSJ").find(c) != std::string::npos) return isDigits(argument);
    // Pixels: "*" count "," colour; the count of one to three digits, the colour a C number.
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || comma < 2 || comma > 4 || !isDigits(line.substr(1, comma - 1)))
        return false;
    const std::string colour = line.substr(comma + 1);
    if (colour.size() > 2 && colour[0] == '0' && (colour[1] == 'x' || colour[1] == 'X'))
        return colour.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    return isDigits(colour);
}

}  // namespace

std::string QpoiSim::makeScript(std::size_t size) {
    // "*L........\n", "*X80\n" and "*E\n" around pixel lines of 12 bytes, and one longer or shorter
    // pixel line (a colour with more digits) for the rest.
    const std::size_t fixed = 11 + 5 + 3;
    const std::size_t rest = size > fixed + 7 ? size - fixed : 7;
    std::size_t full = rest / 12;
    std::size_t extra = rest % 12;
    if (extra != 0 && extra < 7) {
        --full;
        extra += 12;
    }
    std::string body = "*X80\n";
    for (std::size_t i = 0; i < full; ++i) body += "*1,0x000000\n";
    if (extra != 0) body += "*1,0x" + std::string(extra - 6, '0') + "\n";
    std::string count = std::to_string(3 + full + (extra != 0 ? 1 : 0));
    count.insert(0, count.size() < 8 ? 8 - count.size() : 0, '0');
    return "*L" + count + "\n" + body + "*E\n";
}

bool QpoiSim::isValidScript(const std::string& script) {
    // Lines end with "\n" alone; the first gives the number of lines, the second the pixels per column,
    // the last ends the show; every line is a command of the table.
    if (script.empty() || script.back() != '\n' || script.find('\r') != std::string::npos) return false;
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < script.size();) {
        const std::size_t end = script.find('\n', from);
        lines.push_back(script.substr(from, end - from));
        from = end + 1;
    }
    if (lines.size() < 3) return false;
    const std::string& count = lines.front();
    if (count.size() != 10 || count.compare(0, 2, "*L") != 0 || !isDigits(count.substr(2)) ||
        std::stoul(count.substr(2)) != lines.size())
        return false;
    if (lines[1].compare(0, 2, "*X") != 0 || lines.back() != "*E") return false;
    for (const std::string& line : lines)
        if (!isScriptLine(line)) return false;
    return true;
}

void QpoiSim::handleCommand(const std::string& line) {
    recordCommand(line);
    const auto delay = takeDelay(line);
    if (auto failure = takeFailure(line)) {
        // The program reads two lines after a write command, one after anything else.
        send(line.rfind('w', 0) == 0 ? *failure + "\r\n" + *failure + "\r\n" : *failure + "\r\n", delay);
        return;
    }
    if (!streamAfter_.empty() && line.rfind(streamAfter_, 0) == 0) {
        streamAfter_.clear();
        streaming_ = true;
        streamed_ = bytesSent();
    }
    if (line == "v") {
        send(identification() + "\r\n", std::max(identificationDelay_, delay));
        return;
    }
    if (line == "d") {
        std::string out;
        for (int b = 0; b < 4; ++b)
            if (options_.listsEmptyBanks || !banks_[b].name.empty())
                out += std::to_string(b + 1) + ":" + banks_[b].name + "\r\n";
        const bool v3 = options_.typeCode == 48 || options_.typeCode == 80;
        send(out, (v3 ? options_.v3BankListDelay : std::chrono::milliseconds(0)) + delay);
        return;
    }
    if (line == "n") {
        if (!versionAtLeast(0.36)) return;
        std::string out = "MEM[kB]: " + std::to_string(options_.memoryKb);
        for (const Bank& bank : banks_) out += "," + std::to_string(bank.name.empty() ? 0 : bank.sizeKb);
        send(out + "\r\n", delay);
        return;
    }
    if (line == "R55") {
        if (options_.ignoreRestart) return;
        if (!options_.bootPortAppears) {
            // The prop leaves the bus and nothing comes back.
            unplug();
            return;
        }
        // Restart into the boot loader: the application's port goes, the boot loader's comes.
        boot_ = true;
        bootBase_ = 0;
        bootNextFree_ = 0;
        bootFinished_ = false;
        input_.clear();
        replaceEndpoint();
        return;
    }
    if (line == "s0") {
        if (versionAtLeast(0.44)) play_.playing = false;
        return;
    }
    if (line.size() == 9 && line.compare(0, 3, "l0x") == 0 && isLowerHex(line.substr(3))) {
        leds_.push_back(line.substr(1));
        return;
    }
    long long n = 0;
    if (line.size() == 2 && line[0] == 'e' && parseInt(line.substr(1), n) && n >= 0 && n <= 4) {
        if (n == 0) {
            // A format is not answered; the prop restarts and leaves the bus.
            banks_ = {};
            formatted_ = true;
            unplug();
            return;
        }
        banks_[n - 1] = Bank{};
        send("OK\r\n", delay);
        return;
    }
    if (!line.empty() && line[0] == 't') {
        if (!versionAtLeast(0.44)) return;
        const auto parts = splitAtCommas(line.substr(1));
        long long bank = 0, offset = 0, brightness = 0;
        if (parts.size() == 3 && parseInt(parts[0], bank) && bank >= 1 && bank <= 4 &&
            parseInt(parts[1], offset) && parseInt(parts[2], brightness) && brightness >= 0 &&
            brightness <= 255 && brightness % 51 == 0) {
            play_ = Play{true, static_cast<int>(bank), offset, static_cast<int>(brightness)};
        }
        return;
    }
    if (!line.empty() && line[0] == 'w') {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos && parseInt(line.substr(1, comma - 1), n) && n >= 1 && n <= 4 &&
            isPrintableName(line.substr(comma + 1))) {
            receiving_ = true;
            uploadBank_ = static_cast<int>(n);
            uploadName_ = line.substr(comma + 1);
            uploadDelay_ = delay;
            data_.clear();
            showTaken_ = 0;
            lastData_ = std::chrono::steady_clock::now();
            if (holdPiece_ > 0) {
                // The show's first byte is the next one on the port; none is taken before it is let.
                dataStart_ = bytesReceived() - input_.size();
                allowed_ = 0;
                readUpTo(dataStart_);
            }
            send("OK\r\n", delay);
            return;
        }
        send("E8\r\nE8\r\n", delay);
        return;
    }
    // Not a command this prop knows: ignored.
}

bool QpoiSim::acceptRecord(const std::string& record) {
    if (bootFinished_ || restartDue_) return false;  // nothing after the end-of-file record
    const std::vector<int> bytes = decodeHexRecord(record);
    if (bytes.empty()) return false;
    const int count = bytes[0];
    const long long offset = bytes[1] * 256 + bytes[2];
    switch (bytes[3]) {
        case 0: {  // data: flash is written upwards, never twice
            const long long address = bootBase_ + offset;
            if (address < bootNextFree_) return false;
            bootNextFree_ = address + count;
            return true;
        }
        case 1:  // end of file
            return count == 0;
        case 2:  // extended segment address
            if (count != 2) return false;
            bootBase_ = (bytes[4] * 256LL + bytes[5]) * 16;
            return true;
        case 4:  // extended linear address
            if (count != 2) return false;
            bootBase_ = (bytes[4] * 256LL + bytes[5]) << 16;
            return true;
        case 3:
        case 5:  // start address
            return count == 4;
        default:
            return false;
    }
}

void QpoiSim::handleRecord(const std::string& record) {
    if (answeredRecords_ > 0 && static_cast<int>(records_.size()) >= answeredRecords_) return;
    if (!streamAfter_.empty() && record.rfind(streamAfter_, 0) == 0) {
        streamAfter_.clear();
        streaming_ = true;
        streamed_ = bytesSent();
    }
    bool ok = acceptRecord(record);
    if (ok && refuseRecords_ > 0) {
        --refuseRecords_;
        ok = false;
    }
    if (!ok) {
        ++recordsRefused_;
        send(options_.recordRefusal);
        return;
    }
    records_.push_back(record);
    send("OK\r\n");
    // The answer leaves before the boot loader restarts into the application.
    if (isEndOfFileRecord(record))
        restartDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
}

}  // namespace bw::devsim
