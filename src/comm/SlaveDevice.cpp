/*
 * Tracks one prop paired with a remote: its link quality, battery, name, product id, firmware and
 * four show banks, filled from the answers to commands it puts on the remote's queue. Each request
 * queues a command whose answer handler is bound through a weak pointer, parses the reply into
 * state guarded by mutex_ or into atomics, and sets changed; takeChanged reports that to the main
 * loop. A check after an upload or erase is armed by storing a bank index, and parseBanks consumes
 * it when the fresh bank list arrives.
 */
#include "comm/SlaveDevice.h"

#include <algorithm>
#include <utility>

#include "comm/CommUtils.h"
#include "comm/FirmwareConfig.h"
#include "comm/RemoteCmdQueue.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// An empty text never matches, so a prop whose product id is still unknown gets the default
// command set.
bool startsWithAny(const std::string& text, const char* letters) {
    return !text.empty() && std::string(letters).find(text[0]) != std::string::npos;
}

// The eight-digit firmware text inside a "DT" value: the first eight characters of a 14-character value
// (or of a 15-character one ending in "v" or "d"), otherwise the eight after the first "_".
std::string firmwareTextOf(const std::string& dt) {
    const std::size_t n = dt.size();
    if (n == 14 || (n == 15 && (dt[14] == 'v' || dt[14] == 'd'))) return dt.substr(0, 8);
    if (n >= 15) {
        const std::size_t underscore = dt.find('_');
        if (underscore == std::string::npos) return {};
        // For example "ab_12345678xyz9" is 15 characters and does not end in v or d, so the result
        // is the eight characters after the underscore, "12345678".
        return dt.substr(underscore + 1, 8);
    }
    return {};
}

}  // namespace

std::shared_ptr<SlaveDevice> SlaveDevice::create(const RemoteCmdLine& line,
                                                 std::shared_ptr<FirmwareConfig> firmwareConfig,
                                                 std::shared_ptr<RemoteCmdQueue> queue) {
    // Creation goes through create so these getters can hold a weak pointer. weak_from_this is
    // empty inside the constructor. A strong capture would form a cycle, because the slave owns
    // its settings.
    auto slave = std::make_shared<SlaveDevice>(line, std::move(firmwareConfig), std::move(queue));
    slave->settings->setUidGetter([weak = std::weak_ptr<SlaveDevice>(slave)] {
        const auto self = weak.lock();
        return self ? self->getUid() : std::string();
    });
    slave->settings->setProductIdGetter([weak = std::weak_ptr<SlaveDevice>(slave)] {
        const auto self = weak.lock();
        return self ? self->getMainVariables().pid : std::string();
    });
    return slave;
}

// Shares the remote's firmware record, so every date check follows the remote's firmware; without
// a queue the prop gets its own KxFirmware, and the settings' uid getter returns "" until create
// replaces it.
SlaveDevice::SlaveDevice(const RemoteCmdLine& line, std::shared_ptr<FirmwareConfig> firmwareConfig,
                         std::shared_ptr<RemoteCmdQueue> queue)
    : firmware(queue ? queue->firmware : std::make_shared<KxFirmware>()),
      settings(std::make_shared<RemoteFactorySettings>(queue, [] { return std::string(); })),
      queue_(queue),
      firmwareConfig_(std::move(firmwareConfig)) {
    parseInfo(line, firmware->isBroadcast());
}

// ---------------------------------------------------------------------------------------- state

KxMainVariables SlaveDevice::getMainVariables() const {
    std::lock_guard lock(mutex_);
    return main_;
}

std::string SlaveDevice::getAddress() const {
    std::lock_guard lock(mutex_);
    return address_;
}

std::string SlaveDevice::getFlags() const {
    std::lock_guard lock(mutex_);
    return flags_;
}

std::string SlaveDevice::getHardware() const {
    std::lock_guard lock(mutex_);
    return hardware_;
}

void SlaveDevice::forgetHardware() {
    std::lock_guard lock(mutex_);
    hardware_.clear();
}

std::string SlaveDevice::getErrorMessage() const {
    std::lock_guard lock(mutex_);
    return errorMessage_;
}

void SlaveDevice::setErrorMessage(const std::string& message) {
    std::lock_guard lock(mutex_);
    errorMessage_ = message;
}

std::string SlaveDevice::getNewName() const {
    std::lock_guard lock(mutex_);
    return newName_;
}

void SlaveDevice::setUploadCheck(int bank, const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        uploadCheckMessage_ = message;
    }
    uploadCheckBank = bank;
}

void SlaveDevice::setReservedSize(int32_t size) {
    std::lock_guard lock(mutex_);
    main_.reservedSize = size;
    // Free memory is derived from the total and reserved sizes, so it is recomputed whenever the
    // reserved size changes.
    main_.updateFreeMemory();
}

void SlaveDevice::parseInfo(const RemoteCmdLine& line, bool broadcast) {
    const std::string role = line.getValue("R");
    // With broadcast firmware a pairing line carries only the address, and only lines with role
    // "s" count; other lines leave the state untouched.
    if (broadcast) {
        if (role != "s") return;
        std::lock_guard lock(mutex_);
        address_ = line.getValue("DA");
        return;
    }
    if (role != "slave" && role != "s") return;
    localAddress = line.getUint("LA");
    linkMasterToSlave = line.getUint("RSSm2s");
    linkSlaveToMaster = line.getUint("RSSs2m");
    // Older firmware reports supply voltage as VCC divided by 65536 (196608 gives 3.0), newer
    // firmware a battery percentage; getBatteryLevel picks the matching field by the same date
    // test.
    if (firmware->date < KxFirmware::NEW_DATE) {
        voltage = static_cast<float>(line.getUint("VCC")) / 65536.0f;
    } else {
        batteryPercent = static_cast<float>(line.getUint("BAT"));
    }
    // Temp counts quarter steps: a reading of 100 gives 25.
    temperature = static_cast<float>(line.getUint("Temp")) * 0.25f;
    nmis = line.getUint("NMIS");
    {
        std::lock_guard lock(mutex_);
        address_ = line.getValue("DA");
        flags_ = line.getValue("FL");
    }
    changed = true;
}

std::string SlaveDevice::getUid() const {
    // Broadcast firmware addresses a prop by its DA address, other firmware by a mask built from
    // the local address.
    if (firmware->isBroadcast()) return getAddress();
    return utils::idToMask(static_cast<int>(localAddress.load()));
}

bool SlaveDevice::isOnline() const {
    const std::string flags = getFlags();
    // Any other flag length, including the empty string before the first list or info line, counts
    // as offline.
    return flags.size() == 6 && flags.back() == '+';
}

void SlaveDevice::setOffline() {
    {
        std::lock_guard lock(mutex_);
        // Only a six-character flag string is marked, so flags that were never received stay
        // empty.
        if (flags_.size() == 6) flags_.back() = 'x';
    }
    changed = true;
}

bool SlaveDevice::takeChanged() {
    std::lock_guard lock(mutex_);
    const int progress = uploadProgress.load();
    // Compares with the values seen at the previous call, so a flags, hardware or progress change
    // counts even when nobody set changed. The snapshot is taken every call, so each change is
    // reported once.
    const bool moved = flags_ != seenFlags_ || hardware_ != seenHardware_ || progress != seenProgress_;
    seenFlags_ = flags_;
    seenHardware_ = hardware_;
    seenProgress_ = progress;
    return changed.exchange(false) || moved;
}

float SlaveDevice::getBatteryLevel() const {
    if (firmware->date >= KxFirmware::NEW_DATE) {
        const float percent = batteryPercent.load();
        // A percent of 0 or less reads as empty; values above 100 clamp to 1.
        return percent > 0 ? std::clamp(percent / 100.0f, 0.0f, 1.0f) : 0.0f;
    }
    const float v = voltage.load();
    const float vmin = settings->getVmin();
    const float vmax = settings->getVmax();
    // Equal or reversed limits give no range to place the voltage in.
    if (v <= 0 || vmax <= 0 || vmax <= vmin) return 0.0f;
    // With vmin 3.0 and vmax 4.2 a voltage of 3.6 gives (3.6 - 3.0) / 1.2 = 0.5; 4.5 clamps to 1.
    return std::clamp((v - vmin) / (vmax - vmin), 0.0f, 1.0f);
}

std::string SlaveDevice::getName() const {
    const KxMainVariables v = getMainVariables();
    // Falls back from the prop's own name to the user string, then to the hardware text, then to
    // "N/A".
    if (!v.name.empty()) return v.name;
    const std::string user = settings->getUserString();
    if (!user.empty()) return user;
    const std::string hardware = getHardware();
    return hardware.empty() ? std::string("N/A") : hardware;
}

void SlaveDevice::setNewName(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        newName_ = name;
    }
    renamePending = true;
}

void SlaveDevice::setProductId(const std::string& pid) {
    std::lock_guard lock(mutex_);
    main_.pid = pid;
    // A product id starting with 'V' marks an image prop; nothing here clears the mark again.
    if (!pid.empty() && pid[0] == 'V') imageProp = true;
}

bool SlaveDevice::isFirmwareOutdated() const {
    // Remotes with old-format firmware, a missing firmware package, and an unknown prop firmware
    // date (0 or -1) all count as up to date.
    if (firmware->date <= KxFirmware::LAST_OLD_DATE || !firmwareConfig_) return false;
    const KxMainVariables v = getMainVariables();
    if (v.firmwareDate <= 0) return false;
    return firmwareConfig_->isPairedPropOutdated(static_cast<uint32_t>(firmware->date.load()), v.pid,
                                                 static_cast<uint32_t>(v.firmwareDate));
}

// ------------------------------------------------------------------------------------- requests

void SlaveDevice::request(const std::string& command, void (SlaveDevice::*handler)(const RemoteCmdList&)) {
    // Without the queue (the remote is gone) nothing is sent. The weak capture makes an answer
    // that arrives after the slave was dropped do nothing.
    const auto queue = queue_.lock();
    if (!queue) return;
    queue->addCommandWithCallback(
        command,
        [weak = weak_from_this(), handler](RemoteCmdList answer) {
            if (const auto self = weak.lock()) ((*self).*handler)(answer);
        },
        1);
}

void SlaveDevice::rename() {
    const std::string name = getNewName();
    // The rename command is queued with a delay, and a name request follows so that the stored
    // name is read back from the prop rather than taken from newName_.
    if (const auto queue = queue_.lock()) queue->addCommandWithDelay("gname " + getUid() + "," + name, 100);
    requestName();
    {
        std::lock_guard lock(mutex_);
        newName_.clear();
    }
    renamePending = false;
}

void SlaveDevice::requestName() {
    request("gname " + getUid(), &SlaveDevice::onName);
}

void SlaveDevice::onName(const RemoteCmdList& answer) {
    if (answer.ok) {
        std::lock_guard lock(mutex_);
        main_.name = utils::replaceNonAscii(answer.getLine("UDN").getValue("NM"), '?');
    }
    const int date = firmware->date;
    // For broadcast firmware in this date range the name answer also serves as the online test: an
    // answer marks the prop online, a missing one offline.
    if (firmware->isBroadcast() && date >= KxFirmware::BROADCAST_FLAGS_FROM && date < KxFirmware::NEW_DATE) {
        std::lock_guard lock(mutex_);
        flags_ = answer.ok ? "IG---+" : "IG---x";
    }
    if (answer.ok) changed = true;
}

void SlaveDevice::requestId() {
    request("gid " + getUid(), &SlaveDevice::onId);
}

void SlaveDevice::onId(const RemoteCmdList& answer) {
    const std::string pid = answer.getLine("SID").getValue("P");
    // An answer without P leaves any earlier product id in place.
    if (!pid.empty()) setProductId(pid);
}

void SlaveDevice::requestInfo() {
    // Asked only once per prop while online; forgetHardware clears the hardware text so the info
    // is fetched again.
    if (isOnline() && getHardware().empty()) request("ginfo " + getUid(), &SlaveDevice::onInfo);
}

void SlaveDevice::onInfo(const RemoteCmdList& answer) {
    if (!answer.ok) return;
    const RemoteCmdLine info = answer.getLine("INF");
    const std::string firmwareText = firmwareTextOf(info.getValue("DT"));
    {
        std::lock_guard lock(mutex_);
        hardware_ = info.getValue("HW");
        // An unreadable DT keeps the firmware already known; safeStoi gets -1 as its fallback,
        // which isFirmwareOutdated treats as unknown.
        if (!firmwareText.empty()) {
            main_.firmware = firmwareText;
            main_.firmwareDate = utils::safeStoi(firmwareText, -1);
        }
    }
    // Newer firmware carries the name, product id and user string in the info answer, so the
    // settings are filled here and the bank list is requested right away.
    if (firmware->date >= KxFirmware::NEW_DATE) {
        {
            std::lock_guard lock(mutex_);
            main_.name = utils::replaceNonAscii(info.getValue("UN"), '?');
        }
        const std::string pid = info.getValue("PD");
        if (!pid.empty()) setProductId(pid);
        settings->insertParam("ustr", info.getValue("NM"));
        settings->setPropName(getName());
        // Only products whose id starts with 'F' report a buffer size.
        if (!pid.empty() && pid[0] == 'F') settings->insertParam("buf-sz", info.getValue("SZ"));
        loadBanks();
    }
    changed = true;
}

void SlaveDevice::requestList() {
    request("glist " + getUid(), &SlaveDevice::onList);
}

void SlaveDevice::onList(const RemoteCmdList& answer) {
    if (answer.ok) {
        // A list answer is a non-broadcast pairing line, so it refreshes the link values and marks
        // the prop online before its info is asked for.
        parseInfo(answer.getLine("GRP"), false);
        {
            std::lock_guard lock(mutex_);
            flags_ = "IG---+";
        }
        requestInfo();
    } else {
        std::lock_guard lock(mutex_);
        flags_ = "IG---x";
    }
    changed = true;
}

// ---------------------------------------------------------------------------------- banks and memory

bool SlaveDevice::usesImageMemoryCommands() const {
    const KxMainVariables v = getMainVariables();
    return startsWithAny(v.pid, "VLPX");
}

void SlaveDevice::loadBanks() {
    // Needs an online prop with a known product id; banksLoaded stops a second load until a failed
    // parse clears it.
    if (!isOnline() || banksLoaded || getMainVariables().pid.empty()) return;
    const std::string command =
        firmware->date <= KxFirmware::LAST_OLD_DATE ? "slist " + getUid() : "dcmd " + getUid() + ",sd";
    request(command, &SlaveDevice::parseBanks);
}

void SlaveDevice::loadMemory() {
    const auto queue = queue_.lock();
    if (!queue) return;
    const bool image = usesImageMemoryCommands();
    const std::string uid = getUid();
    auto reading = [](const RemoteCmdList& answer) {
        return utils::safeStoi(answer.getLine("DCR").body, -1);
    };
    // The total memory size is asked only while it is still unknown (-1); the reserved size is
    // read on every call, and an unreadable answer stores -1.
    if (getMainVariables().memorySize == -1) {
        queue->addCommandWithCallback(
            "dcmd " + uid + (image ? ",fsim" : ",fsem"),
            [weak = weak_from_this(), reading](RemoteCmdList answer) {
                const auto self = weak.lock();
                if (!self) return;
                std::lock_guard lock(self->mutex_);
                self->main_.memorySize = reading(answer);
            },
            1);
    }
    queue->addCommandWithCallback(
        "dcmd " + uid + (image ? ",fsi" : ",fse"),
        [weak = weak_from_this(), reading](RemoteCmdList answer) {
            if (const auto self = weak.lock()) self->setReservedSize(reading(answer));
        },
        1);
}

void SlaveDevice::parseBanks(const RemoteCmdList& answer) {
    KIT_LOG_INFO("Slave device: " << getName() << "- load banks");
    if (!answer.ok) {
        // Clearing banksLoaded lets the next loadBanks retry.
        banksLoaded = false;
        KIT_LOG_INFO("cmd error " << answer.errorText);
        return;
    }
    KIT_LOG_INFO("cmd list is ok");
    {
        std::lock_guard lock(mutex_);
        // The banks are cleared first, so a bank missing from the answer reads as empty.
        main_.resetBanks();
    }
    if (firmware->date <= KxFirmware::LAST_OLD_DATE) {
        parseBanksSlist(answer);
    } else {
        parseBanksDcmdSd(answer);
    }
    banksLoaded = true;
    std::lock_guard lock(mutex_);
    // exchange(-1) consumes the armed check, so each erase or upload check runs against one bank
    // list only. A bank still named after an erase is an error; errorShown is cleared so the
    // message is shown again.
    if (const int bank = eraseCheckBank.exchange(-1); bank >= 0 && bank < 4) {
        if (!main_.banks[bank].name.empty()) {
            errorMessage_ = "Bank " + std::to_string(bank + 1) + " not erased";
            errorShown = false;
        }
    }
    if (const int bank = uploadCheckBank.exchange(-1); bank >= 0 && bank < 4) {
        // An upload check fails when its bank came back empty; the message armed by setUploadCheck
        // becomes the error.
        if (main_.banks[bank].name.empty()) {
            errorMessage_ = uploadCheckMessage_;
            errorShown = false;
        }
        uploadCheckMessage_.clear();
    }
    changed = true;
}

void SlaveDevice::parseBanksSlist(const RemoteCmdList& answer) {
    std::lock_guard lock(mutex_);
    for (const RemoteCmdLine& line : answer.lines) {
        const uint32_t bank = line.getUint("I");
        // Bank indices of 4 or more are ignored.
        if (bank >= 4) continue;
        const std::string quoted = line.getValue("N");
        // The name arrives in quotes, so the first and last characters are dropped: "\"Show\""
        // gives Show. A value shorter than two characters gives an empty name.
        main_.banks[bank].name = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
    }
}

void SlaveDevice::parseBanksDcmdSd(const RemoteCmdList& answer) {
    const std::string pid = getMainVariables().pid;
    // Image products and newer firmware prefix every bank line with DCR, so only those bodies are
    // parsed. Other props send bare lines; a line containing DCR> loses its first four characters.
    const bool prefixed = startsWithAny(pid, "VLPX") || firmware->date >= KxFirmware::NEW_DATE;
    if (prefixed) {
        for (const RemoteCmdLine& line : answer.getLinesWithPrefix("DCR")) parseBankLine(line.body);
        return;
    }
    int count = 0;
    for (const RemoteCmdLine& line : answer.lines) {
        std::string text = line.raw;
        KIT_LOG_INFO("LINE " << count++ << ":" << text);
        if (text.find("DCR>") != std::string::npos) text = text.substr(4);
        parseBankLine(text);
    }
}

void SlaveDevice::parseBankLine(const std::string& text) {
    const auto pieces = utils::split(text, ":");
    if (pieces.empty()) return;
    std::lock_guard lock(mutex_);
    // A memory line "M:<total> <reserved>" sets both sizes; any other shape is ignored.
    if (pieces[0][0] == 'M') {
        KIT_LOG_INFO("Loading memory!");
        if (pieces.size() != 2) return;
        const auto figures = utils::split(pieces[1], " ");
        if (figures.size() != 2) return;
        KIT_LOG_INFO("MEMORY " << figures[0] << "  " << figures[1]);
        main_.memorySize = utils::safeStoi(figures[0], 0);
        main_.reservedSize = utils::safeStoi(figures[1], 0);
        main_.updateFreeMemory();
        return;
    }
    const char digit = pieces[0][0];
    // Bank lines start with '1' to '4'. The text must split into the words before the brackets and
    // the name inside them, and the words must be exactly uid, size and extra.
    if (digit < '1' || digit > '4' || pieces.size() != 2) return;
    const auto parts = utils::split(pieces[1], "[]");
    if (parts.size() != 2) return;
    const auto words = utils::split(parts[0], " ");
    if (words.size() != 3) return;
    // Bank digit '2' fills banks[1].
    KxBank& bank = main_.banks[digit - '1'];
    bank.name = utils::replaceNonAscii(parts[1], '?');
    bank.uid = words[0];
    bank.size = utils::safeStoi(words[1], 0);
    bank.extra = utils::safeStoi(words[2], 0);
}

// ------------------------------------------------------------------------------- upload callbacks

RemoteCmd::DoneCallback SlaveDevice::onUploadStarted() {
    return [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        // A starting upload clears the pending flag and any old error, and resets the progress to
        // 0.
        self->uploadPending = false;
        self->setErrorMessage("");
        self->errorShown = false;
        self->uploadProgress = 0;
    };
}

RemoteCmd::ProgressCallback SlaveDevice::onUploadProgress() {
    return [weak = weak_from_this()](int progress) {
        if (const auto self = weak.lock()) self->uploadProgress = progress;
    };
}

RemoteCmd::IndexedTextCallback SlaveDevice::onUploadChecked() {
    return [weak = weak_from_this()](RemoteCmdList answer, int bank, std::string showName) {
        const auto self = weak.lock();
        if (!self) return;
        // The check is armed before parseBanks so that the fresh bank list decides it; an error
        // left by parseBanks means the show's bank came back empty.
        self->setUploadCheck(
            bank, "Sequence \"" + showName + "\" not uploaded to bank: " + std::to_string(bank + 1));
        kit::plantedPause();
        self->parseBanks(answer);
        kit::plantedPause();
        if (!answer.ok) {
            self->uploadOutcome.fail("not confirmed");
        } else if (!self->getErrorMessage().empty()) {
            self->uploadOutcome.fail("not stored");
        }
        self->uploadOutcome.confirm();
        kit::plantedPause();
        self->uploadPending = false;
        self->uploading = false;
        // A progress of -1 ends the progress display; takeChanged sees the change and reports it.
        self->uploadProgress = -1;
    };
}

RemoteCmd::IndexedCallback SlaveDevice::onEraseChecked() {
    return [weak = weak_from_this()](RemoteCmdList answer, int bank) {
        const auto self = weak.lock();
        if (!self) return;
        self->uploadPending = false;
        kit::plantedPause();
        // Armed before parseBanks, which reports a bank that still has a name.
        self->eraseCheckBank = bank;
        self->parseBanks(answer);
        // Newer firmware re-reads memory, because an erase changes the reserved size.
        if (self->firmware->date > KxFirmware::LAST_OLD_DATE) self->loadMemory();
    };
}

}  // namespace bw
