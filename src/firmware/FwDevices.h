#pragma once
// The devices the firmware update wizard drives, as the wizard sees them: a remote controller with its
// firmware updater (its own update, and the update of a prop paired with it), a QPOI prop whose QPOI
// chip is written over USB, and the source that finds them and the firmware package's images.
//
// The wizard holds none of these between calls: it asks the source anew every frame, as the device
// list hands out fresh handles, so a device that leaves is simply no longer found. The views are made
// by the source on the main thread and used there; the device code behind them reports the end of an
// update through the page callback, on whatever thread it runs (the remote's I/O thread, a QPOI
// device thread, or at once on the calling thread when it refuses to start).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatedPageData.h"

namespace bw {

// The end of an update: the page to show and whether it reports a failure. Any thread.
using FwPageCallback = std::function<void(FormatedText page, bool failed)>;
// A prop's new boot loader has been installed; the prop must be restarted. Any thread.
using FwBootloaderCallback = std::function<void()>;

// A remote controller's firmware updater. Main thread.
class FwRemote {
public:
    virtual ~FwRemote() = default;

    // Identifies the remote behind the view (stable while it is connected), for presence checks.
    virtual const void* key() const = 0;
    // -1 while no update runs, 0 to 100 while one does.
    virtual int getStep() = 0;
    // The remote answered from its boot loader.
    virtual bool isBootMode() = 0;
    // The identifier of the prop found in update mode; empty while none.
    virtual std::string getFoundUid() = 0;
    // A prop found earlier was lost, or answered with a wrong identifier.
    virtual bool isUidLost() = 0;
    // The remote's own identifier; empty while unknown.
    virtual std::string getRemoteUid() = 0;
    // The page shown while an update runs (its title and the image's file name).
    virtual FormatedText getUpdateFilePage() = 0;

    // The remote's own update with an Intel HEX image.
    virtual void updateRemoteFw(const std::string& image, const std::string& fileName,
                                FwPageCallback callback) = 0;
    // Switches the remote into the paired-prop update mode for a kind and starts looking for the prop;
    // `retry` keeps the prop found before.
    virtual void prepareUpdateSlaveFw(FwPageCallback callback, int kind, bool retry) = 0;
    // Updates the found prop with the package's images.
    virtual void startSlaveUpdate(FwBootloaderCallback callback) = 0;
    // Updates the found prop with an image the user chose.
    virtual void setSlaveFirmware(const std::string& image, const std::string& fileName) = 0;
    // Resumes a paired-prop update after the prop's new boot loader was installed.
    virtual void uploadBootloader() = 0;
    // Ends the paired-prop update mode.
    virtual void endOfUpdateSlaveFw() = 0;
};

// A QPOI prop connected by USB. Main thread.
class FwQpoi {
public:
    virtual ~FwQpoi() = default;

    virtual const void* key() const = 0;
    virtual std::string getModelName() = 0;
    // "v" and the firmware version.
    virtual std::string getFirmwareText() = 0;
    virtual bool isV4Model() = 0;
    virtual bool isV3Model() = 0;
    // -1 before an update, 0 to 100 from its start.
    virtual int getProgress() = 0;
    // The page shown while the update runs.
    virtual FormatedText getUpdateInfoPage() = 0;
    // Writes an Intel HEX image into the QPOI chip; the end comes through the callback.
    virtual void setUpdateFw(const std::string& image, const std::string& fileName,
                             FwPageCallback callback) = 0;
    // The update asked the prop to restart and waits for its boot loader; nothing is written yet.
    virtual bool isWaitingForBootloader() = 0;
    // Gives up that wait, without a page; does nothing once the image is being written.
    virtual void cancelUpdate() = 0;

    // The mark of the prop chosen for the update in the wizard's list.
    virtual bool isMarked() = 0;
    virtual void setMarked(bool marked) = 0;
    // Flashes the prop's LEDs so the user can tell which one is chosen.
    virtual void ping() = 0;
};

// Where the wizard finds its devices and images. Main thread.
class FwDevices {
public:
    virtual ~FwDevices() = default;

    // The first remote controller that answers from its boot loader.
    virtual std::shared_ptr<FwRemote> getRemoteUpdatingFw() = 0;
    // The first remote controller that is on, answering and idle or programming a prop.
    virtual std::shared_ptr<FwRemote> getRemoteForFwUpdate() = 0;
    virtual bool isRemoteConnected() = 0;
    // The QPOI prop marked for the update; marks the first one when none is marked.
    virtual std::shared_ptr<FwQpoi> getQpoiForFwUpdate() = 0;
    // Every QPOI prop, in list order.
    virtual std::vector<std::shared_ptr<FwQpoi>> getQpoiDevices() = 0;
    // Whether the device with this key is still connected.
    virtual bool isConnected(const void* key) = 0;

    // The wizard's window opened or closed (the device list rescans more often while it is open).
    virtual void setOpenedDialog() = 0;
    virtual void setClosedDialog() = 0;

    // The package's image and file name for a kind (empty image when the package has none).
    virtual std::string getFirmwareData(int kind) = 0;
    virtual std::string getFirmwareName(int kind) = 0;
    // The package's application image name for a paired-prop kind ("firmware not found" without one).
    virtual std::string getAppFileName(int kind) = 0;
    // The image of the older (V3) QPOI chips.
    virtual std::string getOtherQpoiFirmwareData() = 0;
};

}  // namespace bw
