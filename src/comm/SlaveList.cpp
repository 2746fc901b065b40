#include "comm/SlaveList.h"

#include <algorithm>
#include <utility>

#include "comm/CommUtils.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/SlaveDevice.h"
#include "kit/Log.h"

namespace bw {

SlaveList::SlaveList(std::shared_ptr<FirmwareConfig> firmwareConfig, std::shared_ptr<RemoteCmdQueue> queue)
    : firmwareConfig_(std::move(firmwareConfig)), queue_(queue) {}

void SlaveList::update(const std::vector<RemoteCmdLine>& slaveLines) {
    const auto queue = queue_.lock();
    const bool broadcast = queue && queue->firmware->isBroadcast();
    std::vector<SlavePtr> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto listed = [&](const SlavePtr& slave) {
        const std::string address = slave->getAddress();
        return std::any_of(slaveLines.begin(), slaveLines.end(),
                           [&](const RemoteCmdLine& line) { return line.getValue("DA") == address; });
    };
    for (auto it = slaves_.begin(); it != slaves_.end();) {
        if (listed(*it)) {
            ++it;
        } else {
            dropped.push_back(*it);
            it = slaves_.erase(it);
        }
    }
    for (const RemoteCmdLine& line : slaveLines) {
        const std::string address = line.getValue("DA");
        if (address.empty()) continue;
        const auto known = std::find_if(slaves_.begin(), slaves_.end(),
                                        [&](const SlavePtr& s) { return s->getAddress() == address; });
        if (known != slaves_.end()) {
            (*known)->parseInfo(line, broadcast);
        } else if (queue) {
            slaves_.push_back(SlaveDevice::create(line, firmwareConfig_, queue));
        }
    }
}

void SlaveList::clear() {
    std::vector<SlavePtr> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(slaves_);
}

std::vector<SlaveList::SlavePtr> SlaveList::getAllSlaves() const {
    std::lock_guard lock(mutex_);
    return slaves_;
}

std::vector<SlaveList::SlavePtr> SlaveList::getSlaves() const {
    std::vector<SlavePtr> out;
    for (const auto& s : getAllSlaves()) {
        if (!s->imageProp) out.push_back(s);
    }
    return out;
}

std::vector<SlaveList::SlavePtr> SlaveList::getSelectedSlaves() const {
    std::vector<SlavePtr> out;
    for (const auto& s : getSlaves()) {
        if (s->selected) out.push_back(s);
    }
    return out;
}

std::vector<SlaveList::SlavePtr> SlaveList::getWaitingSlaves() const {
    std::vector<SlavePtr> out;
    for (const auto& s : getSlaves()) {
        if (s->waiting) out.push_back(s);
    }
    return out;
}

SlaveList::SlavePtr SlaveList::getActiveSlave() const {
    for (const auto& s : getSlaves()) {
        if (s->active) return s;
    }
    return nullptr;
}

SlaveList::SlavePtr SlaveList::findByAddress(const std::string& address) const {
    for (const auto& s : getAllSlaves()) {
        if (s->getAddress() == address) return s;
    }
    return nullptr;
}

SlaveList::SlavePtr SlaveList::findByLocalAddress(int localAddress) const {
    for (const auto& s : getAllSlaves()) {
        if (static_cast<int>(s->localAddress.load()) == localAddress) return s;
    }
    return nullptr;
}

std::string SlaveList::getSelectedMask() const {
    std::vector<int> ids;
    for (const auto& s : getSelectedSlaves()) ids.push_back(static_cast<int>(s->localAddress.load()));
    return utils::idsToMask(ids);
}

std::string SlaveList::getOnlineMask() const {
    std::vector<int> ids;
    for (const auto& s : getAllSlaves()) {
        if (s->isOnline()) ids.push_back(static_cast<int>(s->localAddress.load()));
    }
    return utils::idsToMask(ids);
}

void SlaveList::setAllOffline() {
    for (const auto& s : getAllSlaves()) s->setOffline();
}

void SlaveList::refreshFirmwareInfo(const std::string& address) {
    KIT_LOG_INFO("Refresh slave fw: " << address);
    if (const auto slave = findByAddress(address)) {
        KIT_LOG_INFO("slave found, erase fw info " << address);
        slave->forgetHardware();
    }
}

}  // namespace bw
