#include "devsim/QpoiSim.h"

#include "devsim/HexRecord.h"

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

std::vector<std::string> splitComma(const std::string& text) {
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

void QpoiSim::onConnected() {
    if (boot_) send(options_.bootGreeting);
}

void QpoiSim::onDisconnected() {
    input_.clear();
}

void QpoiSim::onTick() {
    if (receiving_ && !data_.empty() && std::chrono::steady_clock::now() - lastData_ >= options_.dataIdleEnd)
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
        // Application commands end in "\n"; the boot loader's records in "\r".
        const std::size_t end = input_.find_first_of(boot_ ? "\r\n" : "\n");
        if (end == std::string::npos) return;
        std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (boot_) {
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

void QpoiSim::handleCommand(const std::string& line) {
    recordCommand(line);
    if (auto failure = takeFailure(line)) {
        send(*failure + "\r\n");
        return;
    }
    if (line == "v") {
        send(identification() + "\r\n");
        return;
    }
    if (line == "d") {
        std::string out;
        for (int b = 0; b < 4; ++b) {
            if (!banks_[b].name.empty()) out += std::to_string(b + 1) + ":" + banks_[b].name + "\r\n";
        }
        send(out + "OK\r\n");
        return;
    }
    if (line == "n") {
        std::string out = "MEM[kB]: " + std::to_string(options_.memoryKb);
        for (const Bank& bank : banks_) out += "," + std::to_string(bank.name.empty() ? 0 : bank.sizeKb);
        send(out + "\r\nOK\r\n");
        return;
    }
    if (line == "R55") {
        // Restart into the boot loader: the application's port goes, the boot loader's comes.
        boot_ = true;
        input_.clear();
        replaceEndpoint();
        return;
    }
    if (line == "s0") {
        play_.playing = false;
        return;
    }
    if (line.size() > 1 && line[0] == 'l') {
        leds_.push_back(line.substr(1));
        return;
    }
    long long n = 0;
    if (line[0] == 'e' && parseInt(line.substr(1), n) && n >= 0 && n <= 4) {
        if (n == 0) {
            banks_ = {};
            formatted_ = true;
        } else {
            banks_[n - 1] = Bank{};
        }
        send("OK\r\n");
        return;
    }
    if (line[0] == 't') {
        const auto parts = splitComma(line.substr(1));
        long long bank = 0, offset = 0, brightness = 0;
        if (parts.size() == 3 && parseInt(parts[0], bank) && parseInt(parts[1], offset) &&
            parseInt(parts[2], brightness)) {
            play_ = Play{true, static_cast<int>(bank), offset, static_cast<int>(brightness)};
        }
        return;
    }
    if (line[0] == 'w') {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos && parseInt(line.substr(1, comma - 1), n) && n >= 1 && n <= 4) {
            receiving_ = true;
            uploadBank_ = static_cast<int>(n);
            uploadName_ = line.substr(comma + 1);
            data_.clear();
            lastData_ = std::chrono::steady_clock::now();
            send("OK\r\n");
            return;
        }
        send("E8\r\n");
        return;
    }
    send("E1\r\n");
}

void QpoiSim::handleRecord(const std::string& record) {
    bool ok = isValidHexRecord(record);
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
    if (isEndOfFileRecord(record)) bootFinished_ = true;
    send("OK\r\n");
}

}  // namespace bw::devsim
