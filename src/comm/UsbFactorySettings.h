#pragma once
// The configuration parameters of a KX2 prop on USB, exchanged with the prop's configuration commands
// ("clf" / "cld", "cp", "cr", "cw", "csf", "cu") straight on its port. Created by the KX2 driver and
// held by it for the device's whole life; the configurator may share it.
//
// Threads: openConfig, readParam and load talk on the calling thread, which must own the device's port
// at the moment (the driver calls them under its device mutex). apply hands its work to the device's own
// worker through the runner the driver installs: the work then runs holding the device mutex with the
// port marked busy, and the driver joins it when it goes away. Without a runner (the object alone, in
// tests) the work runs on the calling thread. The getters and the messages: any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
    // Reads every parameter with "cp" on the calling thread; `done` runs at its end.
    void load(Completion done) override;
    // Posts "Applying 0 %" and hands the writes to the runner; returns at once.
    void apply(Completion done) override;
    bool isUsb() const override { return true; }

    void setRunner(Runner runner);
    // The device is going away: no new apply starts, and a running one stops before its next command.
    void detach();

    // The body of an apply: every changed parameter with "cw", then "csf", "cu" and a full load.
    void tApply(Completion done);

private:
    bool stopped() const;

    std::shared_ptr<AbstractSerial> port_;
    std::mutex runnerMutex_;
    Runner runner_;  // guarded by runnerMutex_
    std::atomic<bool> detached_{false};
};

}  // namespace bw
