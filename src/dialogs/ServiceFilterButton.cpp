/*
 * Implements the filter buttons. The base class handles the press and paints the lit or unlit
 * background, and each subclass supplies select and isSelected, which write and read filter marks
 * held in the device list or in a remote. Every select first calls clearServiceFilter, so the last
 * press decides which button reads as lit. The buttons keep no filter state of their own, which is
 * why a rebuilt column still shows the right button lit.
 */
#include "dialogs/ServiceFilterButton.h"

#include "comm/DeviceList.h"
#include "comm/RemoteDevice.h"
#include "kit/ThreadCheck.h"
#include "timeline/SharedTextures.h"
#include "ui/Draw.h"

#include <utility>

namespace bw {

ServiceFilterButton::ServiceFilterButton(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                         kit::vec2 offset, std::shared_ptr<DeviceList> devices,
                                         std::function<void()> refresh)
    : UiComponent(parentRect, clipRect, offset, ALIGN_RIGHT, ALIGN_TOP),
      devices(std::move(devices)),
      refresh(std::move(refresh)) {
    BW_ASSERT_MAIN_THREAD();
    // A fixed 25 by 30 box, aligned to the parent's top right and placed by its offset.
    size = {0, 0, WIDTH, HEIGHT};
    resize();
}

void ServiceFilterButton::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // The press is ignored if it is already handled, is not a left press, lands on a hidden button
    // or lands outside the bounds. A press that is acted on is still not marked handled.
    if (event.handled() || !event.isLeft() || !isVisible() || !bounds.contains(kit::vec2(event.pos())))
        return;
    select();
    // The dialog's callback only flags a rebuild for its next update, so this button is not
    // destroyed while it handles the press.
    if (refresh) refresh();
}

kit::ColorA ServiceFilterButton::drawBackground() {
    BW_ASSERT_MAIN_THREAD();
    const bool lit = isSelected();
    Draw::fillRect(bounds,
                   lit ? kit::ColorA{0.2421f, 0.2421f, 0.2578f, 1} : kit::ColorA{0.08f, 0.08f, 0.08f, 1});
    return lit ? kit::ColorA{1, 1, 1, 1} : kit::ColorA{0.355f, 0.355f, 0.355f, 1};
}

void ServiceFilterButtonAll::draw() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ColorA foreground = drawBackground();
    Draw::drawText("All", {bounds.x1 + 5, bounds.y1 + 20}, foreground, 13);
}

void ServiceFilterButtonAll::select() {
    BW_ASSERT_MAIN_THREAD();
    devices->clearServiceFilter();
    dirty = true;
}

bool ServiceFilterButtonAll::isSelected() {
    BW_ASSERT_MAIN_THREAD();
    // Lit only when neither the USB flag nor any remote's filter is set.
    return !devices->usbFilter && !devices->isRemoteFilterSet();
}

void ServiceFilterButtonUsb::draw() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ColorA foreground = drawBackground();
    // Without the texture only the background is drawn.
    if (const auto& texture = sharedTexture(SharedTexture::FilterUsb))
        Draw::drawTexture(texture, bounds, foreground);
}

void ServiceFilterButtonUsb::select() {
    BW_ASSERT_MAIN_THREAD();
    devices->clearServiceFilter();
    devices->usbFilter = true;
    dirty = true;
}

bool ServiceFilterButtonUsb::isSelected() {
    BW_ASSERT_MAIN_THREAD();
    return devices->usbFilter;
}

ServiceFilterButtonRemote::ServiceFilterButtonRemote(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                                     kit::vec2 offset, std::shared_ptr<DeviceList> devices,
                                                     std::function<void()> refresh,
                                                     std::shared_ptr<RemoteDevice> remote)
    : ServiceFilterButton(parentRect, clipRect, offset, std::move(devices), std::move(refresh)),
      remote(std::move(remote)) {
    BW_ASSERT_MAIN_THREAD();
}

void ServiceFilterButtonRemote::draw() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ColorA foreground = drawBackground();
    if (const auto& texture = sharedTexture(SharedTexture::FilterRemote))
        Draw::drawTexture(texture, bounds, foreground);
}

void ServiceFilterButtonRemote::select() {
    BW_ASSERT_MAIN_THREAD();
    devices->clearServiceFilter();
    // The filter is this remote's own flag, so the button for another remote stays unlit.
    remote->serviceFilter = true;
    dirty = true;
}

bool ServiceFilterButtonRemote::isSelected() {
    BW_ASSERT_MAIN_THREAD();
    return remote->serviceFilter;
}

}  // namespace bw
