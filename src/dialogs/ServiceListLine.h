#pragma once
// One line of the service dialog's device list: a connected device, a prop paired with a remote
// controller, or an entry a remote found while pairing. It shows the device's name in a field that
// renames KX2 props and online paired props, the shows in its four banks, the battery of a paired
// prop, a warning for outdated firmware, and a pulse while a remote pairs. A click selects the
// device for the service panes and makes it flash.
//
// The line keeps the handle it was made with until the list is rebuilt, and follows the device
// through it every frame. What it changes lives in the devices (the service mark, the name); asking
// the dialog to rebuild goes through the refresh callback, which only sets a request.
//
// Owned by ServiceListContent. Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "ui/Focusable.h"
#include "ui/UiComponent.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class DeviceHandle;
class DeviceList;
class TextArray;

class ServiceListLine : public UiComponent, public Focusable {
public:
    static constexpr float WIDTH = 740;
    static constexpr float HEIGHT = 30;
    static constexpr float NAME_WIDTH = 160;
    static constexpr float BANK_NAME_WIDTH = 126;
    static constexpr double BLINK_PERIOD = 0.56;  // seconds
    static constexpr kit::ColorA OFFLINE_COLOR{0.44f, 0.44f, 0.44f, 1};
    static constexpr kit::ColorA BROADCAST_COLOR{0, 1, 1, 1};
    static constexpr kit::ColorA WARNING_COLOR{1, 0.752f, 0, 1};

    // Seconds since the program's start, read for the pairing pulse; tests install their own.
    using Clock = std::function<double()>;

    ServiceListLine(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                    std::shared_ptr<DeviceList> devices, std::shared_ptr<DeviceHandle> handle,
                    std::function<void()> refresh, Clock clock = {});
    ~ServiceListLine() override;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    bool needsRedraw() override;

    // Shows the device's full name in the field and starts editing it.
    void focus() override;
    // Commits the name, as Enter does.
    void blur() override { BW_ON_MAIN_THREAD(commit()); }

    const std::shared_ptr<DeviceHandle>& getHandle() const { return BW_ON_MAIN_THREAD(handle); }
    const TextArray& getNameField() const;
    bool isEditing() const;
    const std::array<std::string, 4>& getBankTexts() const { return BW_ON_MAIN_THREAD(bankTexts); }
    const kit::Rect& getBatteryRect() const { return BW_ON_MAIN_THREAD(batteryRect); }
    const kit::Rect& getWarningRect() const { return BW_ON_MAIN_THREAD(warningRect); }
    bool isBlinking() const { return BW_ON_MAIN_THREAD(blinking); }
    const kit::ColorA& getBlinkColor() const { return BW_ON_MAIN_THREAD(blinkColor); }
    // The width of the battery bar for the current level, 0 when none is drawn.
    float getBatteryBarWidth();
    // The colours the next draw takes: background, text and warning tint.
    kit::ColorA getBackgroundColor() const;
    kit::ColorA getTextColor();

private:
    // Fits the device's name into the field's width less the icons' room.
    void layoutName();
    void readBankNames();
    // Ends the edit and renames the device when the text differs from its name.
    void commit();
    bool canRename();
    double now() const;

    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<DeviceHandle> handle;
    std::function<void()> refresh;
    Clock clock;
    class NameField;
    std::shared_ptr<NameField> nameField;

    std::string lastName;
    bool lastOutdated = false;
    std::vector<std::string> bankNames;
    std::array<std::string, 4> bankTexts;
    bool hovered = false;
    bool blinking = false;
    kit::ColorA blinkColor{1, 1, 1, 0};
    double blinkStart = 0;
    kit::Rect batteryRect;
    kit::Rect warningRect;
};

}  // namespace bw
