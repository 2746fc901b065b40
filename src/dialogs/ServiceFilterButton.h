#pragma once
// The buttons of the service dialog's filter column: "All" devices, the props on USB, and one per
// connected remote controller for its group. A button is lit while its filter is the one in force;
// the filter itself lives in the device list (its USB flag) and in the remotes (their filter marks),
// so it outlives the dialog. A press sets the filter and asks the dialog to rebuild through the
// refresh callback; it does not consume the press.
//
// Owned by ServiceFilterContent. Main thread only; draw with the GL context current.

#include "ui/UiComponent.h"

#include <functional>
#include <memory>

namespace bw {

class DeviceList;
class RemoteDevice;

class ServiceFilterButton : public UiComponent {
public:
    static constexpr float WIDTH = 25;
    static constexpr float HEIGHT = 30;

    ServiceFilterButton(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                        std::shared_ptr<DeviceList> devices, std::function<void()> refresh);

    void mouseDown(kit::MouseEvent& event) override;
    // Makes this button's filter the one in force.
    virtual void select() = 0;
    // Whether this button's filter is the one in force.
    virtual bool isSelected() = 0;

protected:
    // Fills the button in the background of its current look; returns the foreground colour.
    kit::ColorA drawBackground();

    std::shared_ptr<DeviceList> devices;
    std::function<void()> refresh;
};

class ServiceFilterButtonAll : public ServiceFilterButton {
public:
    using ServiceFilterButton::ServiceFilterButton;
    void draw() override;
    void select() override;
    bool isSelected() override;
};

class ServiceFilterButtonUsb : public ServiceFilterButton {
public:
    using ServiceFilterButton::ServiceFilterButton;
    void draw() override;
    void select() override;
    bool isSelected() override;
};

class ServiceFilterButtonRemote : public ServiceFilterButton {
public:
    ServiceFilterButtonRemote(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                              std::shared_ptr<DeviceList> devices, std::function<void()> refresh,
                              std::shared_ptr<RemoteDevice> remote);
    void draw() override;
    void select() override;
    bool isSelected() override;

private:
    std::shared_ptr<RemoteDevice> remote;
};

}  // namespace bw
