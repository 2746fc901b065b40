#include "comm/SlaveList.h"

#include <algorithm>
#include <unordered_map>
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
    std::vector<SlavePtr> current;
    uint64_t clears = 0;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        current = slaves_;
        clears = clears_;
        hook = mergeHook_;
    }
    // The merge works on copies without the lock: parsing lines and making props takes a while with
    // a long list, and the main thread must not wait for it.
    std::unordered_map<std::string, const RemoteCmdLine*> lineOf;  // the last line of each address
    std::vector<std::string> order;                                // addresses in order of first line
    bool cut = false;
    for (const RemoteCmdLine& line : slaveLines) {
        std::string address = line.getValue("DA");
        if (address.empty()) continue;
        const auto [at, added] = lineOf.try_emplace(address, &line);
        if (!added) continue;
        if (order.size() >= MAX_PROPS) {
            lineOf.erase(at);
            cut = true;
            continue;
        }
        order.push_back(std::move(address));
    }
    if (cut) {
        KIT_LOG_WARNING("The remote listed more than " << MAX_PROPS
                                                       << " paired props; the rest are left out");
    }
    if (hook) hook();
    // Known props keep their place; a prop listed no more is dropped.
    std::vector<SlavePtr> merged;
    std::unordered_map<std::string, SlavePtr> known;
    merged.reserve(order.size());
    for (const SlavePtr& slave : current) {
        std::string address = slave->getAddress();
        if (!lineOf.contains(address) || known.contains(address)) continue;
        known.emplace(std::move(address), slave);
        merged.push_back(slave);
    }
    // Every line updates its prop in line order, as a prop listed twice would be read twice.
    for (const RemoteCmdLine& line : slaveLines) {
        const std::string address = line.getValue("DA");
        if (!lineOf.contains(address)) continue;
        if (const auto it = known.find(address); it != known.end()) {
            it->second->parseInfo(line, broadcast);
        } else if (queue) {
            auto slave = SlaveDevice::create(line, firmwareConfig_, queue);
            // A line the prop does not read (in broadcast mode one whose "R" is not exactly "s") leaves
            // it without an address, which no command could reach: no prop is made from it.
            if (slave->getAddress().empty()) continue;
            known.emplace(address, slave);
            merged.push_back(std::move(slave));
        }
    }
    std::vector<SlavePtr> dropped;  // released outside the lock
    std::lock_guard lock(mutex_);
    if (clears != clears_) return;  // a new pairing emptied the list meanwhile
    dropped.swap(slaves_);
    slaves_ = std::move(merged);
}

void SlaveList::clear() {
    std::vector<SlavePtr> dropped;
    std::lock_guard lock(mutex_);
    ++clears_;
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

std::vector<SlaveList::SlavePtr> SlaveList::getUploadSlaves() const {
    const std::vector<SlavePtr> all = getAllSlaves();
    std::unordered_map<std::string, int> users;  // props per command address
    std::vector<std::string> uids;
    uids.reserve(all.size());
    for (const auto& s : all) {
        uids.push_back(s->getUid());
        ++users[uids.back()];
    }
    std::vector<SlavePtr> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& s = all[i];
        const bool wraps = !s->firmware->isBroadcast() && s->localAddress.load() > 31;
        if (!s->imageProp && !wraps && users[uids[i]] == 1) out.push_back(s);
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
