#pragma once
// Common ground of the simulated devices: one pseudo-terminal endpoint, the lock that guards the
// device's state, a way for tests to wait for the device to reach a state, and the fault switches.
//
// A derived simulator answers on the endpoint's thread under `mutex_`; tests read its recorded state
// through members that take the same lock. Derived classes are final and call `stopEndpoint` first in
// their destructor, so that the endpoint's thread never runs into a half-destroyed object.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/PtyEndpoint.h"
#include "support/Eventually.h"

namespace bw::devsim {

class DeviceSim {
public:
    virtual ~DeviceSim();
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    // The slave path of the device's port ("/dev/pts/N").
    std::string portPath() const;

    // Transport faults (see PtyEndpoint).
    void setSilent(bool silent);
    void setGarbage(bool garbage, uint32_t seed = 1);
    void setAnswerDelay(std::chrono::milliseconds delay);
    void setBaudRate(int baud);
    void unplug();
    void unplugAfter(std::size_t bytes);
    void stopReadingAfter(std::size_t bytes);
    // The device reads again after stopReadingAfter: what waits in the line arrives.
    void resumeReading() { readUpTo(0); }
    // Unplug during a transfer: once `skip` earlier commands that begin with `prefix` have passed, the
    // next one is taken and the device unplugs after `bytes` further bytes (a cable pulled mid-show).
    void unplugDuring(std::string prefix, std::size_t bytes, int skip = 0);
    bool isUnplugged() const;
    // The device no longer reads (stopReadingAfter has run out).
    bool stoppedReading() const;
    bool isConnected() const;
    std::size_t bytesReceived() const;
    std::size_t bytesSent() const;
    // Answer bytes given to send that have not left yet (late ones among them).
    std::size_t bytesQueued() const;
    // Every byte received from the program, unchanged and in order, since the start. The device has
    // handled each of them (answered it, when it answers).
    std::string received() const;
    // received().size(), and whether received() ends with `bytes` all of which came after its `from`-th
    // byte: a test that knows what the program wrote last learns that the device has handled it.
    std::size_t receivedSize() const;
    bool receivedLast(std::string_view bytes, std::size_t from) const;
    // The answer to what the device handled last (a command, a block, a record) so far: its size (the
    // bytes given to send since), whether every byte of it has left for the program, and when its last
    // byte is due to leave (later than now for a late answer the test asked for, or a paced line). A test
    // that knows the device has handled the program's last bytes can then wait for that many bytes at
    // its port, unless they are late on purpose.
    struct LastAnswer {
        std::size_t bytes = 0;
        bool sent = true;
        std::chrono::steady_clock::time_point due{};
    };
    LastAnswer lastAnswer() const;
    // The program has the port open and the device has answered the opening (a boot loader's greeting;
    // most devices answer it with nothing).
    bool openingAnswered() const;
    // The device sends without end now (a list that never ends, a flood of reports or acknowledgements):
    // what it sends is no answer that ends.
    virtual bool streaming() const { return false; }

    // Protocol fault: the next `count` commands that begin with `prefix` are refused with the device's
    // error answer carrying `error` (a prop's error line "E" + number, the remote's "CMD>" + text).
    void failNext(std::string prefix, int count, std::string error);
    // Protocol fault: bytes the device sends now, unasked (a late answer to an earlier command).
    void sendUnasked(std::string_view bytes) { send(bytes); }
    // Protocol fault: the answers to the next `count` commands that begin with `prefix` leave `delay`
    // late (and what the device answers after them waits for them).
    void delayNext(std::string prefix, int count, std::chrono::milliseconds delay);
    // A per-command answer delay that stays: every answer to a command that begins with `prefix` leaves
    // `delay` late (a prop that is slow at one command). A zero delay removes it.
    void delayEvery(std::string prefix, std::chrono::milliseconds delay);
    // Every answer still held back by a delay leaves now, in order: a test that made an answer later than
    // any of its waits lets it come once the program has given up on it.
    void sendDelayedNow();

    // Every command line received, in order (binary data blocks are not commands).
    std::vector<std::string> commands() const;
    // The command lines received from the `from`-th on (none when fewer came).
    std::vector<std::string> commandsFrom(std::size_t from) const;

    // Calls `watch` on the device's thread with the bytes from the program each time some arrive, before
    // the device takes them (and so before it answers them), without the device's lock: a test sees there
    // what the program shows while the device has its bytes and has not answered, however the threads are
    // scheduled. Set it before the program talks to the device; an empty function removes it.
    using Watch = std::function<void(std::string_view bytes)>;
    void watchArrivals(Watch watch);
    // The same a line at a time: `watch` gets each line the program sends, without its `end`, once the
    // line has arrived whole.
    void watchLines(std::function<void(const std::string& line)> watch, char end = '\n');

    // Waits until `condition` holds or `timeout` has passed; true when it holds. The condition is
    // tested after every change of the device's state and every few milliseconds between, without
    // the device's lock held, so it may call the simulator's query members.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = test::WAIT_LIMIT) const;

    // A look, from a thread of the program, at the simulator behind a port, found by the port's path
    // among the simulators that run now. While a Visit lives its simulator stays: the simulator's end
    // first marks it leaving, which a visitor that waits looks at, then waits for the Visit to end.
    // Visits of one simulator take turns. Any thread; a Visit is ended on the thread that made it.
    class Visit {
    public:
        explicit Visit(const std::string& path);
        ~Visit();
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

        // The simulator, or nullptr when no simulator runs on the path or it began to leave.
        const DeviceSim* device() const;
        // The simulator is about to go: a visitor that waits on it stops.
        bool leaving() const;
        // The visitors' own note on the simulator, kept from one visit to the next (for the wait for
        // an answer: the size of received() when the last visit ended).
        std::size_t& seen();

    private:
        friend class DeviceSim;
        struct Presence;
        // The simulators that can be visited; DeviceSim adds and removes itself.
        static std::mutex presentMutex_;
        static std::vector<std::shared_ptr<Presence>> present_;

        std::shared_ptr<Presence> presence_;
        std::unique_lock<std::mutex> visiting_;
    };

protected:
    DeviceSim() = default;

    // Creates the endpoint and lets the simulator be visited; derived constructors call it last.
    void startEndpoint();
    // Ends the visits, then destroys the endpoint (joining its thread); derived destructors call it
    // first.
    void stopEndpoint();
    // Swaps in a fresh endpoint on a new path, keeping the old one unplugged (a device that restarts
    // under another port). Endpoint thread, with `mutex_` held.
    void replaceEndpoint();

    // Endpoint thread, with `mutex_` held.
    virtual void onBytes(std::string_view bytes) = 0;
    virtual void onConnected() {}
    virtual void onDisconnected() {}
    virtual void onTick() {}

    // Sends an answer to the program, `delay` later than the endpoint's own delay; any thread.
    void send(std::string_view bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // The error text for this command when a failNext rule matches it (and uses up one of its count).
    // With `mutex_` held.
    std::optional<std::string> takeFailure(const std::string& command);
    // The extra delay for this command's answer when a delayNext rule matches it; with `mutex_` held.
    std::chrono::milliseconds takeDelay(const std::string& command);
    // Records a command; with `mutex_` held.
    void recordCommand(const std::string& command);
    // Reads no byte past the `total`-th received on the current port (see PtyEndpoint::readUpTo); 0
    // lifts the limit. Any thread.
    void readUpTo(std::size_t total);
    // Tells waiters that the state changed; call without `mutex_` held.
    void notifyChanged() const;

    mutable std::mutex mutex_;

private:
    struct FailRule {
        std::string prefix;
        int count;
        std::string error;
    };
    PtyEndpoint* endpoint() const;
    PtyEndpoint::Callbacks makeCallbacks(std::shared_ptr<const PtyEndpoint*> holder);

    static constexpr int EVERY = -1;  // a delay rule's count that is never used up
    struct DelayRule {
        std::string prefix;
        int count;
        std::chrono::milliseconds delay;
    };

    // Marks where the answer to the last input (bytes, a command, the port's opening) begins; with
    // `mutex_` held.
    void markAnswer();

    std::vector<std::string> commands_;
    std::size_t givenAtInput_ = 0;  // the endpoint's given bytes when the last command or bytes came
    bool openingAnswered_ = false;
    struct UnplugRule {
        std::string prefix;
        std::size_t bytes = 0;
        int skip = 0;
    };
    std::optional<UnplugRule> unplugRule_;  // guarded by mutex_
    std::vector<FailRule> failRules_;
    std::vector<DelayRule> delayRules_;
    std::string received_;                // guarded by mutex_
    std::shared_ptr<const Watch> watch_;  // guarded by mutex_
    // Old endpoints of a device that moved to a new port; kept (unplugged) until the simulator goes,
    // since the replacing call runs on the old endpoint's own thread.
    std::vector<std::unique_ptr<PtyEndpoint>> retired_;
    std::unique_ptr<PtyEndpoint> endpoint_;
    mutable std::mutex endpointMutex_;  // guards the endpoint pointer itself
    mutable std::mutex waitMutex_;
    mutable std::condition_variable changed_;
};

}  // namespace bw::devsim
