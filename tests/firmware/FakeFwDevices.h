/*
 * FakeRemote and FakeQpoi keep the wizard's callbacks and the image and file name they were sent.
 * FakeRemote also records each call by name. A test can then answer a callback itself with a
 * failure or success page. FakeFwDevices offers these devices according to its flags. driveTo uses
 * only the wizard's own operations plus changes to the fakes to bring a wizard to a given kind and
 * state.
 */
#pragma once
// Devices the firmware wizard can drive without hardware: a remote controller's updater and QPOI props
// whose state a test sets, recording what the wizard asked of them, and the source that offers them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firmware/FwDevices.h"
#include "firmware/UpdateFwManager.h"

namespace bw::test {

class FakeRemote : public FwRemote {
public:
    // The object's address serves as its key, and FakeFwDevices::isConnected matches against it.
    const void* key() const override { return this; }
    int getStep() override { return step; }
    bool isBootMode() override { return bootMode; }
    std::string getFoundUid() override { return foundUid; }
    bool isUidLost() override { return uidLost; }
    std::string getRemoteUid() override { return remoteUid; }
    // The page shows the title field and the file name of the last update or firmware set.
    FormatedText getUpdateFilePage() override {
        FormatedText page;
        page.addUpdateFile(title, fileName);
        return page;
    }
    // Starting an update sets step to 0; endOfUpdateSlaveFw sets it back to -1.
    void updateRemoteFw(const std::string& image, const std::string& name, FwPageCallback callback) override {
        calls.push_back("updateRemoteFw");
        sentImage = image;
        fileName = name;
        pageCallback = std::move(callback);
        step = 0;
    }
    // The kind and retry flag are written into the recorded call, for example "prepare 3 retry".
    void prepareUpdateSlaveFw(FwPageCallback callback, int kind, bool retry) override {
        calls.push_back("prepare " + std::to_string(kind) + (retry ? " retry" : ""));
        pageCallback = std::move(callback);
        step = 0;
    }
    // The callback is kept so that driveTo can call it to reach UPDATE_BOOTLOADER_UPDATED.
    void startSlaveUpdate(FwBootloaderCallback callback) override {
        calls.push_back("startSlaveUpdate");
        bootloaderCallback = std::move(callback);
    }
    void setSlaveFirmware(const std::string& image, const std::string& name) override {
        calls.push_back("setSlaveFirmware");
        sentImage = image;
        fileName = name;
    }
    void uploadBootloader() override { calls.push_back("uploadBootloader"); }
    void endOfUpdateSlaveFw() override {
        calls.push_back("endOfUpdateSlaveFw");
        step = -1;
    }

    int step = -1;
    bool bootMode = false;
    std::string foundUid;
    bool uidLost = false;
    std::string remoteUid = "A1B2";
    std::string title = "Updating...";
    std::string fileName;
    std::string sentImage;
    std::vector<std::string> calls;
    FwPageCallback pageCallback;
    FwBootloaderCallback bootloaderCallback;
};

class FakeQpoi : public FwQpoi {
public:
    const void* key() const override { return this; }
    std::string getModelName() override { return model; }
    std::string getFirmwareText() override { return firmware; }
    bool isV4Model() override { return v4; }
    bool isV3Model() override { return v3; }
    int getProgress() override { return progress; }
    // The first line takes titleColour, so a test can change only a colour on an otherwise
    // identical page.
    FormatedText getUpdateInfoPage() override {
        FormatedText page;
        page.addUpdateFile("Updating QPOI chip...", fileName);
        page.lines[0].color = titleColour;
        return page;
    }
    // With refuseAtOnce set, a failure page is sent through the callback before this returns. It
    // carries the same true flag that driveTo uses for failure.
    void setUpdateFw(const std::string& image, const std::string& name, FwPageCallback callback) override {
        sentImage = image;
        fileName = name;
        ++updates;
        progress = 0;
        pageCallback = std::move(callback);
        if (refuseAtOnce) {
            FormatedText page;
            page.addStatusFailed("Error, device is busy", "");
            pageCallback(page, true);
        }
    }
    bool isWaitingForBootloader() override { return waitingForBootloader; }
    // Cancelling ends any wait for the boot loader and counts the call.
    void cancelUpdate() override {
        waitingForBootloader = false;
        ++cancels;
    }
    bool isMarked() override { return marked; }
    void setMarked(bool m) override { marked = m; }
    void ping() override { ++pings; }

    kit::Color titleColour{1, 1, 1};
    std::string model = "Quasar Poi 136";
    std::string firmware = "v0.45";
    bool v4 = true;
    bool v3 = false;
    int progress = -1;
    bool marked = false;
    bool refuseAtOnce = false;
    bool waitingForBootloader = false;
    int cancels = 0;
    int pings = 0;
    int updates = 0;
    std::string sentImage;
    std::string fileName;
    FwPageCallback pageCallback;
};

class FakeFwDevices : public FwDevices {
public:
    // The remote is offered as updating only while it is in boot mode, and for an update only
    // while remoteReady is set.
    std::shared_ptr<FwRemote> getRemoteUpdatingFw() override {
        return remote && remote->bootMode ? remote : nullptr;
    }
    std::shared_ptr<FwRemote> getRemoteForFwUpdate() override { return remoteReady ? remote : nullptr; }
    bool isRemoteConnected() override { return remote != nullptr; }
    // Returns the first marked QPOI. If none is marked, it marks the first in the list and returns
    // that one; with no QPOIs it returns null.
    std::shared_ptr<FwQpoi> getQpoiForFwUpdate() override {
        if (qpois.empty()) return nullptr;
        for (auto& q : qpois)
            if (q->marked) return q;
        qpois.front()->marked = true;
        return qpois.front();
    }
    std::vector<std::shared_ptr<FwQpoi>> getQpoiDevices() override { return {qpois.begin(), qpois.end()}; }
    // A key counts as connected if it is the address of the remote or of any QPOI in the list.
    bool isConnected(const void* key) override {
        if (remote && key == remote.get()) return true;
        for (auto& q : qpois)
            if (key == q.get()) return true;
        return false;
    }
    // Opening adds one and closing subtracts one, so the count is 1 while one window is open.
    void setOpenedDialog() override { ++openDialogs; }
    void setClosedDialog() override { --openDialogs; }
    // std::map's operator[] inserts and returns an empty string for a kind with no entry.
    std::string getFirmwareData(int kind) override { return images[kind]; }
    std::string getFirmwareName(int kind) override { return names[kind]; }
    std::string getAppFileName(int kind) override { return appNames[kind]; }
    std::string getOtherQpoiFirmwareData() override { return otherQpoiImage; }

    std::shared_ptr<FakeRemote> remote;
    bool remoteReady = false;  // on, answering and idle: offered for paired-prop updates
    std::vector<std::shared_ptr<FakeQpoi>> qpois;
    std::map<int, std::string> images;
    std::map<int, std::string> names;
    std::map<int, std::string> appNames;
    std::string otherQpoiImage = "v3 image";
    int openDialogs = 0;
};

// Drives the wizard with its own operations to a state of a kind, making the device there on the way;
// a failure or success ends with a page of the device code. States 0 to 2 are reached with kind -1.
inline void driveTo(UpdateFwManager& wizard, FakeFwDevices& devices, int kind, int state) {
    // With no kind, only the two menu states need a call; any other state is left as the wizard
    // already is.
    if (kind == UPDATE_NONE) {
        if (state == UPDATE_QPOI_MENU) wizard.selectQpoiMenu();
        if (state == UPDATE_KX_MENU) wizard.selectKxMenu();
        return;
    }
    switch (kind) {
        case UPDATE_REMOTE:
            wizard.selectRemote();
            break;
        case UPDATE_KX1:
            wizard.selectKx1();
            break;
        case UPDATE_KX1_CUBE:
            wizard.selectKx1Cube();
            break;
        case UPDATE_KX2:
            wizard.selectKx2();
            break;
        case UPDATE_QPOI_CHIP:
            wizard.selectQpoiChip();
            break;
        case UPDATE_QPOI_KX_CHIP:
            wizard.selectQpoiKxChip();
            break;
    }
    // Past the device wait, the remote enters boot mode only for a remote update. It is then
    // marked ready and given a found UID, so the next update sees a device.
    if (state == UPDATE_WAIT_DEVICE) return;
    FakeRemote& remote = *devices.remote;
    remote.bootMode = kind == UPDATE_REMOTE;
    devices.remoteReady = true;
    remote.foundUid = "1F00";
    wizard.update();
    if (state == UPDATE_DEVICE_PRESENT) return;
    if (state == UPDATE_FILE_REJECTED) {
        // The chooser answers with an empty path, so selectFile gets no file.
        wizard.setFileChooser(
            [](const auto&, const auto&, const auto& answer) { answer(std::filesystem::path()); });
        wizard.selectFile();  // nothing chosen
        return;
    }
    wizard.startUpdate();
    if (state == UPDATE_UPDATING) return;
    // A QPOI chip update reports through the first QPOI's callback; every other kind reports
    // through the remote's. A true flag marks failure and false marks success.
    const FwPageCallback& report =
        kind == UPDATE_QPOI_CHIP ? devices.qpois.front()->pageCallback : remote.pageCallback;
    FormatedText page;
    if (state == UPDATE_FAILED) report(page.addStatusFailed("Error, cannot read data", ""), true);
    if (state == UPDATE_FINISHED) report(page.addStatusSuccess("The update has been finished!", ""), false);
    if (state == UPDATE_BOOTLOADER_UPDATED) remote.bootloaderCallback();
}

}  // namespace bw::test
