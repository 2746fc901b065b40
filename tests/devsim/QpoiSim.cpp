#include "devsim/QpoiSim.h"

#include "devsim/HexRecord.h"

#include <cstdlib>

namespace bw::devsim {

namespace {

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
    input_.clear();
}

void QpoiSim::onTick() {
    const auto now = std::chrono::steady_clock::now();
    if (!pendingAnswer_.empty() && now >= pendingDue_) {
        send(pendingAnswer_);
        pendingAnswer_.clear();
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
    if (receiving_ && !data_.empty() && now - lastData_ >= options_.dataIdleEnd) finishData();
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
    input_.clear();
    lastData_ = std::chrono::steady_clock::now();
    const bool closed =
        data_ == "*E\n" || (data_.size() > 3 && data_.compare(data_.size() - 4, 4, "\n*E\n") == 0);
    if (closed) finishData();
}

void QpoiSim::finishData() {
    receiving_ = false;
    if (refuseData_ > 0) {
        --refuseData_;
        data_.clear();
        send("E3\r\n");
        return;
    }
    Bank& bank = banks_[uploadBank_ - 1];
    bank.name = uploadName_;
    bank.script = std::move(data_);
    bank.sizeKb = static_cast<int>((bank.script.size() + 1023) / 1024);
    data_.clear();
    send("OK\r\n");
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

}  // namespace

void QpoiSim::handleCommand(const std::string& line) {
    recordCommand(line);
    if (auto failure = takeFailure(line)) {
        // The program reads two lines after a write command, one after anything else.
        send(line.rfind('w', 0) == 0 ? *failure + "\r\n" + *failure + "\r\n" : *failure + "\r\n");
        return;
    }
    if (line == "v") {
        send(identification() + "\r\n");
        return;
    }
    if (line == "d") {
        std::string out;
        for (int b = 0; b < 4; ++b) out += std::to_string(b + 1) + ":" + banks_[b].name + "\r\n";
        if (options_.typeCode == 48 || options_.typeCode == 80) {
            pendingAnswer_ = out;
            pendingDue_ = std::chrono::steady_clock::now() + options_.v3BankListDelay;
        } else {
            send(out);
        }
        return;
    }
    if (line == "n") {
        if (!versionAtLeast(0.36)) return;
        std::string out = "MEM[kB]: " + std::to_string(options_.memoryKb);
        for (const Bank& bank : banks_) out += "," + std::to_string(bank.name.empty() ? 0 : bank.sizeKb);
        send(out + "\r\n");
        return;
    }
    if (line == "R55") {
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
        send("OK\r\n");
        return;
    }
    if (!line.empty() && line[0] == 't') {
        if (!versionAtLeast(0.44)) return;
        const auto parts = splitAtCommas(line.substr(1));
        long long bank = 0, offset = 0, brightness = 0;
        if (parts.size() == 3 && parseInt(parts[0], bank) && bank >= 1 && bank <= 4 &&
            parseInt(parts[1], offset) && parseInt(parts[2], brightness) && brightness >= 0 &&
            brightness <= 255) {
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
            data_.clear();
            lastData_ = std::chrono::steady_clock::now();
            send("OK\r\n");
            return;
        }
        send("E8\r\nE8\r\n");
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
    bool ok = acceptRecord(record);
    if (ok && refuseRecords_ > 0) {
        --refuseRecords_;
        ok = false;
    }
    if (!ok) {
        ++recordsRefused_;
        send("ER\r\n");
        return;
    }
    records_.push_back(record);
    send("OK\r\n");
    // The answer leaves before the boot loader restarts into the application.
    if (isEndOfFileRecord(record))
        restartDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
}

}  // namespace bw::devsim
