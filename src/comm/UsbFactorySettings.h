#pragma once
// The configuration parameters of a KX2 prop on USB, exchanged with the prop's configuration commands
// ("clf" / "cld", "cp", "cr", "cw", "csf", "cu") straight on its port. Created by the KX2 driver and
// held by it for the device's whole life; the configurator may share it.
//
// Threads: openConfig and readParam talk on the calling thread, which must own the device's port at
// the moment (the driver calls them under its device mutex). load and apply hand their work to the
// device's own worker through the runner the driver installs: the work then runs holding the device
// mutex with the port marked busy, and the driver joins it when it goes away; the completion runs on
// the worker. Without a runner (the object alone, in tests) the work runs on the calling thread. The
// getters and the messages: any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/KxFactorySettings.h"

namespace bw {

class AbstractSerial;

class UsbFactorySettings : public KxFactorySettings, public std::enable_shared_from_this<UsbFactorySettings> {
public:
    // Runs a task on the device's worker, holding the device; false when the device no longer takes work.
    using Runner = std::function<bool(std::function<void()>)>;

    explicit UsbFactorySettings(std::shared_ptr<AbstractSerial> port);

    // "clf"; when its answer has lines and does not end with "OK", "cld". Open when the last answer ended
    // with "OK"; an empty answer to "clf" leaves it closed.
    void openConfig() override;
    // While open, "cr <key>": an answer of exactly the value line and "OK" stores the value unless the
    // key is known already.
    void readParam(const std::string& key) override;
    // Reads every parameter with "cp" through the runner; `done` runs at its end. A configuration that
    // does not open or a list that does not come is reported as "Loading configuration failed".
    void load(Completion done) override;
    // Posts "Applying 0 %" and hands the writes to the runner; returns at once.
    void apply(Completion done) override;
    bool isUsb() const override { return true; }

    // The pairs of a "cp" answer; the reason it is no parameter list ("did not answer", "sent a
    // parameter list that did not end", ...), or empty.
    static std::string readParamList(const std::string& answer,
                                     std::vector<std::pair<std::string, std::string>>& pairs);

    void setRunner(Runner runner);
    // The device is going away: no new apply starts, and a running one stops before its next command.
    void detach();

    // The body of an apply: every changed parameter with "cw", then "csf", "cu" and a full load.
    void tApply(Completion done);

private:
    bool stopped() const;
    // The body of a load, on the thread that owns the port.
    void loadNow(Completion done);
    // Runs the body through the runner (on the calling thread without one).
    void runOnDevice(void (UsbFactorySettings::*body)(Completion), Completion done, const char* what);

    std::shared_ptr<AbstractSerial> port_;
    std::mutex runnerMutex_;
    Runner runner_;  // guarded by runnerMutex_
    std::atomic<bool> detached_{false};
};

}  // namespace bw
