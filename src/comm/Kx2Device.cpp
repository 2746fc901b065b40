/*
 * Drives a KX2 prop over a serial port through one worker thread that runs queued tasks in order,
 * and each task that uses the port takes deviceMutex_ so that no two commands interleave.
 * Main-thread calls such as rename, erase, play, stop, ping and upload only queue closures, and
 * postCommand refuses one while the port is busy or any task is queued or running. The reading
 * steps split the prop's answers into lines, expect a final "OK", and copy their results into
 * mainVariables_ under stateMutex_, then set changed. An upload erases the bank, compiles the
 * script, sends a header and then raw or hex blocks, each acknowledged by "OK", and confirms the
 * result against the prop's bank list before endUpload reports it. Destruction stops the queue,
 * cancels the port and joins the worker.
 */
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
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// The delimiter string is a set of line-end characters, and callers expect the prop's own lines
// with "OK" as the last one.
std::vector<std::string> pieces(const std::string& answer) {
    return utils::split(answer, "\r\n");
}

// An empty list counts as a failure, and so does any last line other than exactly "OK".
bool endsWithOk(const std::vector<std::string>& p) {
    return !p.empty() && p.back() == "OK";
}

// Parses one line of the "sd" list, shaped "<bank>:<uid> <size> <extra>[<name>]". For example,
// "2:ab12 1024 0[Show]" gives index 1, uid "ab12", size 1024, extra 0 and name "Show". A line that
// does not fit this shape, including a name that holds a ':', is skipped, so its bank keeps
// whatever state it has.
void readBankLine(const std::string& line, KxMainVariables& state) {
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

void sleepFor(std::chrono::microseconds d) {
    std::this_thread::sleep_for(d);
}

// Lowercase digits, indexed by nibble value.
const char HEX_DIGITS[] = "0123456789abcdef";

// Each byte becomes two digits, high nibble first, so byte 0x3a becomes "3a" and the output is
// twice the input's length.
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
    // The caller makes sure data holds at least four bytes. For example, data starting 78 56 34 12
    // gives "12345678".
    return toHex(std::string{data[3], data[2], data[1], data[0]});
}

// Frames one chunk of a raw upload as the prefix, a two-byte big-endian length, the data, two
// running byte sums mod 256 (s2 then s1) and a newline. For example, data "AB" (65, 66) gives s1 =
// 65 then 131 and s2 = 65 then 196, so the block ends 196 131 '\n'.
std::string rawBlock(std::string_view data) {
    uint8_t s1 = 0;
    uint8_t s2 = 0;
    for (unsigned char d : data) {
        s1 = static_cast<uint8_t>(s1 + d);
        s2 = static_cast<uint8_t>(s2 + s1);
    }
    // The length is given explicitly so that the constructor copies exactly these four bytes.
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

// The identification is parsed before the worker starts, so the name, hardware and firmware fields
// are set before any task can read them.
Kx2Device::Kx2Device(std::shared_ptr<AbstractSerial> port, const std::string& identification,
                     std::shared_ptr<FirmwareConfig> firmwareConfig)
    : SerialDevice(port, KIND_KX2, std::move(firmwareConfig)),
      factorySettings_(std::make_shared<UsbFactorySettings>(port)) {
    parseHardwareInfo(identification);
    // changed makes the first display pick up the new device.
    changed = true;
    waiting = false;
    worker_ = std::thread(&Kx2Device::tRun, this);
    // A configuration apply runs on the worker like the other long commands: it holds the device and
    // keeps pings, refreshes and uploads off the port until it has read the prop back.
    factorySettings_->setRunner([this](std::function<void()> task) {
        // The runner returns post's result, which is false once the destructor has begun, and in
        // that case the apply is dropped.
        return post([this, task = std::move(task)] {
            std::lock_guard lock(deviceMutex_);
            auto port = getPort();
            // With busy set, play, stop, ping, refresh and postCommand all keep off the port until
            // the apply has finished.
            if (port) port->busy = true;
            task();
            if (port) port->busy = false;
            kit::plantedPause();
            changed = true;
        });
    });
}

// The order matters here. Factory settings are detached first, then the queue is closed and
// emptied so that no new task runs, and then abort_ and cancel cut short the running task. Only
// after that can join return promptly.
Kx2Device::~Kx2Device() {
    factorySettings_->detach();
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
        queue_.clear();
    }
    abort_ = true;
    // A command waiting for a silent or streaming prop stops at once instead of at its deadline.
    if (const auto port = getPort()) port->cancel();
    queueChanged_.notify_all();
    worker_.join();
}

// ---- worker --------------------------------------------------------------------------------------------

bool Kx2Device::post(Task task) {
    {
        // Checked under the same lock that the destructor uses to set stopping_, so no task can
        // slip in after the queue has been cleared.
        std::lock_guard lock(queueMutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(task));
    }
    // Notified outside the lock, so the worker does not wake up only to block on it.
    queueChanged_.notify_all();
    return true;
}

// The queue lock is released while a task runs, so post, isBusy and waitIdle stay responsive.
// running_ covers the gap between popping a task and finishing it, during which the queue alone
// looks empty.
void Kx2Device::tRun() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // On stop, any tasks still queued are abandoned, and the destructor has already cleared
        // them.
        if (stopping_) break;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        // Wakes waitIdle after every task, not only when the queue empties.
        queueChanged_.notify_all();
    }
    running_ = false;
    queueChanged_.notify_all();
}

void Kx2Device::waitIdle() {
    std::unique_lock lock(queueMutex_);
    // Also returns once stopping_ is set, so a waiter is not stranded by the destructor.
    queueChanged_.wait(lock, [this] { return stopping_ || (queue_.empty() && !running_); });
}

// ---- state ---------------------------------------------------------------------------------------------

void Kx2Device::parseHardwareInfo(const std::string& identification) {
    // Fields are split at ':', ';', CR and LF. Field 1 is the hardware and field 5 is the
    // firmware. Firmware text longer than eight characters is cut to eight and parsed as
    // firmwareDate, so "12345678xy" gives 12345678. Shorter text leaves firmwareDate unchanged.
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
    // When the date failed to parse it is -1, which selects the hex upload.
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
    // errorShown is cleared so that onDisconnected can still attach this text to its message.
    errorShown = false;
    changed = true;
}

bool Kx2Device::isFirmwareOutdated() {
    const int32_t date = getMainVariables().firmwareDate;
    const auto& firmware = getFirmwareConfig();
    // Returns false when no date is known or no firmware configuration is present.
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
    // Coalesces refresh calls, so a second call while one is queued returns at once. The flag is
    // reset when the task ends, or right away if post refused it.
    if (refreshQueued_.exchange(true)) return;
    if (!post([this] {
            refreshLocked();
            refreshQueued_ = false;
        }))
        refreshQueued_ = false;
}

void Kx2Device::refreshLocked() {
    std::lock_guard lock(deviceMutex_);
    auto port = getPort();
    // Nothing is read and changed stays untouched, so a later scan retries.
    if (port && port->busy) {
        KIT_LOG_INFO("KX2 busy, refresh left for later");
        return;
    }
    // A silent prop would cost a second per command of the refresh; one unanswered command is enough
    // to know, and the next scan asks again.
    if (!loadName()) {
        // The exchange makes the log entry and the status message appear once per run of silence,
        // not on every scan.
        if (!notResponding.exchange(true)) {
            KIT_LOG_ERROR("KX2 on " << getPortName() << " does not answer");
            postStatusInFull(statustext::noAnswerOnPort(getPortName()));
        }
        changed = true;
        return;
    }
    notResponding = false;
    loadConfigData();
    loadBanks();
    kit::plantedPause();
    changed = true;
    initialized_ = true;
}

void Kx2Device::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!banksUnknown || isBusy()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastBankRead_ < BANK_REREAD) return;
    lastBankRead_ = now;
    post([this] {
        std::lock_guard lock(deviceMutex_);
        auto port = getPort();
        if (!(port && port->busy)) loadBanks();
    });
}

void Kx2Device::onDisconnected() {
    uploadOutcome.failIfRunning("disconnected");
    const std::string error = getErrorText();
    statustext::postWithReason(statustext::propDisconnected(getName()),
                               error.empty() || errorShown ? std::string() : error);
}

// Sends "trn" and takes the line before "OK" as the name, so "Poi\r\nOK\r\n" gives "Poi". A
// malformed but non-empty answer still returns true, because the prop did answer. The stored name
// is then left as it was.
bool Kx2Device::loadName() {
    const std::string answer = send("trn");
    const auto p = pieces(answer);
    if (p.size() < 2 || !endsWithOk(p)) return !answer.empty();
    const std::string name = utils::replaceNonAscii(p[p.size() - 2], '?');
    factorySettings_->setPropName(name);
    std::lock_guard lock(stateMutex_);
    mainVariables_.name = name;
    return true;
}

void Kx2Device::loadConfigData() {
    factorySettings_->openConfig();
    // The three parameters are read before the pid bytes are fetched from the factory settings.
    for (const char* key : {"buf-sz", "ustr", "pid"}) factorySettings_->readParam(key);
    const std::string pid = factorySettings_->getParamBytes("pid");
    {
        std::lock_guard lock(stateMutex_);
        mainVariables_.pid = pid;
    }
    KIT_LOG_INFO("PID = " << utils::replaceNonAscii(pid, '?'));
}

// Works on a copy and publishes it only when the list was read. The memory figures are asked for
// only after a good list. "fse" is sent only when "fsem" gave a size of zero or more, and
// freeMemory is derived only when both are known.
bool Kx2Device::loadBanks() {
    KxMainVariables state = getMainVariables();
    auto p = pieces(send("sd"));
    if (!endsWithOk(p)) {
        // Without the list nothing is known about the banks: the ones known before stay, marked unknown,
        // rather than being shown empty while the prop still holds its shows.
        KIT_LOG_ERROR("KX2 bank list not read; the known banks are kept");
        // update() sees this flag and asks for the list again every BANK_REREAD.
        banksUnknown = true;
        changed = true;
        return false;
    }
    banksUnknown = false;
    state.resetBanks();
    // Drops the "OK" so that only bank lines reach readBankLine.
    p.pop_back();
    for (const std::string& line : p) readBankLine(line, state);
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
    return true;
}

// Parses an answer the caller already holds, without resetting the banks, so banks the answer does
// not list keep their state.
void Kx2Device::parseBankList(const std::string& answer, KxMainVariables& state) {
    auto p = pieces(answer);
    if (!endsWithOk(p)) return;
    p.pop_back();
    for (const std::string& line : p) readBankLine(line, state);
}

// ---- main-thread commands ------------------------------------------------------------------------------

bool Kx2Device::isBusy() {
    auto port = getPort();
    if (port && port->busy) return true;
    std::lock_guard lock(queueMutex_);
    return running_ || !queue_.empty();
}

// work runs under deviceMutex_ on the worker thread. A false result posts a "not answering"
// status, while a refusal posts a "busy" status and returns false straight away.
bool Kx2Device::postCommand(const std::string& what, std::function<bool()> work) {
    if (isBusy()) {
        KIT_LOG_INFO("KX2 busy, refused: " << what);
        statustext::postWithReason(statustext::propBusy(getName()),
                                   what + " was not done. Try again when it is free.");
        return false;
    }
    return post([this, what, work = std::move(work)] {
        std::lock_guard lock(deviceMutex_);
        if (!work()) {
            KIT_LOG_ERROR("KX2 did not answer: " << what);
            statustext::postWithReason(statustext::propNotAnswering(getName()), what + " was not done.");
        }
        changed = true;
    });
}

bool Kx2Device::setName(const std::string& name) {
    BW_ASSERT_MAIN_THREAD();
    return postCommand("renaming", [this, safe = utils::sanitizeDeviceName(name)] {
        // Success needs both an answer to "tsn" and a readable name afterwards.
        const bool answered = !send("tsn " + safe).empty();
        return loadName() && answered;
    });
}

bool Kx2Device::eraseAll() {
    BW_ASSERT_MAIN_THREAD();
    return postCommand("erasing", [this] {
        // Success also depends on reading back the now-empty bank list.
        const bool answered = !send("fDe").empty();
        return loadBanks() && answered;
    });
}

bool Kx2Device::eraseBank(int bank) {
    BW_ASSERT_MAIN_THREAD();
    // Banks are 0-based here and are rejected before anything is queued.
    if (bank < 0 || bank >= KxMainVariables::BANK_COUNT) return false;
    return postCommand("erasing", [this, bank] { return eraseBankLocked(bank); });
}

// Expects deviceMutex_ to be held by the caller. An empty uid means the bank holds no show, which
// counts as success. Otherwise the bank is unmapped with "sm <n> 0" (bank 2 sends "sm 3 0") and
// the show is deleted by uid.
bool Kx2Device::eraseBankLocked(int bank) {
    // A stale list must not make the erase skip a show the prop holds: read it first.
    if (banksUnknown && !loadBanks()) return false;
    const std::string uid = getMainVariables().banks[static_cast<std::size_t>(bank)].uid;
    if (uid.empty()) return true;
    const bool unmapped = !send("sm " + std::to_string(bank + 1) + " 0").empty();
    const bool deleted = !send("fd " + uid).empty();
    return loadBanks() && unmapped && deleted;
}

bool Kx2Device::sendCommandDebug(const std::string& command) {
    BW_ASSERT_MAIN_THREAD();
    // Only the text up to the first CR or LF is sent, so a single command line goes out.
    const std::string line = command.substr(0, command.find_first_of("\r\n"));
    return postCommand("the command", [this, line] {
        const std::string answer = send(line);
        KIT_LOG_INFO("KX2 command " << line << " answered: " << utils::escapeLineEnds(answer));
        return !answer.empty();
    });
}

void Kx2Device::clearError() {
    {
        std::lock_guard lock(stateMutex_);
        errorText_.clear();
    }
    errorShown = true;
    // Only a failed outcome is cleared, while a running or successful one stays.
    if (uploadOutcome.get().state == UploadOutcome::State::FAILED) uploadOutcome.clear();
    changed = true;
}

// ---- device-thread commands ----------------------------------------------------------------------------

void Kx2Device::playShow() {
    BW_ASSERT_MAIN_THREAD();
    auto port = getPort();
    if (port && port->busy) return;
    // The globals are read on the main thread, so the prop plays the position as it was at the
    // call, not as it is when the task runs.
    const int32_t playhead = globPlayhead, start = globShowStart, end = globShowEnd;
    const int32_t bank = globPlayBank, brightness = globBrightness;
    post([=, this] { tPlayShow(playhead, start, end, bank, brightness); });
}

void Kx2Device::stopShow() {
    BW_ASSERT_MAIN_THREAD();
    auto port = getPort();
    if (port && port->busy) return;
    post([this] { tStopShow(); });
}

void Kx2Device::ping() {
    BW_ASSERT_MAIN_THREAD();
    auto port = getPort();
    if (port && port->busy) return;
    post([this] { tPing(); });
}

void Kx2Device::tPlayShow(int32_t playhead, int32_t showStart, int32_t showEnd, int32_t bank,
                          int32_t brightness) {
    std::lock_guard lock(deviceMutex_);
    // Computed in 64 bits so that the differences of two int32 values cannot overflow. For
    // example, playhead 5000, start 1000, end 9000, bank 0 and brightness 80 give "s1 o4000 d4000
    // b80".
    const int64_t offset = static_cast<int64_t>(playhead) - showStart;
    const int64_t duration = static_cast<int64_t>(showEnd) - playhead;
    // Appended piece by piece: GCC 12 warns falsely of overlapping copies (-Wrestrict) when a literal is
    // prepended to a temporary string.
    std::string command = "s";
    command += std::to_string(bank + 1);
    command += " o" + std::to_string(offset);
    command += " d" + std::to_string(duration);
    command += " b" + std::to_string(brightness);
    send(command);
}

void Kx2Device::tStopShow() {
    std::lock_guard lock(deviceMutex_);
    // "s0" is the stop form of the play command.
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
    BW_ASSERT_MAIN_THREAD();
    // Copies the script once into shared storage, which the queued task then keeps alive.
    importQpoiSequence(bank, name, std::make_shared<const std::string>(script), size);
}

void Kx2Device::importQpoiSequence(int bank, const std::string& name,
                                   std::shared_ptr<const std::string> script, int32_t size) {
    BW_ASSERT_MAIN_THREAD();
    // These are recorded even when the upload is then skipped because the port is busy.
    uploadBank = bank;
    uploadSize = size;
    auto port = getPort();
    if (port && port->busy) return;
    waiting = false;
    uploadOutcome.start();
    // A bad bank or an empty script fails the outcome at once, without queuing anything.
    if (bank < 0 || bank >= KxMainVariables::BANK_COUNT || !script || script->empty()) {
        uploadOutcome.fail("nothing to send");
        return;
    }
    progress = 0;
    // The upload form is chosen on the main thread from the firmware date known at the time.
    const bool raw = takesRawUpload();
    post([this, bankNumber = bank + 1, safe = utils::sanitizeDeviceName(name), script = std::move(script),
          raw] { tImportQpoiSequence(bankNumber, safe, *script, raw); });
}

void Kx2Device::tImportQpoiSequence(int bankNumber, std::string name, const std::string& script, bool raw) {
    std::lock_guard lock(deviceMutex_);
    auto port = getPort();
    if (!port) {
        uploadOutcome.fail("disconnected");
        return;
    }
    // The outcome is told only once the prop is free again, so that the user can act on it at once.
    std::string failure;
    // Keeps only the first reason, so the earliest cause is the one that is reported.
    const auto fail = [&failure](const std::string& reason) {
        if (failure.empty()) failure = reason;
    };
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

    // Fewer than four bytes cannot supply the uid that uidText reads.
    if (data.size() < 4) {
        setError(what + " could not be compiled: " + (compiled.error.empty() ? "no data" : compiled.error));
        fail("could not be compiled");
    } else {
        const std::string uid = uidText(data);
        std::string header;
        std::vector<std::string> blocks;
        if (raw) {
            // The raw header names the bank with "b<n>" and gives the byte count. The data is then
            // cut into RAW_BLOCK_DATA-byte chunks, and the last one may be shorter.
            header = "fW e " + uid + " b" + std::to_string(bankNumber) + " " + std::to_string(data.size()) +
                     " " + name;
            for (std::size_t at = 0; at < data.size(); at += RAW_BLOCK_DATA)
                blocks.push_back(rawBlock(std::string_view(data).substr(at, RAW_BLOCK_DATA)));
        } else {
            const std::string hex = toHex(data);
            KIT_LOG_INFO("Data.kxvHex size: " << hex.size());
            // The hex header gives the length of the hex text, which is twice the byte count, and
            // each block is "fw <piece>\n".
            header = "fw e " + uid + " " + std::to_string(hex.size()) + " " + name;
            for (const std::string& piece : utils::splitBySize(hex, HEX_BLOCK_TEXT))
                blocks.push_back("fw " + piece + "\n");
        }
        KIT_LOG_INFO("Cmd: " << header);
        // The header's answer is awaited like any command's: a prop that answers it a little late must
        // neither end the upload nor have its late "OK" taken for the answer to a later command.
        const std::string answer = port->sendCommandWaitOk(header);
        KIT_LOG_INFO((raw ? "Upload bin show:\n" : "Upload hexbin show:\n") << answer);
        const auto lines = pieces(answer);
        if (!endsWithOk(lines)) {
            // The answer may hold nothing but line ends, or a long stream: only a short, printable
            // last line is shown.
            std::string said =
                answer.empty() ? std::string(" (no answer)") : std::string(" (an empty answer)");
            if (!lines.empty())
                said = " (" + utils::replaceNonAscii(lines.back().substr(0, SHOWN_ANSWER), '?') + ")";
            setError(what + " was not accepted by the prop" + said);
            // A closed port ranks first, then no answer at all, and otherwise the prop refused.
            fail(!port->isOpen() ? "disconnected" : answer.empty() ? "no answer" : "refused");
        } else {
            KIT_LOG_INFO("No.of blocks: " << blocks.size());
            const std::size_t acknowledged = writeBlocksOfData(blocks);
            if (acknowledged < blocks.size()) {
                // acknowledged + 1 is the 1-based number of the first block without an "OK".
                setError(what + (port->isOpen() ? " stopped: block " : " stopped, the prop is gone: block ") +
                         std::to_string(acknowledged + 1) + " of " + std::to_string(blocks.size()) +
                         " was not acknowledged");
                fail(port->isOpen() ? "not acknowledged" : "disconnected");
            } else if (!raw) {
                // Only a complete show is assigned to the bank.
                const std::string assigned = send("sm " + std::to_string(bankNumber) + " " + uid);
                if (!endsWithOk(pieces(assigned))) {
                    setError(what + " was stored but not assigned to the bank");
                    fail(assigned.empty() ? "no answer" : "not assigned to the bank");
                }
            }
            std::this_thread::sleep_for(STORE_SETTLE);
        }
        // The prop's own list is the confirmation: the bank must hold the show now.
        if (port->isOpen() && loadBanks() &&
            getMainVariables().banks[static_cast<std::size_t>(bankNumber - 1)].uid != uid) {
            if (failure.empty()) setError(what + " is not listed in the bank after the upload");
            fail("not stored");
        }
        if (!port->isOpen()) fail("disconnected");
    }

    kit::plantedPause();
    // -1 marks that no upload is in progress any more.
    progress = -1;
    endUpload(*port, uploading, uploadOutcome, failure);
}

// Returns how many blocks in a row were acknowledged, which is blocks.size() on success. Progress
// moves in even steps, so four blocks show 0, 25, 50 and 75 before 100. An empty list skips the
// loop and returns 0 with progress at 100.
std::size_t Kx2Device::writeBlocksOfData(const std::vector<std::string>& blocks) {
    auto port = getPort();
    progress = 0;
    const double step = 100.0 / static_cast<double>(blocks.size());
    using Clock = std::chrono::steady_clock;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::string& block = blocks[k];
        progress = static_cast<int32_t>(static_cast<double>(k) * step);
        // An abort or a short write stops the upload before this block.
        if (abort_ || port->write(block) != block.size()) return k;
        sleepFor(std::chrono::microseconds(50));
        port->pauseForAnswer(block, std::chrono::milliseconds(0));
        KIT_LOG_DEBUG("upload >> chsum1 " << static_cast<int>(static_cast<uint8_t>(block[block.size() - 3]))
                                          << " chsum0 "
                                          << static_cast<int>(static_cast<uint8_t>(block[block.size() - 2])));
        // Ten bits per byte (start, eight data, stop). If BAUD_RATE were 115200, a 1000-byte block
        // would take 86805 µs on the wire.
        const auto wireTime =
            std::chrono::microseconds(block.size() * 10'000'000 / AbstractSerial::BAUD_RATE);
        const auto start = Clock::now();
        const auto deadline = start + BLOCK_ACK_WAIT + wireTime;
        bool acknowledged = false;
        // The acknowledgement is one short line; a prop that streams is cut off at the budget.
        AbstractSerial::ReadBudget budget(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - start) +
                std::chrono::milliseconds(1),
            AbstractSerial::SHORT_ANSWER);
        while (!acknowledged) {
            for (;;) {
                // Drains every line now waiting, and an empty result means nothing more has
                // arrived yet. Lines that are neither "OK" nor an error are only logged.
                const std::string line = port->readWaitingLine(budget);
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
            // Gives up at the deadline or once the read budget is spent. Otherwise it polls again
            // after BLOCK_ACK_POLL.
            if (Clock::now() >= deadline || budget.spent()) {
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
