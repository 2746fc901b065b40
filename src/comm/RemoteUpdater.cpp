#include "comm/RemoteUpdater.h"

#include <cstdio>
#include <thread>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/BootAnswer.h"
#include "comm/CommUtils.h"
#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdQueue.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "utils/IntelHex.h"

namespace bw {

namespace {

// A value text of the remote in hexadecimal, with or without "0x", and nothing else: a sign, blanks or
// trailing characters make it no number, which the step that asked for it counts as its failure.
bool parseHex(const std::string& text, uint32_t& value) {
    std::size_t used = 0;
    value = utils::safeStoul(text, 0, &used, 16);
    return used > 0 && used == text.size() && text.find_first_of("+- \t") == std::string::npos;
}

std::string lowerHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The text after ">" of the answer's "UFW" line, without line end; "" when there is none.
std::string valueText(const RemoteCmdList& answer) {
    std::string body = answer.getLine("UFW").body;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.pop_back();
    return body;
}

bool isBootAnswer(const std::string& line) {
    return line == "BO\r\n" || line == "E1\r\n" || line == "E2\r\n" || line == "E4\r\n";
}

const std::string PROP_DONE_TEXT = "You can now turn off the KX device.";

}  // namespace

RemoteUpdater::RemoteUpdater(Links links) : RemoteUpdater(std::move(links), Timing()) {}

RemoteUpdater::RemoteUpdater(Links links, Timing timing)
    : links_(std::move(links)), timing_(std::move(timing)) {}

RemoteUpdater::~RemoteUpdater() {
    closing_ = true;
    std::lock_guard lock(pauseMutex_);
    pauseWake_.notify_all();
}

void RemoteUpdater::setTiming(Timing timing) {
    std::lock_guard lock(mutex_);
    timing_ = std::move(timing);
}

RemoteUpdater::Timing RemoteUpdater::timing() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

void RemoteUpdater::close() {
    closing_ = true;
    cancelRemote_ = true;
    ++run_;  // answers still on their way belong to no run
    std::lock_guard lock(pauseMutex_);
    pauseWake_.notify_all();
}

std::string RemoteUpdater::getFoundUid() const {
    std::lock_guard lock(mutex_);
    return foundUid_;
}

std::optional<std::pair<FormatedText, bool>> RemoteUpdater::getResult() const {
    std::lock_guard lock(mutex_);
    return result_;
}

FormatedText RemoteUpdater::getUpdateFilePage() const {
    std::lock_guard lock(mutex_);
    FormatedText page;
    page.addUpdateFile(title_, fileName_);
    return page;
}

std::string RemoteUpdater::failureTitle(const std::string& finishText) {
    static const std::string FINISHED = " has been finished!";
    if (!finishText.ends_with(FINISHED)) return finishText;
    return finishText.substr(0, finishText.size() - FINISHED.size()) + " has failed!";
}

FormatedText RemoteUpdater::makeFailedPage(const std::string& title, const std::string& detail) {
    FormatedText page;
    page.addStatusFailed(title, detail);
    return page;
}

FormatedText RemoteUpdater::makeSuccessPage(const std::string& title, const std::string& detail) {
    FormatedText page;
    page.addStatusSuccess(title, detail);
    return page;
}

RemoteUpdater::PageCallback RemoteUpdater::takeReceiver(const FormatedText& page, bool failed) {
    std::lock_guard lock(mutex_);
    // One page per update: a disconnection seen by the scan thread and the failure the I/O thread
    // then meets are the same end.
    if (done_) return {};
    done_ = true;
    result_ = std::make_pair(page, failed);
    return pageCallback_;
}

void RemoteUpdater::report(const FormatedText& page, bool failed) {
    if (const PageCallback receiver = takeReceiver(page, failed)) receiver(page, failed);
}

void RemoteUpdater::failRemote(const FormatedText& page, int repeats) {
    // The run is over before its failure is told: whoever acts on the page at once (a Retry that
    // starts the next run) finds the updater idle instead of being refused as "already running".
    const PageCallback receiver = takeReceiver(page, true);
    kit::plantedPause();
    finishRemote(repeats);
    kit::plantedPause();
    if (receiver) receiver(page, true);
}

bool RemoteUpdater::pause(std::chrono::milliseconds duration, int run) {
    std::unique_lock lock(pauseMutex_);
    pauseWake_.wait_for(lock, duration, [&] { return closing_.load() || run_.load() != run; });
    return !closing_ && run_.load() == run;
}

void RemoteUpdater::touch() {
    lastActivity_ = timing().now().time_since_epoch().count();
}

// ----------------------------------------------------------------------------- the remote controller

void RemoteUpdater::testBootResponse(const std::string& command, const std::string& line) {
    if (command != "minfo") return;
    if (isBootAnswer(line)) {
        KIT_LOG_INFO("!!!KX remote is in boot mode, prepared for FW update");
        bootMode = true;
    } else {
        bootMode = false;
    }
}

void RemoteUpdater::updateRemoteFw(const std::string& image, const std::string& fileName,
                                   PageCallback callback) {
    BW_ASSERT_MAIN_THREAD();
    auto refuse = [&](const std::string& text) {
        KIT_LOG_ERROR("Remote firmware " << fileName << " refused: " << text);
        if (callback) callback(makeFailedPage(text, ""), true);
    };
    if (phase_ != Phase::Idle) return refuse("Error, an update is already running");
    const std::vector<std::string> lines = utils::split(image, "\r\n");
    if (lines.empty()) return refuse("Error, firmware file is empty");
    if (image.size() > MAX_REMOTE_IMAGE) return refuse("Error, firmware file is too large");
    // A damaged image would leave the remote half written in its boot loader: every record, its check
    // byte and the end record are checked before the remote's queue is touched.
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    if (const utils::IntelHexCheck check = utils::checkIntelHex(joined); !check.valid) {
        KIT_LOG_ERROR("Remote firmware " << fileName << ": " << check.error);
        return refuse("Error, firmware file is damaged");
    }
    {
        std::lock_guard lock(mutex_);
        fileName_ = fileName;
        title_ = "Updating KX remote...";
        finishText_ = "The update of the KX remote has been finished!";
        pageCallback_ = std::move(callback);
        result_.reset();
        done_ = false;
        remoteLines_ = lines;
        if (links_.package) guard_ = std::make_unique<FirmwareConfig::UpdateGuard>(*links_.package);
    }
    cancelRemote_ = false;
    ++run_;
    links_.queue->blocked = true;
    links_.queue->clear();
    step = 0;
    phase_ = Phase::Remote;
}

void RemoteUpdater::updateFwLoop() {
    const auto& port = links_.port;
    if (bootMode && phase_ == Phase::Idle && links_.queue->isEmpty() && port) port->clearBuffer();

    if (phase_ == Phase::Prop && !waitingForUser_) {
        const Timing t = timing();
        const auto quiet = t.now().time_since_epoch() - Clock::duration(lastActivity_.load());
        if (quiet > t.watchdog) {
            KIT_LOG_ERROR("Update slave FW: nothing happened for " << t.watchdog.count() << " ms");
            std::string finish;
            {
                std::lock_guard lock(mutex_);
                finish = finishText_;
            }
            failProp(makeFailedPage(failureTitle(finish),
                                    "Error, the update stopped: no answer from the KX remote"),
                     run_.load());
        }
        return;
    }
    if (phase_ != Phase::Remote) return;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(remoteLines_);
    }
    if (!lines.empty()) sendRemoteImage(std::move(lines));
}

RemoteUpdater::AckResult RemoteUpdater::awaitAcknowledgement(const std::function<std::string()>& readWaiting,
                                                             const std::function<Clock::time_point()>& now,
                                                             Clock::time_point written,
                                                             std::chrono::milliseconds limit,
                                                             std::string& pending,
                                                             const std::function<bool()>& stop) {
    AckResult result;
    BootAnswer answer(BootAnswer::ErrorLines::CHATTER);
    const auto verdict = [&](BootAnswer::Verdict v) {
        result.acknowledged = v == BootAnswer::Verdict::ACKNOWLEDGED;
        result.unasked = v == BootAnswer::Verdict::UNASKED;
        result.otherLines = answer.chatterLines();
        result.sawErrorLine = answer.sawErrorLine();
        return result;
    };
    // Bytes left from the last record came after its answer: nobody asked for them.
    if (answer.feed(pending) != BootAnswer::Verdict::PENDING || !pending.empty()) {
        pending.clear();
        return verdict(BootAnswer::Verdict::UNASKED);
    }
    for (;;) {
        const BootAnswer::Verdict v = answer.feed(readWaiting());
        // The acknowledgement first: one read in this pass counts, however late the pass ends.
        if (v != BootAnswer::Verdict::PENDING) return verdict(v);
        if (now() - written > limit || (stop && stop())) return verdict(v);
        std::this_thread::yield();
    }
}

bool RemoteUpdater::logDrained(AbstractSerial* port) {
    if (!port) return false;
    AbstractSerial::ReadBudget budget(DRAIN_TIME, AbstractSerial::LONG_ANSWER);
    if (const std::string bytes = port->readWaiting(budget); !bytes.empty())
        KIT_LOG_INFO(utils::escapeLineEnds(bytes.substr(0, DRAIN_LOGGED)));
    return budget.cut;
}

void RemoteUpdater::sendRemoteImage(std::vector<std::string> lines) {
    const auto& port = links_.port;
    const Timing t = timing();
    KIT_LOG_INFO("Clear buffer");
    const bool streaming = logDrained(port.get());
    KIT_LOG_INFO("Lines size: " << lines.size());
    // A boot loader that answers what nobody asked for, or a port that went, is told as such: an "OK"
    // among a stream proves nothing, and an unplugged remote is no unreadable one.
    const auto failReading = [&](const AckResult& ack) {
        if (!port || !port->isOpen()) return makeFailedPage("Error, remote is disconnected", "");
        if (ack.unasked) return makeFailedPage("Error, the KX remote sends answers nobody asked for", "");
        if (ack.sawErrorLine) return makeFailedPage("Error, the KX remote refused the firmware", "");
        return makeFailedPage("Error, cannot read data", "");
    };
    if (streaming) {
        KIT_LOG_INFO("The boot loader keeps sending; upload failed");
        failRemote(failReading(AckResult{false, 0, true, false}), 0);
        return;
    }

    // One call reads what waits now; the acknowledgement wait calls it until its own limit, so each
    // call is held to that limit and to a boot loader's short answer.
    const auto readWaiting = [&port, &t] {
        if (!port) return std::string();
        AbstractSerial::ReadBudget budget(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.recordAck) + std::chrono::milliseconds(1),
            AbstractSerial::SHORT_ANSWER);
        return port->readWaiting(budget);
    };
    const float share = 100.0f / static_cast<float>(lines.size());
    int repeats = 0;
    std::string pending;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (cancelRemote_ || closing_) {
            KIT_LOG_INFO("Remote FW update cancelled at line " << i);
            finishRemote(repeats);
            return;
        }
        // One answer line per record: whatever waits before the next record came unasked.
        if (port && port->available() > 0) {
            KIT_LOG_INFO("Bytes waiting before record " << i << ", upload failed");
            failRemote(failReading(AckResult{false, 0, true, false}), repeats);
            return;
        }
        const std::string record = lines[i] + "\r";
        if (!port || port->write(record) != record.size()) {
            KIT_LOG_INFO("Error write data");
            failRemote(port && port->isOpen() ? makeFailedPage("Error, cannot write data", "")
                                              : makeFailedPage("Error, remote is disconnected", ""),
                       repeats);
            return;
        }
        port->pauseForAnswer(record, std::chrono::milliseconds(0));
        // A cancel or a port that failed ends the wait at once.
        const AckResult ack = awaitAcknowledgement(readWaiting, t.now, t.now(), t.recordAck, pending, [&] {
            return cancelRemote_ || closing_ || !port->isOpen();
        });
        repeats += ack.otherLines;
        if (!ack.acknowledged && (cancelRemote_ || closing_)) {
            KIT_LOG_INFO("Remote FW update cancelled at line " << i);
            finishRemote(repeats);
            return;
        }
        if (!ack.acknowledged) {
            KIT_LOG_INFO("End of limit for read OK, micross, upload failed");
            failRemote(failReading(ack), repeats);
            return;
        }
        step = static_cast<int>(static_cast<float>(i) * share);
    }
    if (port && port->available() > 0) {
        KIT_LOG_INFO("Bytes waiting after the last record, upload failed");
        failRemote(failReading(AckResult{false, 0, true, false}), repeats);
        return;
    }
    step = 100;
    std::this_thread::sleep_for(t.restartPause);
    if (port) port->write("=r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bootMode = false;
    logDrained(port.get());
    std::string finish;
    {
        std::lock_guard lock(mutex_);
        finish = finishText_;
    }
    // The success page is told at 100 %; nothing is refused after a success, so the run ends after it.
    report(makeSuccessPage(finish, "You can now unplug the KX remote."), false);
    kit::plantedPause();
    finishRemote(repeats);
}

void RemoteUpdater::finishRemote(int repeats) {
    KIT_LOG_INFO("Upload FW done, lines repeated: " << repeats);
    {
        std::lock_guard lock(mutex_);
        remoteLines_.clear();
        guard_.reset();
    }
    cancelRemote_ = false;
    phase_ = Phase::Idle;
    links_.queue->blocked = false;
    kit::plantedPause();
    step = -1;  // last: whoever sees the updater idle finds the queue free
}

void RemoteUpdater::remoteDisconnected() {
    const Phase phase = phase_;
    const int progress = step;
    // A remote update that has not yet had a record acknowledged ends through its own write or read
    // failure; a paired-prop update learns nothing more from a remote that is gone.
    if ((phase == Phase::Remote && progress >= 1 && progress <= 99) || phase == Phase::Prop ||
        phase == Phase::PropBootloaderDone) {
        report(makeFailedPage("Error, remote is disconnected", ""), true);
    }
}

void RemoteUpdater::cancel() {
    BW_ASSERT_MAIN_THREAD();
    const Phase phase = phase_;
    if (phase == Phase::Remote) {
        std::vector<std::string> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(remoteLines_);
        }
        // An image the I/O thread has not taken yet is simply dropped; one being sent stops before its
        // next record.
        if (!dropped.empty()) {
            finishRemote(0);
        } else {
            cancelRemote_ = true;
        }
        KIT_LOG_INFO("Remote FW update cancelled");
    } else if (phase == Phase::Prop || phase == Phase::PropBootloaderDone) {
        endOfUpdateSlaveFw();
    }
}

// -------------------------------------------------------------------------------------- paired prop

void RemoteUpdater::prepareUpdateSlaveFw(PageCallback callback, int kind, bool keepUid) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Prepare Update Slave FW");
    if (phase_ != Phase::Idle) {
        // The running update keeps its own page callback.
        if (callback) callback(makeFailedPage("Error, an update is already running", ""), true);
        return;
    }
    const std::string uid = links_.remoteUid ? links_.remoteUid() : std::string();
    {
        std::lock_guard lock(mutex_);
        pageCallback_ = std::move(callback);
        result_.reset();
        done_ = false;
    }
    if (uid.empty()) {
        report(makeFailedPage("Error, remote uid is empty", ""), true);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        startRound("Updating...", "The update of the firmware has been finished!");
        if (!keepUid) foundUid_.clear();
        updateStarted_ = false;
        kind_ = kind;
        if (links_.package && !guard_)
            guard_ = std::make_unique<FirmwareConfig::UpdateGuard>(*links_.package);
    }
    ++run_;
    waitingForUser_ = false;
    phase_ = Phase::Prop;
    links_.queue->blocked = true;
    sendCommand("ufwon " + uid);
    step = 0;
}

void RemoteUpdater::startSlaveUpdate(BootloaderCallback callback) {
    BW_ASSERT_MAIN_THREAD();
    if (phase_ != Phase::Prop) {
        KIT_LOG_WARNING("Start of a slave FW update without update mode ignored");
        return;
    }
    uidLost = false;
    bool search = false;
    {
        std::lock_guard lock(mutex_);
        updateStarted_ = true;
        bootloaderCallback_ = std::move(callback);
        search = !searching_;
        searching_ = true;
    }
    waitingForUser_ = false;
    // A search under way connects the prop itself once it finds it; a second one would connect twice.
    if (search) sendCommand("ufwcmd 0,0");
}

void RemoteUpdater::setSlaveFirmware(const std::string& image, const std::string& fileName) {
    BW_ASSERT_MAIN_THREAD();
    if (phase_ != Phase::Prop) {
        KIT_LOG_WARNING("Slave FW " << fileName << " without update mode ignored");
        return;
    }
    uidLost = false;
    // A file that cannot be firmware ends the update mode at once, before the prop is touched.
    if (image.empty() || image.size() > MAX_PROP_IMAGE) {
        KIT_LOG_ERROR("Slave FW " << fileName << " refused: " << image.size() << " bytes");
        report(makeFailedPage(
                   image.empty() ? "Error, firmware file is empty" : "Error, firmware file is too large", ""),
               true);
        endOfUpdateSlaveFw();
        return;
    }
    loadSlaveFirmware(image);
    bool search = false;
    {
        std::lock_guard lock(mutex_);
        fileName_ = fileName;
        search = !searching_;
        searching_ = true;
    }
    waitingForUser_ = false;
    if (search) sendCommand("ufwcmd 0,0");
}

void RemoteUpdater::startRound(const std::string& title, const std::string& finish) {
    title_ = title;
    finishText_ = finish;
    fileName_.clear();
    sentBlocks_ = 0;
    blocks_.clear();
    cpuId_ = 0;
    bootloaderVersion_ = 0;
    bootloaderUpload_ = false;
}

void RemoteUpdater::uploadBootloader() {
    BW_ASSERT_MAIN_THREAD();
    if (phase_ != Phase::PropBootloaderDone) {
        KIT_LOG_WARNING("Boot loader round without an installed boot loader updater ignored");
        return;
    }
    std::string uid;
    {
        std::lock_guard lock(mutex_);
        startRound("Uploading...", "The upload of the bootloader has been finished!");
        uid = foundUid_;
    }
    waitingForUser_ = false;
    phase_ = Phase::Prop;
    sendCommand("ufwcmd 1," + uid);
    step = 0;
}

bool RemoteUpdater::loadSlaveFirmware(const std::string& image) {
    std::vector<std::string> blocks = makeBlocks(image);
    KIT_LOG_INFO("Base 64 container size: " << blocks.size());
    std::lock_guard lock(mutex_);
    blocks_ = std::move(blocks);
    return !blocks_.empty();
}

std::vector<std::string> RemoteUpdater::makeBlocks(const std::string& image) {
    std::vector<std::string> blocks;
    for (const std::string& piece : utils::splitBySize(image, BLOCK_SIZE))
        blocks.push_back(utils::base64Encode(piece));
    return blocks;
}

void RemoteUpdater::sendCommand(const std::string& text, int run) {
    std::lock_guard lock(mutex_);
    if (run < 0) run = run_;
    // A handler of a run that has ended meanwhile sends nothing more.
    if (run != run_) return;
    RemoteCmd command(text);
    // The answer is handed over with the command as it was sent: a remote may echo a long command
    // shortened, and a re-send must repeat the whole block.
    command.setAnswerCallbackAlways([this, run, text](RemoteCmdList answer) {
        if (run != run_.load()) {
            KIT_LOG_INFO("Answer after the end of its update ignored: " << text.substr(0, 20));
            return;
        }
        answer.command = text;
        handlerRun_ = run;
        updateSlaveFw(answer);
    });
    command.answerIncomplete = true;
    lastActivity_ = timing_.now().time_since_epoch().count();
    links_.queue->enqueue(command);
}

void RemoteUpdater::endOfUpdateSlaveFw() {
    endRun(run_.load());
}

bool RemoteUpdater::endRun(int run) {
    std::string uid;
    {
        std::lock_guard lock(mutex_);
        if (run != run_ || (phase_ != Phase::Prop && phase_ != Phase::PropBootloaderDone)) return false;
        // Ends the run: answers still on their way, the search among them, are ignored from now on.
        ++run_;
        phase_ = Phase::Idle;
        searching_ = false;
        uid = foundUid_;
        guard_.reset();
    }
    KIT_LOG_INFO("End of update slave FW");
    {
        std::lock_guard lock(pauseMutex_);
        pauseWake_.notify_all();
    }
    waitingForUser_ = false;
    links_.queue->blocked = false;
    links_.queue->addCommand("ufwoff");
    if (links_.refreshSlaveFirmware) links_.refreshSlaveFirmware(uid);
    kit::plantedPause();
    step = -1;
    return true;
}

void RemoteUpdater::failProp(const FormatedText& page, int run) {
    if (endRun(run)) {
        kit::plantedPause();
        report(page, true);
    }
}

void RemoteUpdater::retryOrFail(const RemoteCmdList& answer, const FormatedText& failedPage) {
    bool give = false;
    {
        std::lock_guard lock(mutex_);
        if (retryCount_ >= MAX_RETRIES) {
            give = true;
        } else {
            ++retryCount_;
        }
    }
    if (give) {
        KIT_LOG_INFO("Giving up after " << MAX_RETRIES << " re-sends: " << answer.command.substr(0, 20));
        failProp(failedPage, handlerRun_);
    } else {
        sendCommand(answer.command, handlerRun_);
    }
}

std::string RemoteUpdater::uidText() const {
    std::lock_guard lock(mutex_);
    return foundUid_;
}

void RemoteUpdater::sendBlock(uint32_t index, uint32_t address) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        if (index >= blocks_.size()) return;
        line = "ufwcmd 8," + foundUid_ + ",0x" + lowerHex(address) + "," + blocks_[index];
    }
    KIT_LOG_INFO("Send first line: " << line);
    sendCommand(line, handlerRun_);
}

// What each step reads from the answer it handles.
struct RemoteUpdater::PropAnswer {
    const RemoteCmdList& answer;
    std::string value{};   // the answer's value text
    std::string detail{};  // the value as the failed pages show it
    std::string uid{};     // the found prop
    std::string finish{};  // the title of the round's success page
    uint32_t number = 0;
    bool isNumber = false;  // the value is a hexadecimal number, held in `number`

    FormatedText failed(const std::string& text) const { return makeFailedPage(failureTitle(finish), text); }
};

void RemoteUpdater::updateSlaveFw(const RemoteCmdList& answer) {
    touch();
    PropAnswer reply{answer};
    reply.value = valueText(answer);
    // The value goes onto the page as the prop sent it, control bytes made visible.
    reply.detail = "\nUpload exited with code: " + utils::escapeControlBytes(reply.value);
    reply.uid = uidText();
    {
        std::lock_guard lock(mutex_);
        reply.finish = finishText_;
    }
    reply.isNumber = parseHex(reply.value, reply.number);

    if (answer.noAnswer) {
        if (links_.remoteNotResponding) links_.remoteNotResponding();
        KIT_LOG_INFO("!!!Not responding!!!");
        // The user is told, and the update mode is left should the remote come back.
        failProp(reply.failed("Error, the KX remote is not responding"), handlerRun_);
        return;
    }
    // The next step follows from the command that was answered: the first of these it contains.
    using Step = void (RemoteUpdater::*)(const PropAnswer&);
    static constexpr std::pair<const char*, Step> STEPS[] = {
        {"ufwon", &RemoteUpdater::onUpdateModeOn},           {"ufwcmd 0,0", &RemoteUpdater::onSearch},
        {"ufwcmd 1,", &RemoteUpdater::onConnected},          {"ufwcmd 9,", &RemoteUpdater::onCpuId},
        {"ufwcmd 10,", &RemoteUpdater::onBootloaderVersion}, {"ufwcmd 4,", &RemoteUpdater::onAppAddress},
        {"ufwcmd 3,", &RemoteUpdater::onBootloaderReset},    {"ufwcmd 8,", &RemoteUpdater::onBlockWritten},
        {"ufwcmd 5,", &RemoteUpdater::onTestStarted},        {"ufwcmd 6,", &RemoteUpdater::onTestResult},
    };
    for (const auto& [command, handle] : STEPS) {
        if (answer.commandContains(command)) {
            (this->*handle)(reply);
            return;
        }
    }
}

void RemoteUpdater::onUpdateModeOn(const PropAnswer& reply) {
    if (reply.answer.ok) {
        KIT_LOG_INFO("Update FW slave turned on, now find device...");
        {
            std::lock_guard lock(mutex_);
            searching_ = true;
        }
        sendCommand("ufwcmd 0,0", handlerRun_);
    } else {
        KIT_LOG_INFO("Error turn on update mode");
        failProp(reply.failed("Error turn on update mode"), handlerRun_);
    }
}

void RemoteUpdater::onConnected(const PropAnswer& reply) {
    if (reply.answer.ok) {
        {
            std::lock_guard lock(mutex_);
            retryCount_ = 0;
        }
        KIT_LOG_INFO("Device connected: " << reply.uid);
        sendCommand("ufwcmd 9," + reply.uid, handlerRun_);
    } else {
        retryOrFail(reply.answer, reply.failed("Can't connect to: " + reply.uid + " unit " + reply.detail));
    }
}

void RemoteUpdater::onCpuId(const PropAnswer& reply) {
    if (!reply.answer.ok || !reply.isNumber || reply.number == 0) {
        retryOrFail(reply.answer, reply.failed("reading CPUID failed" + reply.detail));
        return;
    }
    int kind = 0;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        cpuId_ = reply.number;
        kind = kind_;
        started = updateStarted_;
    }
    if (FirmwareConfig::isCpuIdAccepted(reply.number, kind)) {
        {
            std::lock_guard lock(mutex_);
            retryCount_ = 0;
        }
        KIT_LOG_INFO("CPUID id is ok");
        sendCommand((started ? "ufwcmd 10," : "ufwcmd 4,") + reply.uid, handlerRun_);
    } else {
        // Another kind of prop answered: its firmware must not be replaced by this image.
        KIT_LOG_INFO("Wrong selected device, CPUID " << lowerHex(reply.number) << " for kind " << kind);
        failProp(reply.failed("Wrong selected device" + reply.detail), handlerRun_);
    }
}

void RemoteUpdater::onBootloaderVersion(const PropAnswer& reply) {
    if (reply.answer.ok && reply.isNumber && (reply.number & 0xFFFF) != 0) {
        chooseImage(reply.number & 0xFFFF);
    } else {
        retryOrFail(reply.answer, reply.failed("reading bootloader version failed" + reply.detail));
    }
}

void RemoteUpdater::onAppAddress(const PropAnswer& reply) {
    const uint32_t number = reply.number;
    std::size_t blocks = 0;
    {
        std::lock_guard lock(mutex_);
        blocks = blocks_.size();
    }
    // Every block's address is the start address plus its offset: an image that would run past the end
    // of the 32-bit address space would wrap onto the prop's first addresses.
    if (reply.answer.ok && reply.isNumber &&
        number + uint64_t{blocks} * BLOCK_SIZE > uint64_t{0xffffffffu} + 1) {
        KIT_LOG_ERROR("App address 0x" << lowerHex(number) << " leaves no room for " << blocks << " blocks");
        failProp(reply.failed("Error, the prop reported an application address (0x" + lowerHex(number) +
                              ") with no room for the firmware"),
                 handlerRun_);
        return;
    }
    if (reply.answer.ok && reply.isNumber) {
        {
            std::lock_guard lock(mutex_);
            appAddress_ = number;
            retryCount_ = 0;
        }
        KIT_LOG_INFO("App address is ok: 0x" << lowerHex(number));
        sendCommand("ufwcmd 3," + reply.uid, handlerRun_);
    } else {
        retryOrFail(reply.answer, reply.failed("Cant read app address" + reply.detail));
    }
}

void RemoteUpdater::onBootloaderReset(const PropAnswer& reply) {
    if (!reply.answer.ok) {
        retryOrFail(reply.answer, reply.failed("Reseting bootloader failed" + reply.detail));
        return;
    }
    uint32_t first = 0, address = 0;
    bool empty = false;
    {
        std::lock_guard lock(mutex_);
        retryCount_ = 0;
        first = sentBlocks_;
        address = appAddress_ + first * static_cast<uint32_t>(BLOCK_SIZE);
        empty = blocks_.empty();
    }
    if (empty) {
        failProp(reply.failed("Error, firmware file is empty"), handlerRun_);
        return;
    }
    KIT_LOG_INFO("Reset device bootloader ok, sleep 100ms before uploading");
    if (!pause(timing().flashPause, handlerRun_)) return;
    sendBlock(first, address);
}

void RemoteUpdater::onBlockWritten(const PropAnswer& reply) {
    // Only an acknowledged block is written; a refused or unfinished answer sends it again.
    if (!reply.answer.ok) {
        KIT_LOG_INFO("Error firmware write line");
        retryOrFail(reply.answer, reply.failed("Error firmware write line" + reply.detail));
        return;
    }
    uint32_t sent = 0, address = 0;
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        retryCount_ = 0;
        sent = ++sentBlocks_;
        address = appAddress_ + sent * static_cast<uint32_t>(BLOCK_SIZE);
        count = blocks_.size();
    }
    if (sent < count) {
        if (!pause(timing().blockPause, handlerRun_)) return;
        sendBlock(sent, address);
        step = static_cast<int>(100.0f / static_cast<float>(count) * static_cast<float>(sent));
    } else {
        KIT_LOG_INFO("Done uploading data, try test FW");
        if (!pause(timing().flashPause, handlerRun_)) return;
        sendCommand("ufwcmd 5," + reply.uid, handlerRun_);
        step = 100;
    }
}

void RemoteUpdater::onTestStarted(const PropAnswer& reply) {
    if (reply.answer.ok) {
        KIT_LOG_INFO("Test fw");
        if (!pause(timing().flashPause, handlerRun_)) return;
        sendCommand("ufwcmd 6," + reply.uid, handlerRun_);
    } else {
        retryOrFail(reply.answer, reply.failed("Error test FW" + reply.detail));
    }
}

void RemoteUpdater::onTestResult(const PropAnswer& reply) {
    if (!reply.answer.ok) {
        retryOrFail(reply.answer, reply.failed("Error bad result of test FW"));
        return;
    }
    KIT_LOG_INFO("Test  fw is ok");
    const bool passed = isTestPassed(reply.value);
    bool bootloader = false;
    BootloaderCallback callback;
    {
        std::lock_guard lock(mutex_);
        bootloader = bootloaderUpload_;
        callback = bootloaderCallback_;
    }
    if (bootloader && passed) {
        // The update mode stays on and the queue blocked while the user restarts the prop.
        {
            std::lock_guard lock(mutex_);
            if (handlerRun_ != run_) return;
            phase_ = Phase::PropBootloaderDone;
        }
        if (callback) callback();
        return;
    }
    if (endRun(handlerRun_)) {
        kit::plantedPause();
        report(passed ? makeSuccessPage(reply.finish, PROP_DONE_TEXT) : reply.failed(reply.detail), !passed);
    }
}

void RemoteUpdater::onSearch(const PropAnswer& reply) {
    const RemoteCmdList& answer = reply.answer;
    const std::string& value = reply.value;
    uint32_t uid = 0;
    bool lost = false;
    if (answer.ok) {
        const bool valid = parseHex(value, uid) && uid >= 1 && uid < 0xFFFFFF00u;
        if (valid) {
            bool proceed = false;
            {
                std::lock_guard lock(mutex_);
                foundUid_ = value;
                retryCount_ = 0;
                proceed = (!blocks_.empty() || updateStarted_) && !uidLost;
                searching_ = false;  // found: the search ends here either way
            }
            KIT_LOG_INFO("Device found: " << value);
            if (proceed) {
                sendCommand("ufwcmd 1," + value, handlerRun_);
            } else {
                // The prop stays found; the user's start or a chosen image continues from here.
                KIT_LOG_INFO("Waiting for FW ");
                waitingForUser_ = true;
            }
            return;
        }
        KIT_LOG_INFO("Wrong uid: " << utils::escapeControlBytes(value));
        lost = true;  // the prop answered, with an identifier no prop has
    } else {
        KIT_LOG_INFO("Device not found");
    }
    {
        std::lock_guard lock(mutex_);
        if (!foundUid_.empty()) lost = true;
        foundUid_.clear();
    }
    if (lost) uidLost = true;
    if (!pause(timing().searchPause, handlerRun_)) return;
    KIT_LOG_INFO("Check uid: ");
    sendCommand(answer.command, handlerRun_);
}

void RemoteUpdater::chooseImage(uint32_t version) {
    int kind = 0;
    uint32_t cpuId = 0;
    {
        std::lock_guard lock(mutex_);
        bootloaderVersion_ = version;
        retryCount_ = 0;
        kind = kind_;
        cpuId = cpuId_;
    }
    const auto& package = links_.package;
    std::string title = "Updating application...";
    std::string finish = "The update of the application has been finished!";
    std::string name, image;
    bool bootloader = true;
    if (FirmwareConfig::usesOldBootloader(cpuId, kind)) {
        if (package) name = package->getBouperOldFileName(kind), image = package->getBouperOldFileData(kind);
    } else if (package && package->isOlderThanPackage(version, kind)) {
        name = package->getBouperNewFileName(kind);
        image = package->getBouperNewFileData(kind);
    } else {
        bootloader = false;
        if (package) name = package->getAppFileName(kind), image = package->getAppFileData(kind);
    }
    if (bootloader) {
        title = "Uploading bootloader...";
        finish = "The upload of the bootloader has been finished!";
    }
    {
        std::lock_guard lock(mutex_);
        bootloaderUpload_ = bootloader;
        title_ = title;
        finishText_ = finish;
        fileName_ = name;
    }
    // A package without the image is a failed update, not a finished one.
    if (image.empty() || image.size() > MAX_PROP_IMAGE) {
        KIT_LOG_ERROR("Slave FW for kind " << kind << " not loaded: " << name << ", " << image.size()
                                           << " bytes");
        failProp(makeFailedPage(failureTitle(finish), "ERROR Can't load firmware"), handlerRun_);
        return;
    }
    loadSlaveFirmware(image);
    sendCommand("ufwcmd 4," + uidText(), handlerRun_);
}

}  // namespace bw
