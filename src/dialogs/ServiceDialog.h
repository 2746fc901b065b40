#pragma once
// The device service dialog: every connected device, every prop paired with a remote controller and
// every entry a remote finds while pairing in one list, a filter column beside it (all, USB, one per
// remote), and the detail pane of the selected device with its information and commands.
//
// The dialog holds no device state: the filter and the selection are marks in the device list and
// the devices, so they survive rebuilds and reopening. The list, the filter column and the pane are
// rebuilt on opening, whenever the set of devices (their identities, not only their number) changes,
// and on the frame after a click on a filter button or a line.
//
// The main window builds it once and keeps it on the dialog stack for the run, and installs the
// hooks through which two pane buttons open the configurator and the firmware update wizard. Main
// thread only; draw and resize with the GL context current.

#include "dialogs/ServiceDetailContent.h"
#include "kit/ThreadCheck.h"
#include "ui/Dialog.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class DeviceList;
class ScrollableWindow;
class ServiceFilterContent;
class ServiceListContent;
class SimpleWindow;

class ServiceDialog : public Dialog {
public:
    // The detail panes in the order of their indices in the detail window.
    enum Pane { PANE_EMPTY, PANE_QPOI, PANE_SLAVE, PANE_MASTER, PANE_KX2, PANE_COUNT };

    // `clock` gives the seconds since the program's start for the pairing pulse (empty: the kit's).
    ServiceDialog(const DialogOptions& options, std::shared_ptr<DeviceList> devices,
                  std::function<double()> clock = {});
    ~ServiceDialog() override;

    void resize() override;
    void update() override;
    void draw() override;
    void onOpen() override;
    void onClose() override;
    // On the shown pane, under its information lines.
    void showNotice(const std::string& text) override;

    // Rebuilds the filter column and the list and shows the pane of the selected device.
    void setWindowsContent();
    void setHooks(ServiceHooks hooks);

    const std::string& getTitle() const { return BW_ON_MAIN_THREAD(title); }
    const std::shared_ptr<ServiceFilterContent>& getFilterContent() const {
        return BW_ON_MAIN_THREAD(filterContent);
    }
    const std::shared_ptr<ServiceListContent>& getListContent() const {
        return BW_ON_MAIN_THREAD(listContent);
    }
    const std::shared_ptr<ServiceDetailContent>& getPane(Pane pane) const {
        return BW_ON_MAIN_THREAD(panes[pane]);
    }
    // The pane the detail window shows.
    Pane getShownPane() const { return BW_ON_MAIN_THREAD(shownPane); }
    const kit::Rect& getFilterRect() const { return BW_ON_MAIN_THREAD(filterRect); }
    const kit::Rect& getListRect() const { return BW_ON_MAIN_THREAD(listRect); }
    const kit::Rect& getDetailRect() const { return BW_ON_MAIN_THREAD(detailRect); }
    // Rebuilds so far (tests).
    int getRebuildCount() const { return BW_ON_MAIN_THREAD(rebuilds); }

private:
    // What a device is, for noticing a device swapped for another within one scan: the device or
    // paired prop object itself, and for a pairing entry its remote and address.
    struct Identity {
        std::weak_ptr<const void> object;
        std::string address;
        bool operator==(const Identity& other) const;
    };
    std::vector<Identity> collectIdentities() const;

    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<ServiceHooks> hooks;
    kit::Rect filterRect, listRect, detailRect;
    std::shared_ptr<SimpleWindow> filterWindow;
    std::shared_ptr<ScrollableWindow> listWindow;
    std::shared_ptr<ScrollableWindow> detailWindow;
    std::shared_ptr<ServiceFilterContent> filterContent;
    std::shared_ptr<ServiceListContent> listContent;
    std::array<std::shared_ptr<ServiceDetailContent>, PANE_COUNT> panes;
    Pane shownPane = PANE_EMPTY;
    std::string title;
    std::vector<Identity> lastIdentities;
    bool refreshRequested = false;
    int rebuilds = 0;
};

}  // namespace bw
