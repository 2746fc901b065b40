/*
 * Forwards a service-list entry's questions to its remote controller and asserts the main thread
 * on every call.
 */
#include "comm/MasterHandle.h"

#include <utility>

#include "comm/RemoteDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

MasterHandle::MasterHandle(std::shared_ptr<RemoteDevice> remote, int listIndex)
    : remote_(std::move(remote)), listIndex_(listIndex) {
    BW_ASSERT_MAIN_THREAD();
}

std::string MasterHandle::getName() {
    BW_ASSERT_MAIN_THREAD();
    // Index 2 gives "> Remote control 2".
    return "> Remote control " + std::to_string(listIndex_);
}
std::string MasterHandle::getFirmware() {
    BW_ASSERT_MAIN_THREAD();
    // A date not yet known shows as "-1".
    return std::to_string(remote_->firmware->date.load());
}
bool MasterHandle::isFirmwareOutdated() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->isFirmwareOutdated();
}
bool MasterHandle::takeChanged() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->takeChanged();
}
bool MasterHandle::takeStatusChanged() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->takeStatusChanged();
}
bool MasterHandle::isOnline() {
    BW_ASSERT_MAIN_THREAD();
    // A remote that was initialized but has stopped answering counts as offline.
    return remote_->isInitialized() && !remote_->notResponding;
}
bool MasterHandle::isServiceSelected() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->serviceMark;
}
void MasterHandle::setServiceSelected() {
    BW_ASSERT_MAIN_THREAD();
    // Only sets the mark; nothing here clears it.
    remote_->serviceMark = true;
}
std::string MasterHandle::getStatusText() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->getStatusText();
}
void MasterHandle::ping() {
    BW_ASSERT_MAIN_THREAD();
    remote_->pingAll();
}

}  // namespace bw
