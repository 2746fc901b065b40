/*
 * Runs one remote controller over its serial port. The constructor builds the firmware record,
 * command queue, prop list, uploader and updater, then starts an I/O thread. That thread takes
 * queued commands one at a time, writes each one, reads its answer up to a prompt line and runs
 * the command's callbacks. When the queue is empty it runs one updater step and then pauses. A
 * refresh queues "minfo", whose handler queues "glist", whose handler queues the per-prop queries
 * chosen by firmware date and broadcast mode. Main-thread methods only queue commands, and they
 * read the handlers' texts and vectors as copies taken under fieldsMutex_.
 */
#include "comm/RemoteDevice.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "comm/FirmwareConfig.h"
#include "comm/SlaveDevice.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// A line without its trailing line end (only CR and LF are taken off).
std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// rfind from position 0 can match only at index 0, so it tests the prefix without scanning the
// rest of the text. An empty prefix matches any text.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// Members are built in declaration order, and each one takes those before it: the queue shares the
// port and firmware record, and the prop list and uploader share the queue. The updater gets
// lambdas over this for the master address, for refreshing one prop's firmware info and for
// marking the remote silent.
RemoteDevice::RemoteDevice(std::shared_ptr<AbstractSerial> port,
                           std::shared_ptr<FirmwareConfig> firmwareConfig)
    : SerialDevice(port, KIND_REMOTE, firmwareConfig),
      firmware(std::make_shared<KxFirmware>()),
      queue(std::make_shared<RemoteCmdQueue>(port, firmwareConfig, firmware)),
      slaves(std::make_shared<SlaveList>(firmwareConfig, queue)),
      uploader(std::make_shared<RemoteUploader>(queue, slaves)),
      updater(std::make_shared<RemoteUpdater>(
          RemoteUpdater::Links{port, queue, firmwareConfig, [this] { return getMasterAddress(); },
                               [this](const std::string& uid) { slaves->refreshFirmwareInfo(uid); },
                               [this] { notResponding = true; }})) {
    // The uploader lives no longer than the remote: an upload that met a silent remote marks it.
    uploader->setOnSilent([this] {
        notResponding = true;
        statusChanged = true;
    });
    // The updater lives as long as the remote; the hooks hold it, not the remote.
    const std::weak_ptr<RemoteUpdater> weak = updater;
    // Each hook holds only a weak pointer. Once the updater is gone the hook does nothing,
    // progress reads -1 and boot mode reads false, which is how getStatusText treats an idle
    // updater.
    services_.updaterStep = [weak] {
        if (const auto u = weak.lock()) u->updateFwLoop();
    };
    services_.testBootResponse = [weak](const std::string& command, const std::string& line) {
        if (const auto u = weak.lock()) u->testBootResponse(command, line);
    };
    services_.updaterProgress = [weak] {
        const auto u = weak.lock();
        return u ? u->step.load() : -1;
    };
    services_.updaterBootMode = [weak] {
        const auto u = weak.lock();
        return u && u->bootMode.load();
    };
    services_.remoteDisconnected = [weak] {
        if (const auto u = weak.lock()) u->remoteDisconnected();
    };
    // services_ is filled before this line and without the lock, which is fine because no other
    // thread exists yet. The I/O thread's first services() copy therefore already has the hooks.
    thread_ = std::thread([this] { serialLoop(); });
}

RemoteDevice::~RemoteDevice() {
    updater->close();  // wakes a pause of the updater on the I/O thread
    // The cleared queue lets the inner loop of serialLoop end at its next pop.
    queue->clear();
    // Clearing running_ stops serialLoop, the poll loop of readAnswer and sendConfirmation, and
    // makes every later pause return false at once.
    running_ = false;
    // A read in progress on the I/O thread ends at once, whatever the remote sends or withholds.
    if (const auto port = getPort()) port->cancel();
    {
        // Notifying under pauseMutex_ means a pause either sees running_ false in its predicate or
        // is already waiting and gets woken, so the wake cannot be missed.
        std::lock_guard lock(pauseMutex_);
        pauseWake_.notify_all();
    }
    // The thread runs methods on this, so it must end before any member is destroyed.
    if (thread_.joinable()) thread_.join();
}

void RemoteDevice::setServices(Services services) {
    // The I/O thread takes a fresh copy through services() for each use, so new hooks apply from
    // that thread's next copy.
    std::lock_guard lock(fieldsMutex_);
    services_ = std::move(services);
}

RemoteDevice::Services RemoteDevice::services() const {
    std::lock_guard lock(fieldsMutex_);
    return services_;
}

bool RemoteDevice::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(pauseMutex_);
    // wait_for with a predicate returns true only when running_ went false, so pause returns false
    // on destruction and true after the full duration. Spurious wakes go back to waiting.
    return !pauseWake_.wait_for(lock, duration, [this] { return !running_.load(); });
}

// ------------------------------------------------------------------------------------- I/O thread

void RemoteDevice::serialLoop() {
    while (running_) {
        while (running_) {
            // serving_ is set before the pop, so isIdle cannot see an empty queue and no serving
            // while a popped command is still in hand.
            serving_ = true;
            std::optional<RemoteCmd> command = queue->pop();
            if (!command) {
                serving_ = false;
                break;
            }
            serveCommand(std::move(*command));
            serving_ = false;
        }
        if (!running_) break;
        // The updater gets a step only when the queue has been drained. The loop then waits
        // ANSWER_PAUSE before looking at the queue again.
        if (auto step = services().updaterStep) step();
        pause(ANSWER_PAUSE);
    }
}

void RemoteDevice::writeCommand(const std::string& text) {
    // Without a port, nothing is written and nothing is reported.
    if (const auto port = getPort()) port->write(text + "\n");
}

RemoteCmdList RemoteDevice::readAnswer(const std::string& commandText) {
    // command may be replaced by a shortened echo of itself, and the answer is then built with
    // that shorter text.
    std::string command = commandText;
    std::string buffer;
    bool echoSeen = false;
    bool done = false;
    const auto port = getPort();
    const auto testBoot = services().testBootResponse;
    // The command has just gone out: the window for its answer starts after the pause for it, which
    // in the program is none.
    if (port) port->pauseForAnswer(commandText + "\n", std::chrono::milliseconds(0));
    // A remote that streams (a pairing flood, an endless answer) is cut off here; the lines after the
    // cut are dropped before the next command.
    AbstractSerial::ReadBudget budget(ANSWER_DEADLINE, AbstractSerial::LONG_ANSWER, ANSWER_LINES);
    // Each pass reads every waiting line, and an empty line ends the pass. A pause follows each
    // pass. With lines stopping, the 100 passes add up to 1000 ms of pauses, and the budget can
    // end the reading sooner.
    for (int poll = 0; poll < ANSWER_POLLS && !done && port && running_ && !budget.spent(); ++poll) {
        while (!done && running_) {
            const std::string line = port->readWaitingLine(budget);
            if (line.empty()) break;
            // The boot-loader hook sees every line, before the echo filter, together with the
            // current (possibly shortened) command text.
            if (testBoot) testBoot(command, line);
            if (pairing) {
                // Props answering a pairing report themselves with group lines, also before the echo.
                const RemoteCmdLine parsed(line);
                const std::string role = parsed.getValue("R");
                if (parsed.prefix == "GRP" && (role == "slave" || role == "s")) {
                    // Line ends are stripped so that the same address sent with and without CR
                    // counts as one entry.
                    const std::string address = withoutLineEnd(parsed.getValue("DA"));
                    std::lock_guard lock(fieldsMutex_);
                    // A prop may report itself more than once; it is one pairing entry. No remote pairs
                    // more props than the list holds: the reports past that are left out, once logged.
                    if (!address.empty() && !pairingSeen_.contains(address)) {
                        // pairingCut_ keeps the warning to one per pairing session. onMinfo resets
                        // it when the state leaves "pair".
                        if (pairingAddresses_.size() < SlaveList::MAX_PROPS) {
                            pairingSeen_.insert(address);
                            pairingAddresses_.push_back(address);
                        } else if (!pairingCut_) {
                            pairingCut_ = true;
                            KIT_LOG_WARNING("More than " << SlaveList::MAX_PROPS
                                                         << " props reported pairing; the rest are left out");
                        }
                    }
                }
            }
            const std::string shown = withoutLineEnd(line);
            if (!echoSeen) {
                // Example: for "mset ureset,1", an echo of "mset ures" has at least 3 characters
                // and occurs in the command, so it counts as the echo and command becomes "mset
                // ures". The text may match anywhere in the command, not only at its start.
                if (shown == command) {
                    echoSeen = true;
                } else if (command.size() > 2 && shown.size() >= 3 &&
                           command.find(shown) != std::string::npos) {
                    // A remote may echo a long command shortened; the answer then belongs to that text.
                    echoSeen = true;
                    command = shown;
                } else {
                    continue;  // left over from an earlier command
                }
            }
            // The buffer keeps raw lines with their line ends, starting with the echo line itself.
            buffer += line;
            // The answer is complete at the remote's prompt line. Without one, the reading runs
            // until the passes or the budget run out.
            if (startsWith(line, "CMD>") || startsWith(line, "CFG>")) done = true;
        }
        if (!pause(ANSWER_PAUSE)) break;
    }
    return RemoteCmdList(command, buffer);
}

void RemoteDevice::serveCommand(RemoteCmd command) {
    // writeOnly commands are written and never read back; only their unblock step still runs.
    writeCommand(command.text);
    if (!command.writeOnly) {
        const RemoteCmdList answer = readAnswer(command.text);
        // Callbacks run in a fixed order: answer, progress, done, indexed-with-text, indexed, then
        // the answerAlways call.
        if (answer.answered) {
            if (command.hasAnswerCallback && command.answerCallback) command.answerCallback(answer);
            if (command.hasProgressCallback && command.progressCallback)
                command.progressCallback(command.progressValue);
            if (command.hasDoneCallback && command.doneCallback) command.doneCallback();
            if (command.hasIndexedTextCallback && command.indexedTextCallback)
                command.indexedTextCallback(answer, command.indexValue, command.indexText);
            if (command.hasIndexedCallback && command.indexedCallback)
                command.indexedCallback(answer, command.indexValue);
            if (command.answerAlways && command.answerCallback) command.answerCallback(answer);
            // The delay holds the I/O thread, so nothing else is sent to the remote during it.
            if (command.delayMs > 0) pause(std::chrono::milliseconds(command.delayMs));
            if (command.retryOnError1 && answer.errorText == "Error 1") {
                // The copy goes to the front of the queue, ahead of everything else. Example: with
                // a retry cap of N, the copies carry counts 1 to N, and the one with count N gives
                // up. The remote therefore sees the command N+1 times, as the log says.
                if (command.error1Retries < RemoteCmd::MAX_ERROR1_RETRIES) {
                    RemoteCmd again = command;
                    ++again.error1Retries;
                    queue->pushFront(again);
                    pause(std::chrono::milliseconds(10));
                } else {
                    // A remote that keeps refusing would otherwise hold the queue for good.
                    KIT_LOG_ERROR("Remote refused \"" << command.text << "\" " << command.error1Retries + 1
                                                      << " times; giving up");
                    postStatusInFull(statustext::remoteRefused(command.getFirstWord()));
                    if (command.giveUpCallback) command.giveUpCallback();
                    command.unblock = true;
                }
            }
            // A confirmation is sent only for an answered command, after any retry has been
            // queued.
            if (!command.confirmCommand.empty()) sendConfirmation(command);
        } else if (answer.noAnswer) {
            KIT_LOG_INFO(utils::threadLogPrefix() << "COM <<< " << command.text << " NOT RESPONDING!");
            // Only a silent "minfo" marks the remote as not responding, which makes the status
            // read "turned off".
            if (command.text == "minfo") notResponding = true;
            if (command.answerAlways && command.answerCallback) command.answerCallback(answer);
        } else if (command.answerAlways && command.answerIncomplete && command.answerCallback) {
            command.answerCallback(answer);
        }
    }
    // unblock applies whatever the answer was. It also applies to writeOnly commands and to a
    // command that gave up after its retries.
    if (command.unblock) unblockAfter();
}

void RemoteDevice::unblockAfter() {
    // Clearing busy lets refresh and the ping and rename steps of update run again, since they all
    // check the port's busy flag.
    if (const auto port = getPort()) port->busy = false;
    kit::plantedPause();
    // The queue is free before the upload ends: whoever sees no upload running may start the next one.
    queue->blocked = false;
    uploader->unblock();
}

void RemoteDevice::sendConfirmation(const RemoteCmd& command) {
    // Up to 20 tries, 50 ms apart, ending at the first ok answer or on destruction. If every try
    // fails, it returns with no further effect.
    for (int attempt = 0; attempt < CONFIRM_TRIES && running_; ++attempt) {
        writeCommand(command.confirmCommand);
        if (readAnswer(command.confirmCommand).ok) return;
        if (!pause(CONFIRM_PAUSE)) return;
    }
}

// ------------------------------------------------------------------------------------ refresh cycle

void RemoteDevice::refresh() {
    const auto port = getPort();
    // A busy port, such as during an upload, skips the whole cycle instead of queueing behind it.
    if (!port || !port->isOpen() || port->busy) return;
    for (const auto& slave : slaves->getAllSlaves()) slave->changed = true;
    queue->addCommandWithCallback(
        "minfo", [this](RemoteCmdList answer) { onMinfo(answer); }, 1);
}

void RemoteDevice::onMinfo(const RemoteCmdList& answer) {
    const RemoteCmdLine info = answer.getLine("INF");
    // Without an "INF" line nothing changes, not even notResponding.
    if (info.prefix.empty()) return;
    {
        std::lock_guard lock(fieldsMutex_);
        hardware_ = info.getValue("HW");
    }
    const std::string dt = info.getValue("DT");
    // A DT of 16 or more characters yields the 8 characters after its first underscore, if at
    // least 8 follow it. For a 16-character DT with the underscore at index 7 all 8 are taken; at
    // index 8 only 7 follow and the date stays unchanged. A 14-character DT gives its first 8. Any
    // other length leaves the date unchanged.
    if (dt.size() >= 16) {
        const std::size_t underscore = dt.find('_');
        if (underscore != std::string::npos && dt.size() - underscore - 1 >= 8)
            firmware->setDate(dt.substr(underscore + 1, 8));
    } else if (dt.size() == 14) {
        firmware->setDate(dt.substr(0, 8));
    }
    // An out-of-range count is logged and the previous slaveCount is kept.
    if (const auto count = pairedCount(info); !count) {
        KIT_LOG_WARNING("minfo: paired prop count out of range: " << info.getValue("NS"));
    } else if (*count != slaveCount.load()) {
        slaveCount = *count;
        statusChanged = true;
    }
    const bool wasBroadcast = firmware->isBroadcast();
    firmware->setMode(info.getValue("M"));
    if (wasBroadcast != firmware->isBroadcast()) statusChanged = true;
    groupMask = info.getHex("SB");
    const std::string newState = info.getValue("ST");
    bool stateChanged = false;
    {
        std::lock_guard lock(fieldsMutex_);
        // pairing follows the state only when the state changes, so a value set by groupAdd lasts
        // until the next change. Leaving "pair" empties the list and the cap flag for the next
        // session.
        if (newState != state_) {
            state_ = newState;
            stateChanged = true;
            pairing = newState == "pair";
            if (!pairing) {
                pairingAddresses_.clear();
                pairingSeen_.clear();
                pairingCut_ = false;
            }
        }
    }
    if (stateChanged) {
        statusChanged = true;
        changed = true;
    }
    voltage = info.getFloat("VC");
    // The recovery pause runs on the I/O thread, so for 2000 ms no queued command reaches the
    // remote.
    if (notResponding) {
        pause(RECOVERY_PAUSE);  // the remote has just come back
        notResponding = false;
    }
    // While pairing, the cycle stops at "minfo", and the props are re-read only after pairing
    // ends.
    if (!pairing)
        queue->addCommandWithCallback(
            "glist", [this](RemoteCmdList a) { onGlist(a); }, 1);
    KIT_LOG_INFO(getMinfoText());
}

std::optional<uint32_t> RemoteDevice::pairedCount(const RemoteCmdLine& info) {
    std::size_t used = 0;
    // used counts the characters read as a number, so 0 means "NS" held no number. Examples: "3.7"
    // gives 3, "-1" and "abc" give nothing, MAX_PROPS is accepted and MAX_PROPS+1 is not.
    const float ns = utils::safeStof(info.getValue("NS"), 0.0f, &used);
    if (used == 0 || !std::isfinite(ns) || ns < 0.0f || ns > static_cast<float>(SlaveList::MAX_PROPS))
        return std::nullopt;
    return static_cast<uint32_t>(ns);
}

void RemoteDevice::onGlist(const RemoteCmdList& answer) {
    // A refused list says nothing about the group: the known props stay as they are.
    if (!answer.ok) {
        KIT_LOG_WARNING("glist not ok: " << answer.errorText);
        return;
    }
    // The master address is read first because refreshSlaves builds the old-firmware "gskcfg"
    // commands from it.
    readMasterAddress(answer);
    slaves->update(answer.getSlaveLines());
    refreshSlaves();
}

void RemoteDevice::readMasterAddress(const RemoteCmdList& answer) {
    std::lock_guard lock(fieldsMutex_);
    // The first address found is kept for the remote's lifetime. Only the first "GRP" line is
    // checked, and only when it has the master role.
    if (!masterAddress_.empty()) return;
    const RemoteCmdLine first = answer.getLine("GRP");
    const std::string role = first.getValue("R");
    if (role == "master" || role == "m") masterAddress_ = first.getValue("DA");
}

void RemoteDevice::refreshSlaves() {
    // The date and mode are read once, so a "minfo" handled meanwhile cannot mix the branches of
    // one pass.
    const int date = firmware->date;
    const bool broadcast = firmware->isBroadcast();
    const std::string master = getMasterAddress();
    if (date < KxFirmware::NEW_DATE) {
        for (const auto& s : slaves->getAllSlaves()) {
            // In broadcast mode every prop, online or not, is asked for its name.
            if ((s->isOnline() && s->getMainVariables().name.empty()) || broadcast) s->requestName();
            if (s->isOnline() && s->getMainVariables().pid.empty()) s->requestId();
        }
        for (const auto& s : slaves->getAllSlaves()) s->loadBanks();
        // Memory is loaded only for firmware newer than LAST_OLD_DATE, and only for online props
        // with an id whose reserved size is still unknown (-1).
        if (date > KxFirmware::LAST_OLD_DATE) {
            for (const auto& s : slaves->getAllSlaves()) {
                const KxMainVariables v = s->getMainVariables();
                if (s->isOnline() && !v.pid.empty() && v.reservedSize == -1) s->loadMemory();
            }
        }
        if (!broadcast) {
            for (const auto& s : slaves->getAllSlaves()) s->requestInfo();
            for (const auto& s : slaves->getAllSlaves()) {
                if (!s->isOnline()) continue;
                const auto& settings = s->settings;
                // The oldest firmware reads its config through "gskcfg" commands built from the
                // prop's uid and the master address. Newer firmware opens the config and reads
                // only the parameters still at 0 or empty, plus "buf-sz" for ids starting with
                // "F". A prop that already has its basic params is skipped.
                if (date <= KxFirmware::LAST_OLD_DATE) {
                    const std::string prefix = "gskcfg " + s->getUid() + "," + master;
                    if (settings->getVmax() == 0) settings->requestOldConfig(prefix + ",1,7,3");
                    if (settings->getUserString().empty()) settings->requestOldConfig(prefix + ",1,11,8");
                } else {
                    const bool kx2 = startsWith(s->getMainVariables().pid, "F");
                    if (settings->hasBasicParams(kx2)) continue;
                    if (!settings->isConfigOpen()) settings->openConfig();
                    if (settings->getVmin() == 0) settings->readParam("vmin");
                    if (settings->getVmax() == 0) settings->readParam("vmax");
                    if (settings->getUserString().empty()) settings->readParam("ustr");
                    if (kx2 && settings->getBufferSize() == -1) settings->readParam("buf-sz");
                }
            }
        }
    } else {
        // From NEW_DATE on, per-prop config is not queried here. Broadcast mode also asks each
        // prop for its list.
        if (broadcast) {
            for (const auto& s : slaves->getAllSlaves()) s->requestList();
        }
        for (const auto& s : slaves->getAllSlaves()) s->requestInfo();
        for (const auto& s : slaves->getAllSlaves()) s->loadBanks();
    }
    for (const auto& s : slaves->getAllSlaves()) s->changed = true;
    kit::plantedPause();
    // isInitialized turns true only after a glist answer was ok and this pass has run.
    initialized = true;
}

std::string RemoteDevice::getMinfoText() const {
    std::ostringstream out;
    // Fields, in order: hardware, firmware date, paired count, group mask, state and voltage.
    out << utils::threadLogPrefix() << "minfo: loaded " << getHardware() << " " << firmware->date.load()
        << " " << slaveCount.load() << " " << groupMask.load() << " " << getState() << " " << voltage.load();
    return out.str();
}

// ------------------------------------------------------------------------------- group and show

std::string RemoteDevice::groupAddress() const {
    return firmware->isBroadcast() ? std::string("0") : std::to_string(groupMask.load());
}

void RemoteDevice::ping(const std::string& address) {
    BW_ASSERT_MAIN_THREAD();
    // The oldest firmware gets "lstop" first, with no answer read, and then the "gping".
    if (firmware->date <= KxFirmware::LAST_OLD_DATE) queue->addCommandNoAnswer("lstop " + address);
    queue->addCommand("gping " + address);
}

void RemoteDevice::pingAll() {
    BW_ASSERT_MAIN_THREAD();
    ping(groupAddress());
}

void RemoteDevice::pingMarkedSlave() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& s : slaves->getAllSlaves()) {
        // Only the first prop marked for service is pinged.
        if (s->serviceSelected) {
            ping(s->getUid());
            return;
        }
    }
}

void RemoteDevice::blackout() {
    BW_ASSERT_MAIN_THREAD();
    // Newer firmware mutes with one argument and reads the answer. The oldest is given the group
    // mask and is not read back.
    if (firmware->date > KxFirmware::LAST_OLD_DATE) {
        queue->addCommand("gmute 1");
    } else {
        queue->addCommandNoAnswer("gmute " + std::to_string(groupMask.load()) + ",1");
    }
}

void RemoteDevice::resetRemote() {
    BW_ASSERT_MAIN_THREAD();
    // The reset setting is queued before "moff", so the queue sends it first.
    queue->addCommand("mset ureset,1");
    queue->addCommand("moff");
}

void RemoteDevice::groupAdd(bool newPairing) {
    BW_ASSERT_MAIN_THREAD();
    // pairing is set before "gadd" is queued, so readAnswer already collects the props' "GRP"
    // lines from the gadd answer itself.
    pairing = true;
    if (newPairing) slaves->clear();
    std::string letter;
    // Example: from NEW_DATE on, a new broadcast pairing sends "gadd b1"; older firmware adding to
    // a group sends "gadd 0".
    if (firmware->date >= KxFirmware::NEW_DATE) letter = broadcastPairing ? "b" : "g";
    const std::string command = "gadd " + letter + (newPairing ? "1" : "0");
    KIT_LOG_INFO("group add: " << command);
    queue->addCommand(command);
    refresh();
}

void RemoteDevice::groupStop() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("gstop");
    queue->addCommand("gstop");
    refresh();
}

void RemoteDevice::groupRemove(const std::string& address) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("grem " << address);
    queue->addCommand("grem " + address);
    refresh();
}

void RemoteDevice::turnOffDevices() {
    BW_ASSERT_MAIN_THREAD();
    queue->addCommandWithDelay("goff " + groupAddress(), 5000);
    // The props are marked offline at once, without waiting for the command to be served.
    slaves->setAllOffline();
}

void RemoteDevice::eraseSlave(const std::shared_ptr<SlaveDevice>& slave) {
    BW_ASSERT_MAIN_THREAD();
    if (!slave || !slave->isOnline()) return;
    const KxMainVariables v = slave->getMainVariables();
    const char first = v.pid.empty() ? '\0' : v.pid[0];
    // The first letter of the prop's id chooses the erase command. Any other letter or an empty id
    // queues no erase, but the banks are still reloaded.
    if (first == 'V' || first == 'L' || first == 'P' || first == 'X') {
        queue->addCommandWithDelay("dcmd " + slave->getUid() + ",ff!", 100);
    } else if (first == 'F') {
        queue->addCommandWithDelay("dcmd " + slave->getUid() + ",fDe", 100);
    }
    slave->loadBanks();
    if (firmware->date > KxFirmware::LAST_OLD_DATE) slave->loadMemory();
}

void RemoteDevice::playShow() {
    BW_ASSERT_MAIN_THREAD();
    // The offset is signed, so a playhead before the show start gives a negative value. Example:
    // playhead 1500, show start 500, bank 2, brightness 80 and group mask 3 outside broadcast mode
    // give "splay 3,2,o1000,b80".
    const int64_t start = static_cast<int64_t>(globPlayhead.load()) - globShowStart.load();
    const int bank = globPlayBank.load();
    if (firmware->date <= KxFirmware::LAST_OLD_DATE) {
        KIT_LOG_INFO("! START SHOW KX1!");
        queue->addCommand("sstart " + std::to_string(groupMask.load()) + "," + std::to_string(bank) + ",0," +
                          std::to_string(start));
        return;
    }
    const std::string command = "splay " + groupAddress() + "," + std::to_string(bank) + ",o" +
                                std::to_string(start) + ",b" + std::to_string(globBrightness.load());
    KIT_LOG_INFO("! START SHOW KX2! " << command);
    queue->addUniqueCommand(command, 2);
}

void RemoteDevice::stopShow() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("! STOP SHOW !");
    if (firmware->date <= KxFirmware::LAST_OLD_DATE) {
        queue->addCommand("sstop " + std::to_string(groupMask.load()));
    } else {
        // Newer firmware sends "sstop" to "0" in broadcast mode. The oldest always sends the mask.
        queue->addUniqueCommand("sstop " + groupAddress(), 2);
    }
}

// ------------------------------------------------------------------------------- main thread

void RemoteDevice::update() {
    BW_ASSERT_MAIN_THREAD();
    const auto port = getPort();
    // A missing or busy port holds back the ping and renames, and pingRequested stays set until
    // the port is free.
    const bool portFree = port && !port->busy;
    if (pingRequested && portFree) {
        if (firmware->isBroadcast()) {
            // In broadcast mode the ping goes to the active prop only, and the request is cleared
            // even when there is none.
            if (const auto active = slaves->getActiveSlave()) ping(active->getUid());
        } else {
            ping(slaves->getSelectedMask());
        }
        pingRequested = false;
    }
    if (portFree) {
        // At most one rename is started per frame.
        for (const auto& s : slaves->getAllSlaves()) {
            if (s->renamePending) {
                s->rename();
                break;
            }
        }
    }
    const std::string text = getStatusText();
    if (text != statusText_) {
        statusText_ = text;
        statusChanged = true;
    }
    uploader->update();
}

std::string RemoteDevice::getStatusText() const {
    const Services s = services();
    // The first match decides, in this order: update progress, boot mode, silence, setup, then the
    // remote's state. Example: progress 0 gives "Uploading FW 0%". An unknown state is shown in
    // ASCII.
    if (s.updaterProgress) {
        if (const int progress = s.updaterProgress(); progress >= 0)
            return "Uploading FW " + std::to_string(progress) + "%";
    }
    if (s.updaterBootMode && s.updaterBootMode()) return "boot mode";
    if (notResponding) return "turned off";
    if (!initialized) return "initializing...";
    const std::string state = getState();
    if (state == "idle") return "ready";
    if (state == "pair") return "pairing";
    if (state == "show") return "playing show";
    if (state.empty()) return "error";
    return utils::toAscii(state);
}

void RemoteDevice::onDisconnected() {
    // An upload under way ends now, with its reason on the prop's row and the status line.
    uploader->abort("ERROR: The remote controller was disconnected", "disconnected");
    postStatusInFull(statustext::remoteDisconnected());
    // The updater's hook runs after the upload abort and the status message.
    if (auto disconnected = services().remoteDisconnected) disconnected();
}

bool RemoteDevice::isFirmwareOutdated() {
    const int date = firmware->date;
    const auto& config = getFirmwareConfig();
    // A date of 0, still unknown, never counts as outdated.
    return date > 0 && config && config->isRemoteFirmwareOutdated(static_cast<uint32_t>(date));
}

std::vector<std::shared_ptr<SlaveDevice>> RemoteDevice::getAllSlaves() const {
    return slaves->getAllSlaves();
}

std::vector<std::shared_ptr<SlaveDevice>> RemoteDevice::getSlaves() const {
    return slaves->getSlaves();
}

std::string RemoteDevice::getHardware() const {
    std::lock_guard lock(fieldsMutex_);
    return hardware_;
}

std::string RemoteDevice::getState() const {
    std::lock_guard lock(fieldsMutex_);
    return state_;
}

std::string RemoteDevice::getMasterAddress() const {
    std::lock_guard lock(fieldsMutex_);
    return masterAddress_;
}

std::vector<std::string> RemoteDevice::getPairingAddresses() const {
    // Each getter returns a copy taken under the lock, so callers never share the vector with the
    // I/O thread.
    std::lock_guard lock(fieldsMutex_);
    return pairingAddresses_;
}

}  // namespace bw
