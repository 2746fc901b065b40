#include "firmware/RemoteFwView.h"

#include <utility>

#include "comm/RemoteDevice.h"
#include "comm/RemoteUpdater.h"
#include "comm/SerialDevice.h"

namespace bw {

RemoteFwView::RemoteFwView(std::shared_ptr<RemoteDevice> remote) : remote_(std::move(remote)) {}

const void* RemoteFwView::key() const {
    return static_cast<const SerialDevice*>(remote_.get());
}

int RemoteFwView::getStep() {
    return remote_->updater->step;
}

bool RemoteFwView::isBootMode() {
    return remote_->updater->bootMode;
}

std::string RemoteFwView::getFoundUid() {
    return remote_->updater->getFoundUid();
}

bool RemoteFwView::isUidLost() {
    return remote_->updater->uidLost;
}

std::string RemoteFwView::getRemoteUid() {
    return remote_->getMasterAddress();
}

FormatedText RemoteFwView::getUpdateFilePage() {
    return remote_->updater->getUpdateFilePage();
}

void RemoteFwView::updateRemoteFw(const std::string& image, const std::string& fileName,
                                  FwPageCallback callback) {
    remote_->updater->updateRemoteFw(image, fileName, std::move(callback));
}

void RemoteFwView::prepareUpdateSlaveFw(FwPageCallback callback, int kind, bool retry) {
    remote_->updater->prepareUpdateSlaveFw(std::move(callback), kind, retry);
}

void RemoteFwView::startSlaveUpdate(FwBootloaderCallback callback) {
    remote_->updater->startSlaveUpdate(std::move(callback));
}

void RemoteFwView::setSlaveFirmware(const std::string& image, const std::string& fileName) {
    remote_->updater->setSlaveFirmware(image, fileName);
}

void RemoteFwView::uploadBootloader() {
    remote_->updater->uploadBootloader();
}

void RemoteFwView::endOfUpdateSlaveFw() {
    remote_->updater->endOfUpdateSlaveFw();
}

}  // namespace bw
