#include "comm/Kx2Device.h"

#include "comm/ShowCompiler.h"

#include <cstdio>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "comm/FirmwareConfig.h"
#include "comm/UsbFactorySettings.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Log.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

std::vector<std::string> pieces(const std::string& answer) {
    return utils::split(answer, "\r\n");
}

bool endsWithOk(const std::vector<std::string>& p) {
    return !p.empty() && p.back() == "OK";
}

void sleepFor(std::chrono::microseconds d) {
    std::this_thread::sleep_for(d);
}

const char HEX_DIGITS[] = "0123456789abcdef";

std::string toHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += HEX_DIGITS[c >> 4];
        hex += HEX_DIGITS[c & 15];
    }
    return hex;
}

// The show's uid as the prop lists it: the identifier's first 32-bit word (stored little-endian),
// most significant digit first.
std::string uidText(const std::string& data) {
    return toHex(std::string{data[3], data[2], data[1], data[0]});
}

std::string rawBlock(std::string_view data) {
    uint8_t s1 = 0;
    uint8_t s2 = 0;
    for (unsigned char d : data) {
        s1 = static_cast<uint8_t>(s1 + d);
        s2 = static_cast<uint8_t>(s2 + s1);
    }
    std::string block("fW \x7f", 4);
    block += static_cast<char>((data.size() >> 8) & 0xff);
    block += static_cast<char>(data.size() & 0xff);
    block += data;
    block += static_cast<char>(s2);
    block += static_cast<char>(s1);
    block += '\n';
    return block;
}

}  // namespace

Kx2Device::Kx2Device(std::shared_ptr<AbstractSerial> port, const std::string& identification,
                     std::shared_ptr<FirmwareConfig> firmwareConfig)
    : SerialDevice(port, KIND_KX2, std::move(firmwareConfig)),
      factorySettings_(std::make_shared<UsbFactorySettings>(port)) {
    parseHardwareInfo(identification);
    changed = true;
    waiting = false;
    worker_ = std::thread(&Kx2Device::tRun, this);
    // A configuration apply runs on the worker like the other long commands: it holds the device and
    // keeps pings, refreshes and uploads off the port until it has read the prop back.
    factorySettings_->setRunner([this](std::function<void()> task) {
        return post([this, task = std::move(task)] {
            std::lock_guard lock(deviceMutex_);
            auto port = getPort();
            if (port) port->busy = true;
            task();
            if (port) port->busy = false;
            changed = true;
        });
    });
}

Kx2Device::~Kx2Device() {
    factorySettings_->detach();
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
        queue_.clear();
    }
    abort_ = true;
    queueChanged_.notify_all();
    worker_.join();
}

// ---- worker --------------------------------------------------------------------------------------------

bool Kx2Device::post(Task task) {
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(task));
    }
    queueChanged_.notify_all();
    return true;
}

void Kx2Device::tRun() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        queueChanged_.notify_all();
    }
    running_ = false;
    queueChanged_.notify_all();
}

void Kx2Device::waitIdle() {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return stopping_ || (queue_.empty() && !running_); });
}

// ---- state ---------------------------------------------------------------------------------------------

void Kx2Device::parseHardwareInfo(const std::string& identification) {
    const auto p = utils::split(identification, ":;\r\n");
    std::lock_guard lock(stateMutex_);
    if (p.size() >= 5) hardware_ = p[1];
    if (p.size() >= 6) {
        std::string firmware = p[5];
        if (firmware.size() > 8) {
            firmware.resize(8);
            mainVariables_.firmwareDate = utils::safeStoi(firmware, -1);
        }
        mainVariables_.firmware = firmware;
    }
}

std::string Kx2Device::getName() const {
    std::lock_guard lock(stateMutex_);
    return mainVariables_.name.empty() ? std::string("Not init") : mainVariables_.name;
}

std::string Kx2Device::getFirmware() const {
    std::lock_guard lock(stateMutex_);
    return mainVariables_.firmware;
}

std::string Kx2Device::getHardware() const {
    std::lock_guard lock(stateMutex_);
    return hardware_;
}

KxMainVariables Kx2Device::getMainVariables() const {
    std::lock_guard lock(stateMutex_);
    return mainVariables_;
}

bool Kx2Device::takesRawUpload() const {
    std::lock_guard lock(stateMutex_);
    return mainVariables_.firmwareDate >= RAW_UPLOAD_FIRMWARE_DATE;
}

std::string Kx2Device::getErrorText() const {
    std::lock_guard lock(stateMutex_);
    return errorText_;
}

void Kx2Device::setError(const std::string& text) {
    KIT_LOG_ERROR(text);
    {
        std::lock_guard lock(stateMutex_);
        errorText_ = text;
    }
    errorShown = false;
    changed = true;
}

bool Kx2Device::isFirmwareOutdated() {
    const int32_t date = getMainVariables().firmwareDate;
    const auto& firmware = getFirmwareConfig();
    return date > 0 && firmware && firmware->isKx2FirmwareOutdated(static_cast<uint32_t>(date));
}

void Kx2Device::setWaiting() {
    KIT_LOG_INFO("KX2 set waiting");
    waiting = true;
    changed = true;
}

// ---- reading -------------------------------------------------------------------------------------------

std::string Kx2Device::send(const std::string& command) {
    auto port = getPort();
    return port ? port->sendCommandWaitOk(command) : std::string();
}

void Kx2Device::refresh() {
    auto port = getPort();
    std::unique_lock lock(deviceMutex_, std::try_to_lock);
    if (!lock.owns_lock() || (port && port->busy)) {
        KIT_LOG_INFO("KX2 busy, refresh left for later");
        return;
    }
    loadName();
    loadConfigData();
    loadBanks();
    changed = true;
    initialized_ = true;
}

void Kx2Device::loadName() {
    const auto p = pieces(send("trn"));
    if (p.size() < 2 || !endsWithOk(p)) return;
    std::lock_guard lock(stateMutex_);
    mainVariables_.name = utils::replaceNonAscii(p[p.size() - 2], '?');
}

void Kx2Device::loadConfigData() {
    factorySettings_->openConfig();
    for (const char* key : {"buf-sz", "ustr", "pid"}) factorySettings_->readParam(key);
    const std::string pid = factorySettings_->getParamBytes("pid");
    {
        std::lock_guard lock(stateMutex_);
        mainVariables_.pid = pid;
    }
    KIT_LOG_INFO("PID = " << utils::replaceNonAscii(pid, '?'));
}

void Kx2Device::loadBanks() {
    KxMainVariables state = getMainVariables();
    state.resetBanks();
    auto p = pieces(send("sd"));
    if (endsWithOk(p)) {
        p.pop_back();
        for (const std::string& line : p) parseBankLine(line, state);
    }
    p = pieces(send("fsem"));
    if (p.size() == 2 && p[1] == "OK") state.memorySize = utils::safeStoi(p[0], -1);
    if (state.memorySize >= 0) {
        p = pieces(send("fse"));
        if (p.size() == 2 && p[1] == "OK") {
            state.reservedSize = utils::safeStoi(p[0], 0);
            state.updateFreeMemory();
        }
    }
    {
        std::lock_guard lock(stateMutex_);
        // Only the reading steps write these fields, always under deviceMutex_.
        mainVariables_.banks = state.banks;
        mainVariables_.memorySize = state.memorySize;
        mainVariables_.reservedSize = state.reservedSize;
        mainVariables_.freeMemory = state.freeMemory;
    }
    changed = true;
}

void Kx2Device::parseBankLine(const std::string& line, KxMainVariables& state) {
    const auto halves = utils::split(line, ":");
    if (halves.size() != 2 || halves[0][0] < '1' || halves[0][0] > '4') return;
    const int bank = halves[0][0] - '1';
    const auto parts = utils::split(halves[1], "[]");
    if (parts.size() < 2) return;
    const auto items = utils::split(parts[0], " ");
    if (items.size() != 3) return;
    KxBank& b = state.banks[static_cast<std::size_t>(bank)];
    b.name = utils::replaceNonAscii(parts[1], '?');
    b.uid = items[0];
    b.size = utils::safeStoi(items[1], 0);
    b.extra = utils::safeStoi(items[2], 0);
}

// ---- main-thread commands ------------------------------------------------------------------------------

std::unique_lock<std::mutex> Kx2Device::claimForCommand(const char* what) {
    auto port = getPort();
    std::unique_lock lock(deviceMutex_, std::defer_lock);
    if (!(port && port->busy) && lock.try_lock()) return lock;
    if (lock.owns_lock()) lock.unlock();
    KIT_LOG_INFO("KX2 busy, refused: " << what);
    postStatusMessage("The prop " + getName() + " is busy; " + what +
                      " was not done. Try again when it is free.");
    return lock;
}

bool Kx2Device::setName(const std::string& name) {
    auto lock = claimForCommand("renaming");
    if (!lock) return false;
    send("tsn " + utils::sanitizeDeviceName(name));
    loadName();
    changed = true;
    return true;
}

bool Kx2Device::eraseAll() {
    auto lock = claimForCommand("erasing");
    if (!lock) return false;
    send("fDe");
    loadBanks();
    return true;
}

bool Kx2Device::eraseBank(int bank) {
    if (bank < 0 || bank >= KxMainVariables::BANK_COUNT) return false;
    auto lock = claimForCommand("erasing");
    if (!lock) return false;
    eraseBankLocked(bank);
    return true;
}

void Kx2Device::eraseBankLocked(int bank) {
    const std::string uid = getMainVariables().banks[static_cast<std::size_t>(bank)].uid;
    if (uid.empty()) return;
    send("sm " + std::to_string(bank + 1) + " 0");
    send("fd " + uid);
    loadBanks();
}

bool Kx2Device::sendCommandDebug(const std::string& command) {
    auto lock = claimForCommand("the command");
    if (!lock) return false;
    const std::string line = command.substr(0, command.find_first_of("\r\n"));
    const std::string answer = send(line);
    KIT_LOG_INFO("KX2 command " << line << " answered: " << utils::escapeLineEnds(answer));
    changed = true;
    return true;
}

// ---- device-thread commands ----------------------------------------------------------------------------

void Kx2Device::playShow() {
    auto port = getPort();
    if (port && port->busy) return;
    const int32_t playhead = globPlayhead, start = globShowStart, end = globShowEnd;
    const int32_t bank = globPlayBank, brightness = globBrightness;
    post([=, this] { tPlayShow(playhead, start, end, bank, brightness); });
}

void Kx2Device::stopShow() {
    auto port = getPort();
    if (port && port->busy) return;
    post([this] { tStopShow(); });
}

void Kx2Device::ping() {
    auto port = getPort();
    if (port && port->busy) return;
    post([this] { tPing(); });
}

void Kx2Device::tPlayShow(int32_t playhead, int32_t showStart, int32_t showEnd, int32_t bank,
                          int32_t brightness) {
    std::lock_guard lock(deviceMutex_);
    const int64_t offset = static_cast<int64_t>(playhead) - showStart;
    const int64_t duration = static_cast<int64_t>(showEnd) - playhead;
    send("s" + std::to_string(bank + 1) + " o" + std::to_string(offset) + " d" + std::to_string(duration) +
         " b" + std::to_string(brightness));
}

void Kx2Device::tStopShow() {
    std::lock_guard lock(deviceMutex_);
    send("s0");
}

void Kx2Device::tPing() {
    // Under the device lock, unlike a bare flash request, so that it cannot interleave with a command
    // of the main thread on the same port.
    std::lock_guard lock(deviceMutex_);
    send("p");
}

// ---- upload --------------------------------------------------------------------------------------------

void Kx2Device::importQpoiSequence(int bank, const std::string& name, const std::string& script,
                                   int32_t size) {
    importQpoiSequence(bank, name, std::make_shared<const std::string>(script), size);
}

void Kx2Device::importQpoiSequence(int bank, const std::string& name,
                                   std::shared_ptr<const std::string> script, int32_t size) {
    uploadBank = bank;
    uploadSize = size;
    auto port = getPort();
    if (port && port->busy) return;
    waiting = false;
    progress = 0;
    if (bank < 0 || bank >= KxMainVariables::BANK_COUNT || !script || script->empty()) return;
    const bool raw = takesRawUpload();
    post([this, bankNumber = bank + 1, safe = utils::sanitizeDeviceName(name), script = std::move(script),
          raw] { tImportQpoiSequence(bankNumber, safe, *script, raw); });
}

void Kx2Device::tImportQpoiSequence(int bankNumber, std::string name, const std::string& script, bool raw) {
    std::lock_guard lock(deviceMutex_);
    auto port = getPort();
    if (!port) return;
    if (raw) KIT_LOG_INFO("TRUE BIN UPLOAD");
    const std::string what = "Sequence \"" + name + "\" to bank " + std::to_string(bankNumber);

    // The prop may need the bank free before it takes the new show.
    eraseBankLocked(bankNumber - 1);
    std::this_thread::sleep_for(ERASE_SETTLE);
    uploading = true;
    port->busy = true;

    KIT_LOG_INFO("Sequence size: " << script.size());
    const ShowCompiler::Result compiled = ShowCompiler::compile(script);
    const std::string& data = compiled.data;
    KIT_LOG_INFO("Data.kxv size: " << data.size());

    if (data.size() < 4) {
        setError(what + " could not be compiled: " + (compiled.error.empty() ? "no data" : compiled.error));
    } else {
        const std::string uid = uidText(data);
        std::string header;
        std::vector<std::string> blocks;
        if (raw) {
            header = "fW e " + uid + " b" + std::to_string(bankNumber) + " " + std::to_string(data.size()) +
                     " " + name;
            for (std::size_t at = 0; at < data.size(); at += RAW_BLOCK_DATA)
                blocks.push_back(rawBlock(std::string_view(data).substr(at, RAW_BLOCK_DATA)));
        } else {
            const std::string hex = toHex(data);
            KIT_LOG_INFO("Data.kxvHex size: " << hex.size());
            header = "fw e " + uid + " " + std::to_string(hex.size()) + " " + name;
            for (const std::string& piece : utils::splitBySize(hex, HEX_BLOCK_TEXT))
                blocks.push_back("fw " + piece + "\n");
        }
        KIT_LOG_INFO("Cmd: " << header);
        // The header's answer is awaited like any command's: a prop that answers it a little late must
        // neither end the upload nor have its late "OK" taken for the answer to a later command.
        const std::string answer = port->sendCommandWaitOk(header);
        KIT_LOG_INFO((raw ? "Upload bin show:\n" : "Upload hexbin show:\n") << answer);
        if (!endsWithOk(pieces(answer))) {
            setError(what + " was not accepted by the prop" +
                     (answer.empty() ? std::string(" (no answer)") : " (" + pieces(answer).back() + ")"));
        } else {
            KIT_LOG_INFO("No.of blocks: " << blocks.size());
            const std::size_t acknowledged = writeBlocksOfData(blocks);
            if (acknowledged < blocks.size()) {
                setError(what + (port->isOpen() ? " stopped: block " : " stopped, the prop is gone: block ") +
                         std::to_string(acknowledged + 1) + " of " + std::to_string(blocks.size()) +
                         " was not acknowledged");
            } else if (!raw) {
                // Only a complete show is assigned to the bank.
                const auto assigned = pieces(send("sm " + std::to_string(bankNumber) + " " + uid));
                if (!endsWithOk(assigned)) setError(what + " was stored but not assigned to the bank");
            }
            std::this_thread::sleep_for(STORE_SETTLE);
        }
        if (port->isOpen()) loadBanks();
    }

    progress = -1;
    port->busy = false;
    uploading = false;
    changed = true;
}

std::size_t Kx2Device::writeBlocksOfData(const std::vector<std::string>& blocks) {
    auto port = getPort();
    progress = 0;
    const double step = 100.0 / static_cast<double>(blocks.size());
    using Clock = std::chrono::steady_clock;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::string& block = blocks[k];
        progress = static_cast<int32_t>(static_cast<double>(k) * step);
        if (abort_ || port->write(block) != block.size()) return k;
        sleepFor(std::chrono::microseconds(50));
        KIT_LOG_DEBUG("upload >> chsum1 " << static_cast<int>(static_cast<uint8_t>(block[block.size() - 3]))
                                          << " chsum0 "
                                          << static_cast<int>(static_cast<uint8_t>(block[block.size() - 2])));
        const auto wireTime =
            std::chrono::microseconds(block.size() * 10'000'000 / AbstractSerial::BAUD_RATE);
        const auto start = Clock::now();
        const auto deadline = start + BLOCK_ACK_WAIT + wireTime;
        bool acknowledged = false;
        while (!acknowledged) {
            while (port->available() > 0) {
                const std::string line = port->readline(BLOCK_ACK_WAIT);
                if (line.empty()) break;
                KIT_LOG_DEBUG("upload response << " << utils::escapeLineEnds(line));
                if (line == "OK\r\n") {
                    acknowledged = true;
                } else if (AbstractSerial::getErrorCode(line) != 0) {
                    // The prop refused the block: no acknowledgement will come for it.
                    KIT_LOG_ERROR("Block " << k + 1 << " refused: " << utils::escapeLineEnds(line));
                    return k;
                }
            }
            if (acknowledged) break;
            if (abort_ || !port->isOpen()) return k;
            if (Clock::now() >= deadline) {
                KIT_LOG_ERROR(
                    "End of limit for read OK, micross: "
                    << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()
                    << " block: " << k + 1);
                return k;
            }
            sleepFor(BLOCK_ACK_POLL);
        }
        KIT_LOG_DEBUG("Delay for block micros = "
                      << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()
                      << " block: " << k + 1);
    }
    progress = 100;
    return blocks.size();
}

}  // namespace bw
