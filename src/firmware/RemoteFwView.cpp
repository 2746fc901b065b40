/*
 * Adapts a shared RemoteDevice to the FwRemote interface that the firmware wizard drives. Each
 * method first checks that it runs on the main thread. It then reads a field of the remote's
 * updater, or passes the call and its callback on to that updater. Only key() and getRemoteUid()
 * answer from the remote itself. The view keeps no state beyond the shared pointer, so several
 * views of one remote see the same updater.
 */
#include "firmware/RemoteFwView.h"

#include <utility>

#include "comm/RemoteDevice.h"
#include "comm/RemoteUpdater.h"
#include "comm/SerialDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

RemoteFwView::RemoteFwView(std::shared_ptr<RemoteDevice> remote) : remote_(std::move(remote)) {
    BW_ASSERT_MAIN_THREAD();
}

const void* RemoteFwView::key() const {
    BW_ASSERT_MAIN_THREAD();
    // The cast to the SerialDevice base comes before the conversion to void*. When that base is
    // not RemoteDevice's first base, its address differs from the RemoteDevice's, and only the
    // base's address compares equal to keys taken as SerialDevice pointers.
    return static_cast<const SerialDevice*>(remote_.get());
}

int RemoteFwView::getStep() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->updater->step;
}

bool RemoteFwView::isBootMode() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->updater->bootMode;
}

std::string RemoteFwView::getFoundUid() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->updater->getFoundUid();
}

bool RemoteFwView::isUidLost() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->updater->uidLost;
}

std::string RemoteFwView::getRemoteUid() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->getMasterAddress();
}

FormatedText RemoteFwView::getUpdateFilePage() {
    BW_ASSERT_MAIN_THREAD();
    return remote_->updater->getUpdateFilePage();
}

void RemoteFwView::updateRemoteFw(const std::string& image, const std::string& fileName,
                                  FwPageCallback callback) {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->updateRemoteFw(image, fileName, std::move(callback));
}

void RemoteFwView::prepareUpdateSlaveFw(FwPageCallback callback, int kind, bool retry) {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->prepareUpdateSlaveFw(std::move(callback), kind, retry);
}

void RemoteFwView::startSlaveUpdate(FwBootloaderCallback callback) {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->startSlaveUpdate(std::move(callback));
}

void RemoteFwView::setSlaveFirmware(const std::string& image, const std::string& fileName) {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->setSlaveFirmware(image, fileName);
}

void RemoteFwView::uploadBootloader() {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->uploadBootloader();
}

void RemoteFwView::endOfUpdateSlaveFw() {
    BW_ASSERT_MAIN_THREAD();
    remote_->updater->endOfUpdateSlaveFw();
}

}  // namespace bw
