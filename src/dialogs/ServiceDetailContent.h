#pragma once
// The detail column of the device service dialog shows one pane at a time for the device selected in
// the list: its information lines and the commands that apply to it. ServiceDetailContent is the
// common base of the five panes (nothing selected, QPOI prop, KX2 prop, paired prop, remote
// controller); ServiceDetailEmpty, the pane for no selection, lives here too.
//
// A pane takes the selected device's handle from the device list at every rebuild and keeps it until
// the next one; every command goes through that handle at once, without a question. Two buttons open
// other dialogs through hooks the main window installs (ServiceHooks), so that the panes know nothing
// of those dialogs.
//
// The service dialog makes the panes once and owns them. Main thread only; draw with the GL context
// current.

#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ButtonOptions.h"
#include "ui/Content.h"
#include "ui/ImgButton.h"

#include <functional>
#include <memory>
#include <string>

namespace bw {

class DeviceHandle;
class DeviceList;

// What the panes' dialog buttons open. Either may be empty: the button then does nothing.
struct ServiceHooks {
    // The KX2 device configurator, on the device that carries the service mark.
    std::function<void()> openConfigurator;
    // The firmware update wizard.
    std::function<void()> openFirmwareUpdate;
};

class ServiceDetailContent : public Content {
public:
    static constexpr float COLUMN_WIDTH = 200;
    static constexpr float FONT_SIZE = 13;
    static constexpr kit::Color BACKGROUND{0.159f, 0.159f, 0.159f};
    static constexpr kit::ColorA OUTDATED_COLOR{1, 0.752f, 0, 1};

    // `title` is the dialog's title text, which the pane overwrites with the name of the device it
    // shows; `hooks` belongs to the dialog and is shared by its panes. Both outlive the pane.
    ServiceDetailContent(kit::Rect* area, const kit::Rect* viewport, std::shared_ptr<DeviceList> devices,
                         std::string* title, std::shared_ptr<const ServiceHooks> hooks);

    // The area becomes the viewport; the text cursor moves with it.
    void resize() override;
    // Remakes the pane's buttons for the device selected now; the dialog calls it whenever it shows
    // the pane.
    virtual void rebuild() { BW_ASSERT_MAIN_THREAD(); }

    // The "Update Firmware" button beside a firmware line at `step` below the cursor.
    void addUpdateButton(float step);
    // "Firmware: " and the firmware text, orange while the firmware is outdated.
    void drawFirmwareLine(kit::vec2 position);

    const std::shared_ptr<DeviceHandle>& getHandle() const { return BW_ON_MAIN_THREAD(handle); }
    const std::shared_ptr<ImgButton>& getUpdateButton() const { return BW_ON_MAIN_THREAD(updateButton); }
    // What went wrong with the last command given on this pane, or empty.
    const std::string& getNotice() const { return BW_ON_MAIN_THREAD(notice); }
    void setNotice(std::string text);
    static constexpr float NOTICE_BASELINE = 240;  // of the notice's first line, below the pane's top
    // The pane's command button with this text, or empty.
    std::shared_ptr<Button> findButton(const std::string& text) const;

protected:
    // Rebuild steps shared by the panes: removes every component and takes the handle again; with a
    // handle, writes its name into the title. Whether there is a handle.
    bool takeHandle();
    // A pane button, 147 × 25, placed from the pane's top-left (top) or bottom-left (bottom) corner.
    std::shared_ptr<Button> addButton(const std::string& text, kit::vec2 offset, bool bottom,
                                      Button::Callback callback, bool* disabled = nullptr);
    // A pane button that runs one command of the shown handle.
    std::shared_ptr<Button> addCommandButton(const std::string& text, kit::vec2 offset, bool bottom,
                                             void (DeviceHandle::*command)());
    // "Ping", bottom-aligned at the offset: makes the prop flash. A KX2 or QPOI prop whose port is busy
    // (an upload, a refresh) is not pinged; the pane then says so, since the prop stays dark.
    std::shared_ptr<Button> addPingButton(kit::vec2 offset, bool* disabled = nullptr);
    // "Factory Config", bottom-aligned at (7, 62): opens the configurator.
    std::shared_ptr<Button> addFactoryConfigButton();
    // Shows or hides a component; the pane redraws when that changes anything.
    void setShown(const std::shared_ptr<UiComponent>& component, bool shown);
    // Shows "Update Firmware" exactly while the device's firmware is outdated.
    void followFirmwareState();
    // One information line in white at `baseline` below the pane's top.
    void drawLine(const std::string& text, float baseline) const;
    // The pane's notice, whole, broken over as many lines as the column needs, in the outdated colour
    // below the information lines; nothing when there is none. A rebuild clears it.
    void drawNotice() const;

    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<DeviceHandle> handle;
    std::string* title;
    std::shared_ptr<const ServiceHooks> hooks;
    // The left end of the first information line's baseline, 7 right of and 20 below the area's
    // top-left corner.
    kit::vec2 cursor{0, 0};
    std::shared_ptr<ImgButton> updateButton;
    std::string notice;
};

// The pane shown when no device is selected.
class ServiceDetailEmpty : public ServiceDetailContent {
public:
    using ServiceDetailContent::ServiceDetailContent;
    static constexpr const char* TEXT = "No device selected";

    void draw() override;
    void rebuild() override;
};

}  // namespace bw
