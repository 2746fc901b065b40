#include "comm/UsbFactorySettings.h"

#include <utility>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"

namespace bw {

namespace {

bool endsWithOk(const std::vector<std::string>& pieces) {
    return !pieces.empty() && pieces.back() == "OK";
}

}  // namespace

UsbFactorySettings::UsbFactorySettings(std::shared_ptr<AbstractSerial> port) : port_(std::move(port)) {}

void UsbFactorySettings::setRunner(Runner runner) {
    std::lock_guard lock(runnerMutex_);
    runner_ = std::move(runner);
}

void UsbFactorySettings::detach() {
    detached_ = true;
    std::lock_guard lock(runnerMutex_);
    runner_ = nullptr;
}

bool UsbFactorySettings::stopped() const {
    return detached_ || !port_ || !port_->isOpen();
}

void UsbFactorySettings::openConfig() {
    if (!port_) return;
    auto answer = utils::split(port_->sendCommandWaitOk("clf"), "\r\n");
    if (!answer.empty() && answer.back() != "OK")
        answer = utils::split(port_->sendCommandWaitOk("cld"), "\r\n");
    setConfigOpen(endsWithOk(answer));
}

void UsbFactorySettings::readParam(const std::string& key) {
    if (!port_ || !isConfigOpen()) return;
    const auto pieces = utils::split(port_->sendCommandWaitOk("cr " + sanitizeParamText(key)), "\r\n");
    if (pieces.size() == 2 && pieces[1] == "OK") insertParam(key, pieces[0]);
}

void UsbFactorySettings::load(Completion done) {
    // Read on the device's worker: a silent prop must not hold the dialog that asked.
    runOnDevice(&UsbFactorySettings::loadNow, std::move(done), "load");
}

void UsbFactorySettings::runOnDevice(void (UsbFactorySettings::*body)(Completion), Completion done,
                                     const char* what) {
    // The runner is called under its lock, so that the device cannot go away in between.
    std::unique_lock lock(runnerMutex_);
    if (!runner_) {
        lock.unlock();
        (this->*body)(std::move(done));
        return;
    }
    // The task keeps this object alive; the device joins its worker before it goes away.
    auto task = [self = shared_from_this(), body, done = std::move(done)]() mutable {
        ((*self).*body)(std::move(done));
    };
    if (!runner_(std::move(task)))
        KIT_LOG_WARNING("Configuration " << what << " dropped: the prop is going away");
}

std::string UsbFactorySettings::readParamList(const std::string& answer,
                                              std::vector<std::pair<std::string, std::string>>& pairs) {
    pairs.clear();
    if (answer.empty()) return "did not answer";
    const auto lines = utils::split(answer, "\r\n");
    if (lines.empty() || !AbstractSerial::isAnswerEnd(lines.back() + "\r\n"))
        return "sent a parameter list that did not end";
    if (lines.back() != "OK") return "refused to list its parameters (" + lines.back() + ")";
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto pieces = utils::split(lines[i], ":");
        if (pieces.size() >= 2) pairs.emplace_back(pieces[0], pieces[1]);
    }
    if (pairs.empty())
        return lines.size() == 1 ? "sent an empty parameter list" : "sent no readable parameter";
    return {};
}

void UsbFactorySettings::loadNow(Completion done) {
    getMessages()->addMessage("Loading configuration from device...");
    openConfig();
    clearParams();
    // A prop that does not open its configuration, does not answer, or sends what is no parameter
    // list must not leave the user waiting for a result that never comes: the reason is kept.
    std::string problem;
    if (!port_ || !isConfigOpen()) {
        problem = "did not open its configuration";
    } else {
        std::vector<std::pair<std::string, std::string>> pairs;
        problem = readParamList(port_->sendCommandWaitOk("cp"), pairs);
        if (problem.empty() && setFromPairs(pairs)) getMessages()->addMessage("Configuration loaded");
    }
    if (!problem.empty()) setLoadError(getPropName() + " " + problem);
    kit::plantedPause();
    if (done) done();
}

void UsbFactorySettings::apply(Completion done) {
    if (getChangedParams().empty()) {
        getMessages()->addMessage("No changes for apply");
        return;
    }
    if (detached_) return;
    getMessages()->addMessage("Applying 0 %");
    runOnDevice(&UsbFactorySettings::tApply, std::move(done), "apply");
}

void UsbFactorySettings::tApply(Completion done) {
    const Params changed = prepareChangedParams();
    const float step = 100.0f / static_cast<float>(changed.size());
    int i = 0;
    setApplyError({});
    // The first write the prop refuses or leaves unanswered ends the apply: the configuration is not
    // saved half-written, and the load that follows shows what the prop holds.
    auto accepted = [this](const std::string& command, const std::string& what) {
        const auto lines = utils::split(port_->sendCommandWaitOk(command), "\r\n");
        if (endsWithOk(lines)) return true;
        if (stopped()) {
            KIT_LOG_WARNING("Configuration apply stopped: the prop is gone");
            return false;
        }
        setApplyError(getPropName() + (lines.empty() ? " did not answer " + what
                                                     : " refused " + what + " (" +
                                                           utils::sanitizeDeviceName(lines.back()) + ")"));
        getMessages()->addMessage("Applying failed");
        return false;
    };
    for (const auto& [key, value] : changed) {
        if (stopped()) {
            KIT_LOG_WARNING("Configuration apply stopped: the prop is gone");
            return;
        }
        ++i;
        getMessages()->addMessage(
            "Applying " + std::to_string(static_cast<int>(step * static_cast<float>(i))) + " %", true);
        if (!accepted(makeWriteCommand(key, value), sanitizeParamText(key))) break;
    }
    if (stopped()) return;
    // After a refusal the prop is read back, so that the dialog shows what it holds.
    if (!getApplyError().empty() || !accepted("csf", "the save")) {
        if (!stopped()) loadNow(std::move(done));
        return;
    }
    port_->sendCommandWaitOk("cu");
    getMessages()->addMessage("Applying 100 %");
    loadNow(std::move(done));
}

}  // namespace bw
