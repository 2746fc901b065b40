#pragma once
// The upload dialog's device list: one row per device that takes uploads, in the device list's order
// (QPOI props, KX2 props, then the props paired with each remote controller). A click selects one
// device, Shift+click a range from the last clicked row, Ctrl+click toggles one; the clicked device
// becomes the active one, whose banks the bank column shows. Every device that a click selects
// flashes its LEDs. A newly connected prop becomes the only selected and the active device once the
// list has been rebuilt.
//
// The selection and the active mark live in the devices, so they survive the rebuilding of the list
// and the closing of the dialog. The list is rebuilt whenever the set of devices changes, also when
// one device was swapped for another between two frames.
//
// The dialog's devices window owns the content. Main thread only.

#include <memory>
#include <vector>

#include "kit/ThreadCheck.h"
#include "ui/Content.h"

namespace bw {

class DeviceHandle;
class DeviceList;
class UploadSelectDevice;

class UploadDevices : public Content {
public:
    UploadDevices(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<DeviceList> deviceList);

    void update() override;
    void resize() override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void draw() override;

    void rebuild();
    void layout();
    // Without any selected device: selects the first (no flash) and makes it active.
    void ensureSelection();
    // Makes the first newly connected device the only selected and the active one (no flash).
    void selectNewDevice();
    void deselectAll();
    void deactivateAll();
    // Selects (with a flash) the rows from a to b, in either order.
    void selectRange(int a, int b);
    void activateFirstSelected();

    // What a handle stands for: the device or paired prop behind it, the same for every fresh handle
    // of it; nullptr for a handle of no known kind.
    static const void* identityOf(DeviceHandle& handle);
    // The identities of the device list's upload handles, in order.
    static std::vector<const void*> uploadIdentities(DeviceList& deviceList);

    const std::vector<std::shared_ptr<UploadSelectDevice>>& getRows() const {
        return BW_ON_MAIN_THREAD(rows_);
    }
    int getAnchor() const { return BW_ON_MAIN_THREAD(anchor_); }

private:
    std::shared_ptr<DeviceList> deviceList_;
    std::vector<std::shared_ptr<UploadSelectDevice>> rows_;
    // The devices the rows were built for; a change of this set (not only of its size) rebuilds.
    std::vector<const void*> builtFor_;
    int rowCount_ = 0;
    int anchor_ = -1;
};

}  // namespace bw
