/*
 * Runs a prop's configuration as a state machine guarded by one lock, driven through the remote's
 * command queue. The requests (openConfig, readParam, load, apply) queue "dcmd <uid>,<command>"
 * lines, and weak callbacks route the answers to onAnswer, which picks the next step from the
 * command that was answered. A load opens the configuration and reads "cp" until two rounds agree,
 * then stores the pairs. An apply sends each write, then "csf" and "cu", and reloads to verify,
 * applying again while the read-back differs. Completions are gathered under machineMutex_ and
 * called only after it is released.
 */
#include "comm/RemoteFactorySettings.h"

#include <utility>
#include <vector>

#include "comm/CommUtils.h"
#include "comm/RemoteCmdQueue.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"

namespace bw {

namespace {

// The parameter counts a prop reports: the short set of the older props and the full set.
constexpr std::size_t SHORT_PARAM_SET = 55;
constexpr std::size_t FULL_PARAM_SET = 161;

// The "DCR>" bodies of an answer, in order, without a line end left on them.
std::vector<std::string> dcrBodies(const RemoteCmdList& answer) {
    std::vector<std::string> bodies;
    for (const RemoteCmdLine& line : answer.lines) {
        if (line.prefix != "DCR") continue;
        std::string body = line.body;
        while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.pop_back();
        bodies.push_back(body);
    }
    return bodies;
}

}  // namespace

// Only a weak reference to the queue is kept, so every request locks it first and does nothing
// once the queue is gone.
RemoteFactorySettings::RemoteFactorySettings(std::shared_ptr<RemoteCmdQueue> queue, UidGetter uid)
    : queue_(queue), uid_(std::move(uid)) {}

RemoteCmd::AnswerCallback RemoteFactorySettings::bind(
    void (RemoteFactorySettings::*handler)(const RemoteCmdList&)) {
    // weak_from_this needs the object to be owned by a shared_ptr; an answer arriving after
    // destruction is dropped.
    return [weak = weak_from_this(), handler](RemoteCmdList answer) {
        if (const auto self = weak.lock()) ((*self).*handler)(answer);
    };
}

std::string RemoteFactorySettings::makeCommand(const std::string& command) const {
    // The uid is fetched on every call, e.g. uid "1a2b" and "cp" give "dcmd 1a2b,cp"; an unset
    // getter throws std::bad_function_call.
    return "dcmd " + uid_() + "," + command;
}

bool RemoteFactorySettings::canEditLayout() const {
    const std::string pid = productId();
    // shortLayout_ is atomic, so this is read without machineMutex_; an empty product id gives
    // false.
    return !shortLayout_ && !pid.empty() && pid[0] == 'F';
}

bool RemoteFactorySettings::isBusy() const {
    std::lock_guard lock(machineMutex_);
    return busy_;
}

bool RemoteFactorySettings::checkParamCount(std::size_t count) {
    const std::string pid = productId();
    // "F000" alone may switch layouts: 55 marks the short set and is accepted; 161 clears the mark
    // and then passes the final check. Any other count is refused and leaves the mark as it was.
    if (pid == "F000") {
        if (count == SHORT_PARAM_SET) {
            shortLayout_ = true;
            return true;
        }
        if (count == FULL_PARAM_SET) shortLayout_ = false;
    }
    const char first = pid.empty() ? '\0' : pid[0];
    // For example "L070" accepts 55 or 161 without touching shortLayout_, while "F020" with 55
    // returns false and the load retries.
    if (first == 'V' || first == 'L' || first == 'P' || first == 'X')
        return count == SHORT_PARAM_SET || count == FULL_PARAM_SET;
    return count == FULL_PARAM_SET;
}

// ---- requests ------------------------------------------------------------------------------------------

void RemoteFactorySettings::openConfig() {
    const auto queue = queue_.lock();
    if (!queue) return;
    // Marked closed before sending, so readParam refuses until the "clf"/"cld" answer reopens it
    // in onAnswer.
    setConfigOpen(false);
    queue->addUniqueCommand(makeCommand("fc0"), 1);
    queue->addCommandWithCallbackAlways(makeCommand("clf"), bind(&RemoteFactorySettings::onAnswer), 1);
}

void RemoteFactorySettings::readParam(const std::string& key) {
    const auto queue = queue_.lock();
    if (!queue || !isConfigOpen()) return;
    queue->addCommandWithCallbackAlways(
        makeCommand("cr " + sanitizeParamText(key)),
        [weak = weak_from_this()](RemoteCmdList answer) {
            const auto self = weak.lock();
            if (!self || !answer.ok) return;
            const auto bodies = dcrBodies(answer);
            const std::string value = bodies.empty() ? std::string() : bodies.front();
            const auto pieces = utils::split(answer.command, ",\r\n");
            // The key is taken back from the echoed command: "dcmd 1a2b,cr vmin" splits into "dcmd
            // 1a2b" and "cr vmin", and substr(3) leaves "vmin". The value is the first "DCR" body,
            // or "" when there is none.
            if (pieces.size() == 2 && pieces[1].size() > 3) self->insertParam(pieces[1].substr(3), value);
        },
        1);
}

void RemoteFactorySettings::load(Completion done) {
    // `done` is captured by reference; this is valid because start runs the lambda before
    // returning. When the start is refused, `done` is destroyed uncalled.
    start("load", [&] { startLoad(std::move(done)); });
}

void RemoteFactorySettings::apply(Completion done) {
    // The completion returned by startApply is discarded. With nothing changed, a fresh apply
    // therefore drops `done` without calling it.
    start("apply", [&] { startApply(std::move(done)); });
}

void RemoteFactorySettings::start(const char* what, const std::function<void()>& begin) {
    // The check of busy_ and the setting of it inside `begin` happen under the same lock, so two
    // concurrent starts cannot both run.
    std::lock_guard lock(machineMutex_);
    if (busy_) {
        KIT_LOG_WARNING("Configuration " << what << " refused: a load or apply is still running");
        return;
    }
    begin();
}

// ---- the state machine (machineMutex_ held) ------------------------------------------------------------

void RemoteFactorySettings::queueStep(const std::string& command) {
    const auto queue = queue_.lock();
    if (!queue) return;
    // Every step's answer returns to onAnswer, which decides what follows.
    queue->addCommandWithCallbackAlways(makeCommand(command), bind(&RemoteFactorySettings::onAnswer));
}

void RemoteFactorySettings::startLoad(Completion done) {
    getMessages()->addMessage("Loading configuration from device...");
    completion_ = std::move(done);
    busy_ = true;
    loading_ = true;
    // Clearing the rounds makes the load compare two fresh reads. expectedParams_ is kept, so a
    // load started by an apply still verifies.
    rounds_.clear();
    retries_ = 0;
    openConfig();
}

KxFactorySettings::Completion RemoteFactorySettings::startApply(Completion done) {
    completion_ = std::move(done);
    const Params changed = prepareChangedParams();
    writes_.assign(changed.begin(), changed.end());
    retries_ = 0;
    writeIndex_ = 0;
    if (writes_.empty()) {
        getMessages()->addMessage("No changes for apply");
        // Only a verification round ends here; a fresh apply never started.
        if (busy_) return finish();
        completion_ = {};
        return {};
    }
    // This snapshot of the edited values is what storeLoaded compares the read-back against.
    expectedParams_ = getParams(EDITED_VALUES);
    // Only the first round clears the apply error; reapply rounds keep it.
    if (applyRounds_ == 0) setApplyError({});
    busy_ = true;
    loading_ = false;
    getMessages()->addMessage("Applying 0 %");
    sendNextWrite();
    return {};
}

void RemoteFactorySettings::sendNextWrite() {
    const float step = 100.0f / static_cast<float>(writes_.size());
    // For example, 4 writes at writeIndex_ 1 give 25 %. Callers guarantee that writes_ is not
    // empty and the index is in range.
    const int percent = static_cast<int>(step * static_cast<float>(writeIndex_));
    getMessages()->addMessage("Applying " + std::to_string(percent) + " %", true);
    const auto& [key, value] = writes_[writeIndex_];
    queueStep(makeWriteCommand(key, value));
}

KxFactorySettings::Completion RemoteFactorySettings::retryLoad(const char* reason) {
    // Retries_ counts every failed "cp" and every mismatch: the first nine failures re-send "cp",
    // and the tenth gives up. The configuration is not reopened.
    if (++retries_ >= MAX_RETRIES) return loadFailed(reason);
    queueStep("cp");
    return {};
}

KxFactorySettings::Completion RemoteFactorySettings::loadFailed(const char* reason) {
    setLoadError(getPropName() + " " + reason);
    setConfigOpen(false);
    loading_ = false;
    retries_ = 0;
    // The parameters and the verification state are both dropped, so a failed verification load
    // also ends the apply tracking.
    clearParams();
    rounds_.clear();
    expectedParams_.clear();
    applyRounds_ = 0;
    return finish();
}

KxFactorySettings::Completion RemoteFactorySettings::finish() {
    busy_ = false;
    loading_ = false;
    Completion done = std::move(completion_);
    // A moved-from std::function is left in an unspecified state, so it is reset explicitly.
    completion_ = {};
    return done;
}

KxFactorySettings::Completion RemoteFactorySettings::readParamLines(const RemoteCmdList& answer) {
    std::vector<std::string> lines = dcrBodies(answer);
    if (!checkParamCount(lines.size())) {
        getMessages()->addMessage("Bad number of params");
        return retryLoad("sent a parameter list of the wrong length");
    }
    rounds_.push_back(std::move(lines));
    // The first accepted round only triggers another "cp". The second is compared with the first
    // in order, and the latest answer is stored. On a mismatch both rounds are dropped, and two
    // new reads are needed.
    if (rounds_.size() >= 2) {
        if (rounds_[1] == rounds_[0]) {
            getMessages()->addMessage("Configuration loaded");
            loading_ = false;
            return storeLoaded(answer);
        }
        getMessages()->addMessage("Parameters do not match");
        rounds_.clear();
        return retryLoad("sent parameter lists that did not match");
    }
    getMessages()->addMessage("Loading parameters ");
    queueStep("cp");
    return {};
}

KxFactorySettings::Completion RemoteFactorySettings::storeLoaded(const RemoteCmdList& answer) {
    clearParams();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& body : dcrBodies(answer)) {
        const auto pieces = utils::split(body, ":");
        // Only bodies that split into exactly two pieces on ':' become pairs; the others are
        // skipped.
        if (pieces.size() == 2) pairs.emplace_back(pieces[0], pieces[1]);
    }
    // clearParams has already run, so on this path the prop is left with no parameters.
    if (pairs.empty()) {
        setLoadError(getPropName() + " sent no readable parameter");
        return finish();
    }
    if (!setFromPairs(pairs)) {
        expectedParams_.clear();
        applyRounds_ = 0;
        return finish();
    }
    // expectedParams_ is set only by an apply, so a plain load skips verification.
    if (!expectedParams_.empty()) {
        if (getParams(EDITED_VALUES) == expectedParams_) {
            applyRounds_ = 0;
            expectedParams_.clear();
            getMessages()->addMessage("Config is correctly uploaded");
        } else if (applyRounds_ >= MAX_APPLY_ROUNDS) {
            applyRounds_ = 0;
            expectedParams_.clear();
            getMessages()->addMessage("Error, upload failed");
            setApplyError(getPropName() + " did not keep every change");
        } else {
            ++applyRounds_;
            // The wanted values are made the edits again, so that startApply recomputes what still
            // differs from the read-back.
            setEditedParams(expectedParams_);
            getMessages()->addMessage("Parameters do not match, applying again");
            // The load's completion waits for the end of the new apply.
            return startApply(std::move(completion_));
        }
    }
    return finish();
}

void RemoteFactorySettings::onAnswer(const RemoteCmdList& answer) {
    // A completion may start a new load or apply, which locks machineMutex_. It is therefore
    // called after the lock is released, since the non-recursive std::mutex would deadlock
    // otherwise.
    Completion due;
    {
        std::lock_guard lock(machineMutex_);
        const bool ok = answer.ok;
        if (answer.commandContains(makeCommand("clf")) || answer.commandContains(makeCommand("cld"))) {
            const bool clf = answer.commandContains(makeCommand("clf"));
            if (ok) {
                setConfigOpen(true);
                // Only a running load goes on to read; the refresh cycle's own opening just marks
                // the configuration open.
                if (busy_ && loading_) {
                    getMessages()->addMessage("Config loaded in device");
                    queueStep("cp");
                }
            } else if (clf) {
                // A refused "clf" is followed by "cld", and its answer lands in this same branch.
                if (const auto queue = queue_.lock())
                    queue->addCommandWithCallbackAlways(makeCommand("cld"),
                                                        bind(&RemoteFactorySettings::onAnswer), 1);
            } else if (busy_ && loading_) {
                due = loadFailed("did not open its configuration");
            } else {
                // The refresh cycle's own opening: the parameters it already has stay.
                KIT_LOG_WARNING("Opening the configuration failed: " << answer.command);
                setConfigOpen(false);
            }
        }
        // Answers to "cp" that arrive outside a load are ignored.
        if (answer.commandContains(makeCommand("cp")) && busy_ && loading_) {
            due = ok ? readParamLines(answer) : retryLoad("did not list its parameters");
        }
        if (answer.commandContains(makeCommand("cw ")) && busy_ && !loading_ &&
            writeIndex_ < writes_.size()) {
            if (ok) {
                retries_ = 0;
                // retries_ counts consecutive failures of the current write only. After the last
                // write, the parameters are stored with "csf".
                if (++writeIndex_ == writes_.size())
                    queueStep("csf");
                else
                    sendNextWrite();
            } else if (++retries_ >= MAX_RETRIES) {
                // Read back what the prop holds; the verification then writes again what is missing.
                startLoad(std::move(completion_));
            } else {
                sendNextWrite();
            }
        }
        // The loading_ check limits "csf" and "cu" handling to an apply. The load that "cu" starts
        // then verifies against expectedParams_.
        if (answer.commandContains(makeCommand("csf")) && busy_ && !loading_) queueStep("cu");
        if (answer.commandContains(makeCommand("cu")) && busy_ && !loading_) {
            getMessages()->addMessage("Applying 100 %");
            startLoad(std::move(completion_));
        }
    }
    if (due) {
        kit::plantedPause();
        due();
    }
}

// ---- old remotes ---------------------------------------------------------------------------------------

void RemoteFactorySettings::requestOldConfig(const std::string& command) {
    const auto queue = queue_.lock();
    if (!queue) return;
    // The command is sent as given, without the "dcmd" wrapper.
    queue->addCommandWithCallback(command, bind(&RemoteFactorySettings::readOldConfig), 1);
}

void RemoteFactorySettings::readOldConfig(const RemoteCmdList& answer) {
    const std::vector<uint8_t> bytes = utils::base64DecodeUint8(answer.getLine("CFG").cfgBody);
    // Each record is 6 bytes: a big-endian 2-byte tag followed by a 4-byte word. Leftover bytes
    // are ignored, e.g. 20 bytes give 3 records.
    const std::size_t records = bytes.size() / 6;
    if (records == 0) return;
    auto tag = [&](std::size_t r) { return (bytes[r * 6] << 8) | bytes[r * 6 + 1]; };
    auto word = [&](std::size_t r) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<long>(r * 6 + 2),
                                    bytes.begin() + static_cast<long>(r * 6 + 6));
    };
    // The first record's tag and the exact record count choose the layout. Anything else stores
    // nothing.
    if (tag(0) == 11 && records == 3) {
        // 16.16 fixed point, volts.
        auto volts = [&](std::size_t r) {
            // For example, a joined value of 0x00030000 gives 196608 / 65536 = 3.0.
            return toDecimalNumber(static_cast<float>(utils::joinUint8toUint32(word(r)).at(0)) / 65536.0f);
        };
        insertParam("vmin", volts(1));
        insertParam("vmax", volts(2));
    } else if (tag(0) == 17 && records == 8) {
        std::string name;
        // The name is read from the words of all eight records, at most 32 bytes. It is stored
        // only when a zero byte ends it; without one nothing is stored.
        for (std::size_t r = 0; r < 8; ++r) {
            for (uint8_t b : word(r)) {
                if (b == 0) {
                    insertParam("ustr", name);
                    return;
                }
                name += static_cast<char>(b);
            }
        }
    }
}

bool RemoteFactorySettings::hasBasicParams(bool needBufferSize) const {
    // When `needBufferSize` is false, the buffer size is not checked.
    return !getValue("ustr").empty() && getVmin() != 0 && getVmax() != 0 &&
           (!needBufferSize || getBufferSize() != -1);
}

}  // namespace bw
