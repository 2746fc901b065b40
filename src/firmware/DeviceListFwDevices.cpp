/*
 * Adapts the program's device list to the firmware wizard's FwDevices interface. QPOI props are
 * wrapped in a new QpoiView on every call. Remote controllers go through the replaceable
 * remoteView_ factory, which by default wraps only remotes that have an updater. With a null
 * device list every method returns an empty result or false, or does nothing. Presence is checked
 * by comparing a view's key() with the addresses of the list's current devices, so every view must
 * key on the same pointer the list holds.
 */
#include "firmware/DeviceListFwDevices.h"

#include <utility>

#include "comm/DeviceList.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteDevice.h"
#include "firmware/RemoteFwView.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace {

// The wizard's view of one QPOI prop: the device's own operations, and its update progress.
class QpoiView : public FwQpoi {
public:
    explicit QpoiView(std::shared_ptr<QpoiDevice> device) : device_(std::move(device)) {}

    // Converted to the SerialDevice base before becoming void*, because under multiple inheritance
    // a base subobject's address can differ from the derived object's. isConnected compares this
    // value with the list's device pointers.
    const void* key() const override { return static_cast<const SerialDevice*>(device_.get()); }
    std::string getModelName() override { return device_->getModelName(); }
    std::string getFirmwareText() override { return device_->getFirmwareText(); }
    bool isV4Model() override { return device_->isV4Model(); }
    bool isV3Model() override { return device_->isV3Model(); }
    // Read from an atomic that the device's own threads write, so the main thread sees the latest
    // value without a lock.
    int getProgress() override { return device_->updateProgress.load(); }
    FormatedText getUpdateInfoPage() override { return device_->getUpdateInfoPage(); }
    void setUpdateFw(const std::string& image, const std::string& fileName,
                     FwPageCallback callback) override {
        device_->setUpdateFw(image, fileName, std::move(callback));
    }
    bool isWaitingForBootloader() override { return device_->isWaitingForBootloader(); }
    void cancelUpdate() override { device_->cancelUpdate(); }
    bool isMarked() override { return device_->updateMark.load(); }
    // Stored in the device's atomic, so the mark outlives this view and is seen by the next view
    // made for the same device.
    void setMarked(bool marked) override { device_->updateMark = marked; }
    void ping() override { device_->ping(); }

private:
    std::shared_ptr<QpoiDevice> device_;
};

}  // namespace

DeviceListFwDevices::DeviceListFwDevices(std::shared_ptr<DeviceList> deviceList)
    : deviceList_(std::move(deviceList)),
      remoteView_([](const std::shared_ptr<RemoteDevice>& remote) -> std::shared_ptr<FwRemote> {
          BW_ASSERT_MAIN_THREAD();
          // The default factory: a remote without a firmware updater yields no view, so the wizard
          // finds no remote there.
          return remote->updater ? std::make_shared<RemoteFwView>(remote) : nullptr;
      }) {}

std::shared_ptr<FwRemote> DeviceListFwDevices::viewOf(const std::shared_ptr<RemoteDevice>& remote) const {
    BW_ASSERT_MAIN_THREAD();
    // Both a null remote and a factory emptied through setRemoteView give no view.
    return remote && remoteView_ ? remoteView_(remote) : nullptr;
}

std::shared_ptr<FwRemote> DeviceListFwDevices::getRemoteUpdatingFw() {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ ? viewOf(deviceList_->getRemoteUpdatingFw()) : nullptr;
}

std::shared_ptr<FwRemote> DeviceListFwDevices::getRemoteForFwUpdate() {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ ? viewOf(deviceList_->getRemoteForFwUpdate()) : nullptr;
}

bool DeviceListFwDevices::isRemoteConnected() {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ && deviceList_->isRemoteConnected();
}

std::shared_ptr<FwQpoi> DeviceListFwDevices::getQpoiForFwUpdate() {
    BW_ASSERT_MAIN_THREAD();
    if (!deviceList_) return nullptr;
    const auto device = deviceList_->getQpoiForFwUpdate();
    // A new view per call, so nothing carries over between frames. The view keeps its device alive
    // only while the caller holds it.
    return device ? std::make_shared<QpoiView>(device) : nullptr;
}

std::vector<std::shared_ptr<FwQpoi>> DeviceListFwDevices::getQpoiDevices() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<FwQpoi>> views;
    if (!deviceList_) return views;
    // Views follow the device list's own order.
    for (auto& device : deviceList_->getQpoiDevices()) views.push_back(std::make_shared<QpoiView>(device));
    return views;
}

bool DeviceListFwDevices::isConnected(const void* key) {
    BW_ASSERT_MAIN_THREAD();
    // A null key never matches, even though a device list is present.
    if (!deviceList_ || !key) return false;
    // A linear scan over every device in the list, whatever its kind, comparing raw addresses.
    for (const auto& device : deviceList_->getDevices())
        if (static_cast<const void*>(device.get()) == key) return true;
    return false;
}

void DeviceListFwDevices::setOpenedDialog() {
    BW_ASSERT_MAIN_THREAD();
    if (deviceList_) deviceList_->setOpenedDialog();
}

void DeviceListFwDevices::setClosedDialog() {
    BW_ASSERT_MAIN_THREAD();
    if (deviceList_) deviceList_->setClosedDialog();
}

std::string DeviceListFwDevices::getFirmwareData(int kind) {
    BW_ASSERT_MAIN_THREAD();
    // getFirmwareConfig() is used without a check, so a present device list is expected always to
    // return a firmware config; the same holds for the three methods below.
    return deviceList_ ? deviceList_->getFirmwareConfig()->getFirmwareData(kind) : std::string();
}

std::string DeviceListFwDevices::getFirmwareName(int kind) {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ ? deviceList_->getFirmwareConfig()->getFirmwareName(kind) : std::string();
}

std::string DeviceListFwDevices::getAppFileName(int kind) {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ ? deviceList_->getFirmwareConfig()->getAppFileName(kind) : std::string();
}

std::string DeviceListFwDevices::getOtherQpoiFirmwareData() {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ ? deviceList_->getFirmwareConfig()->getOtherQpoiFirmwareData() : std::string();
}

}  // namespace bw
