#include "comm/QpoiDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/BootAnswer.h"
#include "comm/CommUtils.h"
#include "comm/FirmwareConfig.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/Serial.h"
#include "kit/ThreadCheck.h"
#include "utils/IntelHex.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// One command: its letter and its arguments (sendCommand adds the line end). Built by appending, since a
// literal prefix added to a temporary string makes GCC 12 warn about overlapping copies that cannot happen.
std::string commandText(char letter, const std::string& arguments) {
    std::string line(1, letter);
    line += arguments;
    return line;
}

constexpr const char* MEMORY_PREFIX = "MEM[kB]: ";
constexpr std::size_t MEMORY_PREFIX_LENGTH = 9;
// Firmware generations, compared in single precision as the version is parsed, so that a prop that
// reports exactly "0.44" counts as 0.44.
constexpr float MEMORY_FIRMWARE = 0.36f;  // answers the memory request "n"
constexpr float PLAY_FIRMWARE = 0.44f;    // plays and stops on command

// The port's device node is gone: the prop was unplugged or restarted.
bool portVanished(const AbstractSerial& port) {
    std::error_code error;
    const std::string name = port.getPortName();
    return !name.empty() && !std::filesystem::exists(name, error);
}

std::string fixed(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

QpoiDevice::QpoiDevice(std::shared_ptr<AbstractSerial> port, const std::string& identification,
                       std::shared_ptr<FirmwareConfig> firmwareConfig)
    : SerialDevice(std::move(port), KIND_QPOI, std::move(firmwareConfig)) {
    parseHardwareInfo(identification);
    changed = true;
}

QpoiDevice::~QpoiDevice() {
    // A worker waiting for a silent or streaming prop stops at once instead of at its deadline.
    if (const auto port = getPort()) port->cancel();
    workers_.joinAll();
}

// ------------------------------------------------------------------------------------------ state

std::array<QpoiBank, 4> QpoiDevice::getBanks() const {
    std::lock_guard lock(stateMutex_);
    return banks_;
}

std::string QpoiDevice::getErrorText() const {
    std::lock_guard lock(stateMutex_);
    return errorText_;
}

void QpoiDevice::setErrorText(const std::string& text) {
    std::lock_guard lock(stateMutex_);
    errorText_ = text;
}

std::string QpoiDevice::getModelName() const {
    switch (typeCode.load()) {
        case 48:
            return "Qpoi V3 MINI";
        case 72:
            return "Qpoi V4 MINI";
        case 80:
            return "Qpoi V3";
        case 136:
            return "Qpoi V4 CLASSIC";
        case 200:
            return "Qpoi V4 MAXI";
        default:
            return "not init";
    }
}

bool QpoiDevice::isV4Model() const {
    const int t = typeCode.load();
    return t == 72 || t == 136 || t == 200;
}

bool QpoiDevice::isV3Model() const {
    const int t = typeCode.load();
    return t == 48 || t == 80;
}

std::string QpoiDevice::getFirmwareText() const {
    std::string text = fixed(firmwareVersion.load());
    text.insert(text.begin(), 'v');
    return text;
}

bool QpoiDevice::isFirmwareOutdated() {
    const auto& config = getFirmwareConfig();
    return config && config->isQpoiFirmwareOutdated(typeCode.load(), firmwareVersion.load());
}

std::string QpoiDevice::getDescription() {
    const auto port = getPort();
    std::ostringstream out;
    out << " qpoi device: " << typeCode.load() << " status: " << (port && port->busy ? "busy" : "ready")
        << "\n";
    out << " firmware: " << firmwareVersion.load() << "\n";
    out << " progress: " << progress.load() << "%\n";
    out << " total memory: " << memorySize.load() << " kB\n";
    for (const QpoiBank& bank : getBanks()) out << bank.name << " - used memory: " << bank.size << " kB\n";
    return out.str();
}

bool QpoiDevice::takeChanged() {
    BW_ASSERT_MAIN_THREAD();
    const bool wasChanged = changed.exchange(false);
    const int32_t now = progress.load();
    const bool progressed = now != reportedProgress_;
    reportedProgress_ = now;
    return wasChanged || progressed;
}

bool QpoiDevice::hasSpaceFor(int32_t size, int bank) const {
    const int64_t capacity = memorySize.load();
    if (capacity < 0) return true;
    const auto banks = getBanks();
    int64_t used = 0;
    for (const QpoiBank& b : banks) used += b.size;
    const int64_t target = bank >= 0 && bank < 4 ? banks[bank].size : 0;
    return capacity >= used + size - target;
}

// --------------------------------------------------------------------------------- identification

void QpoiDevice::parseHardwareInfo(const std::string& answer) {
    // A late identification may arrive together with the one asked for: the first line counts.
    const auto lines = utils::split(answer, "\r\n");
    const auto pieces = utils::split(lines.empty() ? std::string() : lines.front(), "_ ");
    if (pieces.size() == 4) {
        typeCode = utils::safeStoi(pieces[1], -1);
        firmwareVersion = utils::safeStof(pieces[2].substr(1), 0.0f);
        changed = true;
    }
    KIT_LOG_INFO(utils::threadLogPrefix()
                 << "device: " << typeCode.load() << " firmware " << firmwareVersion.load());
}

std::string QpoiDevice::readShortAnswer(AbstractSerial& port, const std::string& command,
                                        std::chrono::milliseconds pause) const {
    port.pauseForAnswer(commandLine(command), pause);
    AbstractSerial::ReadBudget budget(timing_.shortAnswer, AbstractSerial::SHORT_ANSWER);
    return port.readWaiting(budget);
}

std::size_t QpoiDevice::sendCommand(AbstractSerial& port, const std::string& command) {
    // A late answer to an earlier command (or a second identification) must not be read as this
    // command's answer.
    if (const std::size_t stale = port.clearBuffer())
        KIT_LOG_WARNING("Dropped " << stale << " bytes nobody asked for before: " << command);
    return port.write(commandLine(command));
}

void QpoiDevice::refresh() {
    const auto port = getPort();
    if (!port || !port->isOpen()) return;
    // An operation under way owns the port: its answers must not be read here (the next scan asks again).
    std::unique_lock device(deviceMutex_, std::try_to_lock);
    if (!device.owns_lock() || port->busy) return;
    utils::sleep(10);
    loadBanks();
    kit::plantedPause();
    initialized = true;
}

void QpoiDevice::loadBanks() {
    const int type = typeCode.load();
    const auto port = getPort();
    if (type <= 0 || !port) return;
    sendCommand(*port, "d");
    // A line for each bank the prop lists, however many: the answer is what has come once the pause is
    // over.
    const std::string answer =
        readShortAnswer(*port, "d", type == 48 || type == 80 ? V3_BANK_LIST_PAUSE : ANSWER_PAUSE);
    KIT_LOG_INFO(utils::threadLogPrefix() << "banks:\n" << answer);

    const std::array<QpoiBank, 4> banks = parseBankList(answer);
    {
        std::lock_guard lock(stateMutex_);
        banks_ = banks;
    }
    changed = true;

    if (firmwareVersion.load() < MEMORY_FIRMWARE) return;
    kit::plantedPause();
    for (int retry = 0; !loadMemory() && retry < MEMORY_RETRIES; ++retry) {
        KIT_LOG_INFO(utils::threadLogPrefix() << "try load memory: " << retry);
    }
}

bool QpoiDevice::loadMemory() {
    const auto port = getPort();
    if (!port) return false;
    utils::sleep(10);
    sendCommand(*port, "n");
    const std::string answer = readShortAnswer(*port, "n", ANSWER_PAUSE);
    KIT_LOG_INFO(utils::threadLogPrefix() << "capacity: " << answer);
    const std::optional<MemoryInfo> memory = parseMemory(answer);
    if (!memory) return false;
    KIT_LOG_INFO(utils::threadLogPrefix() << "Correct memory info data: \n" << answer);
    if (memory->capacity) memorySize = *memory->capacity;
    {
        std::lock_guard lock(stateMutex_);
        for (std::size_t i = 0; i < memory->bankSizes.size(); ++i) banks_[i].size = memory->bankSizes[i];
    }
    changed = true;
    return true;
}

std::array<QpoiBank, 4> QpoiDevice::parseBankList(const std::string& answer) {
    std::array<QpoiBank, 4> banks;
    for (const std::string& line : utils::split(answer, "\r\n")) {
        const char c = line[0];  // split gives no empty piece
        if (c >= '1' && c <= '4') banks[c - '1'].name = line.size() > 2 ? line.substr(2) : std::string();
    }
    return banks;
}

std::optional<QpoiDevice::MemoryInfo> QpoiDevice::parseMemory(const std::string& answer) {
    if (answer.size() <= MEMORY_PREFIX_LENGTH) return std::nullopt;
    if (answer.compare(0, MEMORY_PREFIX_LENGTH, MEMORY_PREFIX) != 0) {
        KIT_LOG_WARNING("Incorrect memory info data: \n" << answer);
        return std::nullopt;
    }
    const auto items = utils::split(answer.substr(MEMORY_PREFIX_LENGTH), ",\r\n");
    auto number = [](const std::string& item) {
        std::size_t used = 0;
        const int value = utils::safeStoi(item, -1, &used);
        if (used == 0) KIT_LOG_ERROR("Incorrect memory data " << item);
        return used == 0 ? -1 : value;
    };
    MemoryInfo memory;
    if (!items.empty()) memory.capacity = number(items[0]);
    for (std::size_t i = 1; i < items.size() && i <= 4; ++i) memory.bankSizes.push_back(number(items[i]));
    return memory;
}

// ------------------------------------------------------------------------------------------ upload

void QpoiDevice::uploadSequence(int bank, const std::string& name, const std::string& data, int32_t size) {
    BW_ASSERT_MAIN_THREAD();
    uploadSequence(bank, name, std::make_shared<const std::string>(data), size);
}

void QpoiDevice::uploadSequence(int bank, const std::string& name, std::shared_ptr<const std::string> data,
                                int32_t size) {
    BW_ASSERT_MAIN_THREAD();
    setErrorText("");
    errorShown = false;
    if (!hasSpaceFor(size, bank)) {
        setErrorText("Sequence \"" + name + "\" is too big for upload to bank " + std::to_string(bank + 1));
        errorShown = false;
        waiting = false;
        uploadOutcome.start();
        uploadOutcome.fail("too big");
        return;
    }
    uploadSize = size;
    uploadBank = bank;
    const auto port = getPort();
    if (!port || port->busy) return;
    waiting = false;
    uploadOutcome.start();
    if (bank < 0 || bank > 3 || !data || data->empty()) {
        uploadOutcome.fail("nothing to send");
        return;
    }
    progress = 0;
    // The name travels inside a command line: it is made safe for the prop's parser first.
    const std::string safeName = utils::sanitizeDeviceName(name);
    workers_.start([this, number = bank + 1, safeName, data = std::move(data)] {
        tUploadSequence(number, safeName, *data);
    });
}

bool QpoiDevice::writeShowData(AbstractSerial& port, const std::string& data) {
    // The prop acknowledges nothing before its confirmation at the end. Until then the progress counts
    // the bytes it took off the line (written, less what still waits in the port's output queue) and
    // stops short of 100 %, which only the confirmation gives: a prop that stops reading must not look
    // finished while the program waits for it.
    const std::size_t total = std::max<std::size_t>(data.size(), 1);
    std::size_t written = 0;
    const auto showTaken = [&] {
        const std::size_t waiting = port.queued();
        const std::size_t taken = written > waiting ? written - waiting : 0;
        progress = static_cast<int32_t>(std::min<std::size_t>(taken * 100 / total, 99));
    };
    // The bytes go out in small writes, so that the progress follows the prop as it reads; the stream
    // is the same as in larger pieces, since the prop sees no boundaries.
    const std::string_view bytes(data);
    while (written < bytes.size()) {
        const std::string_view chunk = bytes.substr(written, PROGRESS_CHUNK);
        if (port.write(chunk) != chunk.size()) return false;
        written += chunk.size();
        showTaken();
    }
    // The last bytes leave the queue while the prop reads them; a queue that stops shrinking is a prop
    // that stopped reading, which would never confirm.
    std::size_t last = port.queued();
    auto deadline = std::chrono::steady_clock::now() + AbstractSerial::WRITE_DEADLINE;
    while (last > 0 && port.isOpen()) {
        utils::sleep(5);
        const std::size_t now = port.queued();
        if (now < last)
            deadline = std::chrono::steady_clock::now() + AbstractSerial::WRITE_DEADLINE;
        else if (std::chrono::steady_clock::now() >= deadline)
            return false;
        last = now;
        showTaken();
    }
    return port.isOpen();
}

void QpoiDevice::tUploadSequence(int number, std::string name, const std::string& data) {
    std::lock_guard device(deviceMutex_);
    KIT_LOG_INFO(utils::threadLogPrefix() << "Upload Qpoi sequence: " << name);
    const auto port = getPort();
    uploading = true;
    port->busy = true;
    const std::string bankText = "Upload to bank " + std::to_string(number);
    // The outcome is told only once the port is free again, so that the user can act on it at once.
    std::string failure;
    const auto fail = [&failure](const std::string& reason) {
        if (failure.empty()) failure = reason;
    };

    if (port->isOpen()) {
        utils::sleep(10);
        const std::string write = commandText('w', std::to_string(number) + "," + name);
        if (sendCommand(*port, write) == 0) {
            KIT_LOG_ERROR("Failed write command \"w\" ");
        }
        port->pauseForAnswer(commandLine(write), std::chrono::milliseconds(100));
        const std::string first = port->readline(timing_.answerLine);
        utils::sleep(250);
        bool sent = false;
        if (first == "OK\r\n") {
            const auto start = std::chrono::steady_clock::now();
            progress = 0;
            sent = writeShowData(*port, data);
            if (sent) {
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                KIT_LOG_INFO(utils::threadLogPrefix() << "upload time: " << took.count());
            } else {
                KIT_LOG_ERROR(" Write failed at " << progress.load() << "% ");
            }
        } else {
            KIT_LOG_ERROR(" Uploading is not confirmed. ");
        }
        // The prop answers a second line in every case: read it, so it cannot become a later answer.
        // Only a prop that took the whole show is storing it and gets the long window.
        if (first == "OK\r\n")
            port->pauseForAnswer(data, std::chrono::milliseconds(100));
        else
            utils::sleep(100);  // nothing more went out
        const bool storing = first == "OK\r\n" && sent;
        const std::string second = port->readline(storing ? timing_.answerLine : timing_.stalledAnswer);
        if (first != "OK\r\n") {
            setErrorText(bankText + (first.empty() ? " not answered" : " refused"));
            fail(!port->isOpen() ? "disconnected" : first.empty() ? "no answer" : "refused");
            progress = -1;
        } else if (second == "OK\r\n" && sent) {
            progress = -1;
        } else {
            KIT_LOG_ERROR(" Uploading is not confirmed. ");
            setErrorText(bankText + " not confirmed");
            fail(port->isOpen() ? "not confirmed" : "disconnected");
            progress = -1;
        }
        kit::plantedPause();
        if (port->isOpen()) loadBanks();
    }
    if (!port->isOpen()) {
        if (getErrorText().empty()) setErrorText(bankText + " failed: the prop is gone");
        fail("disconnected");
    }
    errorShown = false;
    endUpload(*port, uploading, uploadOutcome, failure);
}

// -------------------------------------------------------------------------------- erase and format

void QpoiDevice::eraseBank(int bank) {
    BW_ASSERT_MAIN_THREAD();
    setErrorText("");
    errorShown = false;
    const auto port = getPort();
    if (!port || port->busy || bank < 0 || bank > 3) return;
    workers_.start([this, number = bank + 1] { tEraseBank(number); });
}

void QpoiDevice::eraseAll() {
    BW_ASSERT_MAIN_THREAD();
    const auto port = getPort();
    if (!port || port->busy) return;
    workers_.start([this] { tEraseBank(0); });
}

void QpoiDevice::tEraseBank(int number) {
    std::lock_guard device(deviceMutex_);
    const auto port = getPort();
    if (number == 0) formatStarted = true;
    port->busy = true;
    utils::sleep(10);
    if (number <= 0) {
        KIT_LOG_INFO(utils::threadLogPrefix() << "Format device memory");
    } else {
        KIT_LOG_INFO(utils::threadLogPrefix() << "Erase bank - " << number);
    }
    const std::string erase = commandText('e', std::to_string(number));
    sendCommand(*port, erase);
    port->pauseForAnswer(commandLine(erase), std::chrono::milliseconds(500));
    if (number > 0) {
        if (port->readline(timing_.answerLine).empty()) {
            const std::string text = "Erase of bank " + std::to_string(number) + " not confirmed";
            setErrorText(text);
            errorShown = false;
            statustext::postWithReason(statustext::propError(getModelName()), text + ".");
        }
        utils::sleep(100);
        kit::plantedPause();
        loadBanks();
        port->busy = false;
        kit::plantedPause();
    }
    // After a format the prop leaves the bus: the port stays busy until the registry drops the device.
    changed = true;
}

// ---------------------------------------------------------------------------------- play and blink

void QpoiDevice::playShow() {
    BW_ASSERT_MAIN_THREAD();
    if (firmwareVersion.load() >= PLAY_FIRMWARE) startPlayThread(globPlayBank.load() + 1);
}

void QpoiDevice::stopShow() {
    BW_ASSERT_MAIN_THREAD();
    if (firmwareVersion.load() >= PLAY_FIRMWARE) startPlayThread(0);
}

void QpoiDevice::startPlayThread(int number) {
    const auto port = getPort();
    if (!port || port->busy || number < 0 || number > 4) return;
    workers_.start([this, number] { tPlayShow(number); });
}

void QpoiDevice::tPlayShow(int number) {
    std::lock_guard device(deviceMutex_);
    const auto port = getPort();
    port->busy = true;
    if (number != 0) {
        // The bank and the times are those of the moment the thread runs.
        const int64_t offset = static_cast<int64_t>(globPlayhead.load()) - globShowStart.load();
        sendCommand(*port,
                    commandText('t', std::to_string(globPlayBank.load() + 1) + "," + std::to_string(offset) +
                                         "," + std::to_string(globBrightness.load() * 51)));
    } else {
        sendCommand(*port, "s0");
    }
    kit::plantedPause();
    port->busy = false;
}

void QpoiDevice::ping() {
    BW_ASSERT_MAIN_THREAD();
    const auto port = getPort();
    if (!port || port->busy) return;
    workers_.start([this] { tBlink(); });
}

void QpoiDevice::tBlink() {
    std::lock_guard device(deviceMutex_);
    const auto port = getPort();
    port->busy = true;
    utils::sleep(10);
    sendCommand(*port, "l0x0f0f0f");
    utils::sleep(50);
    port->write("l0x000000\n");
    utils::sleep(100);
    port->write("l0x0f0f0f\n");
    utils::sleep(100);
    port->write("l0x000000\n");
    utils::sleep(10);
    kit::plantedPause();
    port->busy = false;
}

// -------------------------------------------------------------------------------- firmware update

FormatedPageData QpoiDevice::makeErrorPage(const std::string& title, const std::string& detail) {
    FormatedPageData page;
    page.addStatusFailed(title, detail);
    return page;
}

FormatedPageData QpoiDevice::makeSuccessPage(const std::string& title, const std::string& detail) {
    FormatedPageData page;
    page.addStatusSuccess(title, detail);
    return page;
}

FormatedPageData QpoiDevice::getUpdateInfoPage() const {
    std::string name;
    {
        std::lock_guard lock(stateMutex_);
        name = updateFileName_;
    }
    FormatedPageData page;
    page.addUpdateFile("Updating QPOI chip...", name);
    // Until the boot loader greets nothing is written; the user may wait or cancel.
    if (waitingForBootloader) page.addSpace(UPDATE_WAIT_GAP).addText(BOOTLOADER_WAIT_TEXT, PAGE_ALIGN_CENTRE);
    return page;
}

std::string QpoiDevice::getStatusText() const {
    const int p = updateProgress.load();
    return p < 0 ? std::string() : "Uploading FW " + std::to_string(p) + "%";
}

void QpoiDevice::report(const FormatedPageData& page, bool failed) {
    UpdateReport receiver;
    {
        std::lock_guard lock(stateMutex_);
        receiver = updateReport_;
    }
    if (receiver) receiver(page, failed);
}

void QpoiDevice::setUpdateFw(const std::string& image, const std::string& fileName, UpdateReport report) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Set update Qpoi FW");
    {
        std::lock_guard lock(stateMutex_);
        updateReport_ = std::move(report);
        updateFileName_ = fileName;
    }
    const auto port = getPort();
    if (!port || port->busy) {
        this->report(makeErrorPage("Error, device is busy"), true);
        return;
    }
    const std::vector<std::string> lines = utils::split(image, "\r\n");
    if (lines.empty()) {
        this->report(makeErrorPage("Error, firmware file is empty"), true);
        return;
    }
    // A damaged image would leave the prop half written in its boot loader: check every record, and
    // that the image ends with its end record, before the prop is asked to restart.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string fault = utils::checkHexRecord(lines[i]);
        const bool last = i + 1 == lines.size();
        const bool endRecord = lines[i].size() >= 9 && lines[i].compare(7, 2, "01") == 0;
        if (!fault.empty() || endRecord != last) {
            KIT_LOG_ERROR("Firmware image " << fileName << " refused at record " << i + 1 << ": "
                                            << (fault.empty() ? "end record out of place" : fault));
            this->report(makeErrorPage("Error, firmware file is damaged"), true);
            return;
        }
    }
    updateProgress = 0;
    {
        std::lock_guard lock(stateMutex_);
        updateLines_ = lines;
        if (const auto& config = getFirmwareConfig())
            updateGuard_ = std::make_unique<FirmwareConfig::UpdateGuard>(*config);
        // The wait's clock starts once the restart command is out (tRequestRestart).
        bootDeadline_ = std::chrono::steady_clock::time_point::max();
        silentBootPort_ = false;
    }
    // The application's port: it goes away when the prop restarts. Should the prop not restart, the
    // end of the wait frees it again.
    port->busy = true;
    waitingForBootloader = true;
    // Even a four-byte command may wait for the write deadline on a prop that takes no bytes, or for an
    // exchange that holds the port: it goes out from a worker, and its outcome comes as a page.
    workers_.start([this] { tRequestRestart(); });
}

void QpoiDevice::tRequestRestart() {
    std::lock_guard device(deviceMutex_);
    const auto port = getPort();
    std::size_t written = 0;
    {
        std::lock_guard restart(restartMutex_);
        // The user may have given up while another exchange held the port: the prop stays as it is.
        if (!waitingForBootloader) return;
        if (timing_.beforeRestartCommand) timing_.beforeRestartCommand();
        // An end of the wait clears the flag before it waits for this lock: a command that the prop has
        // not started to take is given up then, and the end does not wait for a prop that takes nothing.
        if (port) written = port->write("R55\n", [this] { return !waitingForBootloader; });
        if (written != 0) {
            std::lock_guard lock(stateMutex_);
            bootDeadline_ = std::chrono::steady_clock::now() + timing_.bootloaderStart;
        }
    }
    if (written != 0) {
        KIT_LOG_INFO("Qpoi asked to restart into its boot loader");
        return;
    }
    // Does nothing when the command was given up because the wait had ended.
    endBootloaderWait(port && !portVanished(*port) ? "Error, cannot write data"
                                                   : "Error, device is disconnected");
}

void QpoiDevice::updateFw(std::shared_ptr<AbstractSerial> bootPort) {
    // A wait that ended (its deadline, the user's cancel) takes no boot loader any more.
    if (!waitingForBootloader.exchange(false)) {
        KIT_LOG_INFO("Qpoi boot loader found after the update was given up; left alone");
        return;
    }
    // Nothing else may use the boot loader's port while the image goes out.
    bootPort->busy = true;
    setPort(std::move(bootPort));
    KIT_LOG_INFO("Update Qpoi FW");
    workers_.start([this] { tUpdateFw(); });
}

bool QpoiDevice::checkBootloaderWait(bool ownPortListed) {
    if (!waitingForBootloader) return false;
    bool silentPort = false;
    {
        std::lock_guard lock(stateMutex_);
        if (std::chrono::steady_clock::now() < bootDeadline_) return false;
        silentPort = silentBootPort_;
    }
    // Each cause asks the user for something else: the prop kept running its application, its boot
    // loader's port never came, or the port came and the boot loader said nothing.
    if (ownPortListed)
        endBootloaderWait("Error, the QPOI device did not restart into its bootloader");
    else if (silentPort)
        endBootloaderWait("Error, no answer from the bootloader");
    else
        endBootloaderWait("Error, the bootloader of the QPOI device did not appear");
    return true;
}

void QpoiDevice::noteSilentBootPort() {
    std::lock_guard lock(stateMutex_);
    silentBootPort_ = true;
}

void QpoiDevice::refuseBootGreeting(const std::string& greeting) {
    KIT_LOG_ERROR("Qpoi boot loader greeting not known: " << utils::escapeControlBytes(greeting));
    std::string shown = greeting;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    if (shown.size() > MAX_SHOWN_GREETING) shown = shown.substr(0, MAX_SHOWN_GREETING) + "...";
    endBootloaderWait("Error, the bootloader is not one this program knows\n(it greets with \"" +
                      utils::escapeControlBytes(shown) + "\")");
}

void QpoiDevice::applicationReturned() {
    endBootloaderWait("Error, the QPOI device restarted without its bootloader");
}

void QpoiDevice::cancelUpdate() {
    BW_ASSERT_MAIN_THREAD();
    if (!waitingForBootloader) return;
    KIT_LOG_INFO("Qpoi FW update cancelled while waiting for the boot loader");
    endBootloaderWait({});
}

void QpoiDevice::endBootloaderWait(const std::string& failure) {
    // Cleared first: it is what makes a restart command under way give up (tRequestRestart).
    if (!waitingForBootloader.exchange(false)) return;
    if (!failure.empty()) KIT_LOG_ERROR("Update Qpoi FW: " << failure);
    updateProgress = -1;
    statusChanged = true;
    {
        // Past this lock the restart worker has either written its command or will find the wait over.
        std::lock_guard restart(restartMutex_);
        // The prop may still run its application on this port (it ignored the restart): it is usable again.
        if (const auto port = getPort()) port->busy = false;
        std::lock_guard lock(stateMutex_);
        updateGuard_.reset();
    }
    kit::plantedPause();
    if (!failure.empty()) report(makeErrorPage(failure), true);
}

QpoiDevice::RecordAnswer QpoiDevice::waitRecordAnswer(AbstractSerial& port, int& errors) {
    const auto written = std::chrono::steady_clock::now();
    // The boot loader's answer is a few bytes; a prop that streams is cut off at the byte budget.
    AbstractSerial::ReadBudget budget(timing_.bootAnswer, AbstractSerial::SHORT_ANSWER);
    BootAnswer answer(BootAnswer::ErrorLines::REFUSE);
    for (;;) {
        const std::string piece = port.readWaiting(budget);
        if (!piece.empty()) KIT_LOG_INFO("upload response << " << utils::escapeLineEnds(piece));
        switch (answer.feed(piece)) {
            case BootAnswer::Verdict::ACKNOWLEDGED:
                return RecordAnswer::ACKNOWLEDGED;
            case BootAnswer::Verdict::REFUSED:
                KIT_LOG_INFO("ERORR");
                ++errors;
                return RecordAnswer::REFUSED;
            case BootAnswer::Verdict::UNASKED:
                return RecordAnswer::UNASKED;
            case BootAnswer::Verdict::PENDING:
                break;
        }
        if (!port.isOpen() || port.isCancelled()) return RecordAnswer::PORT_LOST;
        if (budget.cut) return RecordAnswer::UNASKED;
        if (std::chrono::steady_clock::now() - written > timing_.bootAnswer || budget.spent()) {
            KIT_LOG_INFO("End of limit for read OK, errors: " << errors);
            return answer.heardAnything() ? RecordAnswer::GARBLED : RecordAnswer::SILENT;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void QpoiDevice::finishUpdate(AbstractSerial& port) {
    port.busy = false;
    std::lock_guard lock(stateMutex_);
    updateGuard_.reset();
}

void QpoiDevice::tUpdateFw() {
    KIT_LOG_INFO("Update Qpoi FW thread begin");
    std::vector<std::string> lines;
    {
        std::lock_guard lock(stateMutex_);
        lines = updateLines_;
    }
    const auto port = getPort();
    if (lines.empty() || !port) return;
    const auto fail = [&](const std::string& text) {
        report(makeErrorPage(text), true);
        kit::plantedPause();
        finishUpdate(*port);
    };
    const char* const UNASKED_TEXT = "Error, the bootloader sends data nobody asked for";

    KIT_LOG_INFO("Clear buffer");
    AbstractSerial::ReadBudget drain(DRAIN_TIME, AbstractSerial::LONG_ANSWER);
    if (const std::string stale = port->readWaiting(drain); !stale.empty())
        KIT_LOG_INFO(utils::escapeLineEnds(stale.substr(0, BootAnswer::MAX_LINE * 4)));
    // A boot loader still sending after its greeting for this long is not waiting for records.
    if (drain.cut) return fail(UNASKED_TEXT);
    KIT_LOG_INFO("Lines size: " << lines.size());

    const float step = 100.0f / static_cast<float>(lines.size());
    int confirmed = 0, errors = 0;
    for (const std::string& line : lines) {
        const std::string record = line + "\r";
        for (int refusals = 0;;) {
            // The boot loader answered the last record with one line; whatever waits now came unasked.
            if (port->available() > 0) {
                KIT_LOG_ERROR("Update Qpoi FW: bytes waiting before record " << confirmed + 1);
                return fail(UNASKED_TEXT);
            }
            try {
                const auto serial = port->getSerial();
                if (!serial) throw std::runtime_error("no port");
                serial->write(record);
            } catch (const std::exception& e) {
                KIT_LOG_ERROR("Update Qpoi FW: " << e.what());
                // A port that went away is an unplugged prop, not a port that cannot be written.
                return fail(portVanished(*port) ? "Error, device is disconnected"
                                                : "Error, cannot write data");
            }
            port->pauseForAnswer(record, std::chrono::milliseconds(0));
            const RecordAnswer answer = waitRecordAnswer(*port, errors);
            if (answer == RecordAnswer::ACKNOWLEDGED) break;
            switch (answer) {
                case RecordAnswer::SILENT:
                    // The prop stays in its boot loader: the user must be told, not left waiting.
                    return fail("Error, no answer from the bootloader");
                case RecordAnswer::GARBLED:
                    return fail("Error, the bootloader's answer is not understood");
                case RecordAnswer::UNASKED:
                    return fail(UNASKED_TEXT);
                case RecordAnswer::PORT_LOST:
                    return fail("Error, device is disconnected");
                default:
                    break;
            }
            if (++refusals >= MAX_RECORD_RESENDS) {
                KIT_LOG_ERROR("Update Qpoi FW: record refused " << refusals << " times: " << line);
                return fail("Error, the bootloader refused the firmware");
            }
        }
        ++confirmed;
        updateProgress = static_cast<int32_t>(static_cast<float>(confirmed) * step);
        statusChanged = true;
    }
    updateProgress = 100;
    statusChanged = true;
    kit::plantedPause();
    report(makeSuccessPage("The update of the firmware has been finished!",
                           std::string("Now you can disconnect your QPOI device") +
                               (isV4Model() ? "\n and continue with the KX chip update." : ".")),
           false);
    KIT_LOG_INFO("Upload done, errors: " << errors);
    kit::plantedPause();
    finishUpdate(*port);
}

void QpoiDevice::onDisconnected() {
    uploadOutcome.failIfRunning("disconnected");
    const std::string error = getErrorText();
    statustext::postWithReason(statustext::propDisconnected(getModelName()),
                               error.empty() || errorShown ? std::string() : error);
    const int p = updateProgress.load();
    if (p >= 1 && p <= 99) report(makeErrorPage("Error, device is disconnected"), true);
}

}  // namespace bw
