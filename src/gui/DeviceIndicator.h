#pragma once
// The small widget that tells the user whether props or remote controllers are connected: an icon and
// a one-line text, recomputed every frame from the device registry. In the status bar it reads "No
// device connected" or "Connected devices: " with the count, turns amber with a warning icon while
// some device's firmware is out of date, and a click on it opens the device service dialog. In upload
// mode (the upload dialog's copy) it names the device active for the upload instead, and has no
// tooltip, no click and no firmware warning.
//
// The registry is read through a DeviceIndicator::Source, built from the shared DeviceList (whose
// queries take the device-list mutex) or, in tests, from plain functions. The owner (a content)
// outlives the indicator and keeps its parent and clip rectangles. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/UiComponent.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bw {

class DeviceList;

struct DeviceIndicatorOptions {
    int horizontalAlign = 0;
    int verticalAlign = 0;
    kit::ColorA noDeviceIconColor{0.442f, 0.442f, 0.458f, 1};
    kit::ColorA deviceIconColor{0, 1, 0, 1};
    kit::ColorA warningIconColor{1, 0.752f, 0, 1};
    kit::ColorA noDeviceTextColor{0.442f, 0.442f, 0.458f, 1};
    kit::ColorA deviceTextColor{1, 1, 1, 1};
    kit::ColorA warningTextColor{1, 0.752f, 0, 1};
    bool uploadMode = false;
};

class DeviceIndicator : public UiComponent {
public:
    static constexpr float ICON_WIDTH = 27;
    static constexpr float ICON_HEIGHT = 19;
    static constexpr float FONT_SIZE = 13;

    // The device that is active for an upload, as the indicator names it.
    struct ActiveDevice {
        std::string name;
        std::string firmware;  // empty: not shown
        bool slave = false;    // a prop paired to a remote controller
        bool online = true;    // a paired prop in range
    };
    // What the indicator reads each frame. An empty function reads as nothing: no device, no
    // outdated firmware, no active upload device.
    struct Source {
        std::function<int()> deviceCount;
        std::function<bool()> outdatedFirmware;
        std::function<std::optional<ActiveDevice>()> activeUploadDevice;
    };
    // The registry's queries; a null registry reads as "no device".
    static Source sourceOf(std::shared_ptr<DeviceList> deviceList);

    DeviceIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 position,
                    std::shared_ptr<DeviceList> deviceList, const DeviceIndicatorOptions& options);
    DeviceIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 position, Source source,
                    const DeviceIndicatorOptions& options);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;

    // Recomputes the text, the icon and the colours from the registry and the hover state.
    void updateStatus();
    // A device's name, followed by a blank and its firmware text when there is one.
    static std::string deviceLabel(const std::string& name, const std::string& firmware);

    // The shared icon of the state: "handleUsb.png", "handleRemote.png" or "handleNotInRange.png".
    enum class Icon { Usb, Remote, NotInRange };

    const std::string& getText() const { return BW_ON_MAIN_THREAD(statusText); }
    const std::string& getTooltip() const { return BW_ON_MAIN_THREAD(tooltipText); }
    Icon getIcon() const { return BW_ON_MAIN_THREAD(icon); }
    const kit::ColorA& getIconColor() const { return BW_ON_MAIN_THREAD(iconColor); }
    const kit::ColorA& getTextColor() const { return BW_ON_MAIN_THREAD(textColor); }
    bool isWarningShown() const;
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }
    const kit::Rect& getWarningIconRect() const { return BW_ON_MAIN_THREAD(warningIconRect); }
    const kit::Rect& getStatusIconRect() const { return BW_ON_MAIN_THREAD(statusIconRect); }
    kit::vec2 getTextPosition() const { return BW_ON_MAIN_THREAD(textPosition); }

private:
    int readCount() const;
    bool readOutdated() const;

    Source source;
    DeviceIndicatorOptions options;
    Icon icon = Icon::Usb;
    std::string statusText;
    std::string shownText;  // the text the layout was made for
    std::string tooltipText;
    kit::ColorA iconColor;
    kit::ColorA textColor;
    kit::Rect warningIconRect;
    kit::Rect statusIconRect;
    kit::vec2 textPosition{0, 0};
    int cachedCount = -1;
    bool cachedWarning = false;
    bool hovered = false;
    bool cachedHovered = false;
};

}  // namespace bw
