#pragma once
// One wireless remote controller on a USB serial port, and through it the props paired with it.
//
// The device list creates it for a port with one of the remote controllers' USB ids and drops it when
// the port goes. It owns the remote's identity record (KxFirmware), its command queue with the I/O
// thread that serves it one command at a time, and the list of paired props. Pairing, pings, shows,
// blackout and turn-off only append commands to the queue; the refresh cycle ("minfo", "glist", the
// per-prop queries) keeps the program's picture of the remote and its props current.
//
// Threads. The I/O thread is the only user of the port; it runs every command callback and answer
// handler. The main thread (per-frame update, group and show commands, handles) and the scan thread
// (refresh, disconnect, destruction) only append to the queue and read fields. Texts and vectors that
// answer handlers fill are behind a lock of the remote's own and handed out as copies; flags and
// numbers are atomics. Pauses of the I/O thread wake up when the remote is destroyed, and every read
// has a deadline, so destruction never waits long.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "comm/KxFirmware.h"
#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdList.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteUpdater.h"
#include "comm/RemoteUploader.h"
#include "comm/SerialDevice.h"
#include "comm/SlaveList.h"
#include "kit/ThreadCheck.h"

namespace bw {

class SlaveDevice;

class RemoteDevice : public SerialDevice {
public:
    // The reading of one answer: up to ANSWER_POLLS passes, ANSWER_PAUSE apart.
    static constexpr int ANSWER_POLLS = 100;
    static constexpr std::chrono::milliseconds ANSWER_PAUSE{10};
    // Whatever the remote sends, the reading of one answer ends after this long, this many lines or
    // AbstractSerial::LONG_ANSWER bytes (a "glist" of the most props a list holds fits easily).
    static constexpr std::chrono::milliseconds ANSWER_DEADLINE{5000};
    static constexpr std::size_t ANSWER_LINES = 4 * 4096;
    // The remote has just come back after not answering "minfo": it is given this long.
    static constexpr std::chrono::milliseconds RECOVERY_PAUSE{2000};
    // Confirmation commands: tries and the pause between them.
    static constexpr int CONFIRM_TRIES = 20;
    static constexpr std::chrono::milliseconds CONFIRM_PAUSE{50};

    // What the firmware updater gives the remote: the constructor installs `updater`'s. Each may be
    // empty; the remote then behaves as with an idle updater.
    struct Services {
        std::function<void()> updaterStep;  // one step of the firmware updater; I/O thread
        // Every line read, for boot loader replies; I/O thread.
        std::function<void(const std::string& command, const std::string& line)> testBootResponse;
        std::function<int()> updaterProgress;   // -1 when no update runs
        std::function<bool()> updaterBootMode;  // the remote answers from its boot loader
        std::function<void()> remoteDisconnected;
    };

    RemoteDevice(std::shared_ptr<AbstractSerial> port, std::shared_ptr<FirmwareConfig> firmwareConfig);
    // Clears the queue, stops and joins the I/O thread (a pause in progress is cut short).
    ~RemoteDevice() override;

    // Installs the updater's hooks. Before the first command is served, or from the
    // I/O thread.
    void setServices(Services services);

    // ---- SerialDevice ----
    bool isInitialized() override { return initialized.load(); }
    // Starts a refresh cycle: when the port is open and not busy, marks every paired prop changed and
    // queues "minfo" (once).
    void refresh() override;
    bool takeChanged() override { return BW_ON_MAIN_THREAD(changed.exchange(false)); }
    // Per frame on the main thread: a requested ping, one pending rename, the status text, the uploader.
    void update() override;
    // Starts the show of the selected bank on every paired prop, from the playhead of the moment.
    void playShow() override;
    void stopShow() override;
    void onDisconnected() override;
    // A known firmware date older than the package's.
    bool isFirmwareOutdated() override;

    // ---- group and show commands (they only queue) ----
    void ping(const std::string& address);
    void pingAll();
    void pingMarkedSlave();
    void blackout();
    void resetRemote();
    void groupAdd(bool newPairing);
    void groupStop();
    void groupRemove(const std::string& address);
    void turnOffDevices();
    void eraseSlave(const std::shared_ptr<SlaveDevice>& slave);

    // ---- state ----
    std::string getStatusText() const;
    // Nothing queued and no command being served.
    bool isIdle() const { return queue->isEmpty() && !serving_; }
    std::vector<std::shared_ptr<SlaveDevice>> getAllSlaves() const;
    // The paired props that are not image props.
    std::vector<std::shared_ptr<SlaveDevice>> getSlaves() const;
    // The paired props that can be told apart as upload targets (SlaveList::getUploadSlaves).
    std::vector<std::shared_ptr<SlaveDevice>> getUploadSlaves() const { return slaves->getUploadSlaves(); }
    std::string getHardware() const;
    std::string getState() const;
    std::string getMasterAddress() const;
    std::vector<std::string> getPairingAddresses() const;
    // One log line of the identity.
    std::string getMinfoText() const;

    const std::shared_ptr<KxFirmware> firmware;
    const std::shared_ptr<RemoteCmdQueue> queue;
    const std::shared_ptr<SlaveList> slaves;
    const std::shared_ptr<RemoteUploader> uploader;
    // The firmware updater of the remote and of the props behind it; its hooks below are installed by
    // the constructor.
    const std::shared_ptr<RemoteUpdater> updater;

    std::atomic<uint32_t> slaveCount{0};
    std::atomic<uint32_t> groupMask{0};
    std::atomic<float> voltage{0.0f};
    std::atomic<bool> pingRequested{false};
    std::atomic<bool> pairing{false};
    std::atomic<bool> broadcastPairing{false};
    std::atomic<bool> serviceFilter{false};
    std::atomic<bool> notResponding{false};
    std::atomic<bool> initialized{false};

    // ---- the I/O thread's steps, public for the tests that drive one step at a time ----
    // Writes the command and "\n".
    void writeCommand(const std::string& text);
    // Reads the answer to a command just written (see the reading rules in the .cpp).
    RemoteCmdList readAnswer(const std::string& command);
    // Serves one command as taken from the queue.
    void serveCommand(RemoteCmd command);
    // The "NS" value of a "minfo" answer's "INF" line: the number of paired props, a whole number from
    // 0 to SlaveList::MAX_PROPS (a fraction is cut off); nothing for any other value.
    static std::optional<uint32_t> pairedCount(const RemoteCmdLine& info);

private:
    void serialLoop();
    // Sleeps, waking early when the remote is being destroyed; false then.
    bool pause(std::chrono::milliseconds duration);
    void sendConfirmation(const RemoteCmd& command);
    void unblockAfter();
    void onMinfo(const RemoteCmdList& answer);
    void onGlist(const RemoteCmdList& answer);
    void readMasterAddress(const RemoteCmdList& answer);
    void refreshSlaves();
    // "0" in broadcast mode, else the group mask in decimal.
    std::string groupAddress() const;
    Services services() const;

    mutable std::mutex fieldsMutex_;  // guards the texts and vectors below and services_
    std::string hardware_;
    std::string state_;
    std::string masterAddress_;
    std::vector<std::string> pairingAddresses_;
    std::unordered_set<std::string> pairingSeen_;  // the same addresses, for the look-up per line
    bool pairingCut_ = false;                      // the cap was logged
    std::string statusText_;                       // main thread only
    Services services_;

    std::atomic<bool> running_{true};
    std::atomic<bool> serving_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    std::thread thread_;  // last: started when everything else exists
};

}  // namespace bw
