#pragma once
// The props paired with one remote controller, in the order they first appeared. Rebuilt from every
// "glist" answer: props no longer listed are dropped, listed ones updated in place, new ones appended.
//
// Owned by its remote. `update` runs on the remote's I/O thread; the queries run on any thread and
// hand out copies of the shared pointers. The vector is behind the list's lock, which `update` holds
// only to copy the vector and to swap in the merged one: the main thread, which reads the list every
// frame, never waits for a merge.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/RemoteCmdLine.h"

namespace bw {

class FirmwareConfig;
class RemoteCmdQueue;
class SlaveDevice;

class SlaveList {
public:
    using SlavePtr = std::shared_ptr<SlaveDevice>;
    // The most props the list holds. A remote addresses at most 32 props in group mode and a few dozen
    // in broadcast mode; a longer list comes from a faulty remote and is cut here (logged).
    static constexpr std::size_t MAX_PROPS = 1024;

    SlaveList(std::shared_ptr<FirmwareConfig> firmwareConfig, std::shared_ptr<RemoteCmdQueue> queue);

    // Merges the paired-prop lines of one "glist" answer, in time linear in the number of lines. Lines
    // past MAX_PROPS distinct addresses are left out. A `clear` while the merge runs wins: the merge is
    // dropped.
    void update(const std::vector<RemoteCmdLine>& slaveLines);
    // Drops every prop at once (a new pairing).
    void clear();

    std::vector<SlavePtr> getAllSlaves() const;
    // The props that are not image props.
    std::vector<SlavePtr> getSlaves() const;
    // The props that may be offered as upload targets: those of getSlaves whose command address
    // (getUid) is their own. In group mode a position above 31 wraps onto a lower one, and two props
    // listed at one position share it: a show meant for one of them would reach another, so none of
    // them is offered.
    std::vector<SlavePtr> getUploadSlaves() const;
    std::vector<SlavePtr> getSelectedSlaves() const;
    std::vector<SlavePtr> getWaitingSlaves() const;
    // The first non-image prop marked active; empty when none.
    SlavePtr getActiveSlave() const;
    SlavePtr findByAddress(const std::string& address) const;
    SlavePtr findByLocalAddress(int localAddress) const;
    // The decimal group mask of the selected props, and of the reachable ones.
    std::string getSelectedMask() const;
    std::string getOnlineMask() const;
    void setAllOffline();
    // Forgets the hardware of the prop with this radio address, so that the next refresh asks again
    // (after its firmware was updated). Any thread.
    void refreshFirmwareInfo(const std::string& address);

    // Runs on the I/O thread in the middle of every merge, while the merge works without the lock:
    // tests read the list there, to show that a reader never waits for a merge however long it takes.
    // Any thread; the merges that start afterwards run it.
    void setMergeHook(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        mergeHook_ = std::move(hook);
    }

private:
    std::shared_ptr<FirmwareConfig> firmwareConfig_;
    std::weak_ptr<RemoteCmdQueue> queue_;
    mutable std::mutex mutex_;
    std::vector<SlavePtr> slaves_;     // guarded by mutex_
    uint64_t clears_ = 0;              // guarded by mutex_; counts `clear` calls
    std::function<void()> mergeHook_;  // guarded by mutex_
};

}  // namespace bw
