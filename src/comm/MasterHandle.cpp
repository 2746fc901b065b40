#include "comm/MasterHandle.h"

#include <utility>

#include "comm/RemoteDevice.h"

namespace bw {

MasterHandle::MasterHandle(std::shared_ptr<RemoteDevice> remote, int listIndex)
    : remote_(std::move(remote)), listIndex_(listIndex) {}

std::string MasterHandle::getName() {
    return "> Remote control " + std::to_string(listIndex_);
}
std::string MasterHandle::getFirmware() {
    return std::to_string(remote_->firmware->date.load());
}
bool MasterHandle::isFirmwareOutdated() {
    return remote_->isFirmwareOutdated();
}
bool MasterHandle::takeChanged() {
    return remote_->takeChanged();
}
bool MasterHandle::takeStatusChanged() {
    return remote_->takeStatusChanged();
}
bool MasterHandle::isOnline() {
    return remote_->isInitialized() && !remote_->notResponding;
}
bool MasterHandle::isServiceSelected() {
    return remote_->serviceMark;
}
void MasterHandle::setServiceSelected() {
    remote_->serviceMark = true;
}
std::string MasterHandle::getStatusText() {
    return remote_->getStatusText();
}
void MasterHandle::ping() {
    remote_->pingAll();
}

}  // namespace bw
