/*
 * Builds three windows side by side, for the filter column, the device list and the detail panes,
 * and gives each its content. The detail window holds one pane per device kind, added in Pane
 * order, and only the pane matching the selected handle is active. All panes share the detail
 * window's rects, the dialog's title string and one hooks object through pointers. Each frame,
 * update rebuilds through setWindowsContent when the collected device identities differ from those
 * of the last build, or when a click has set refreshRequested. setWindowsContent rebuilds the
 * filter column and the list, then picks, activates and rebuilds one pane.
 */
#include "dialogs/ServiceDialog.h"

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "core/Colors.h"
#include "core/Globals.h"
#include "dialogs/ServiceDetailKx2.h"
#include "dialogs/ServiceDetailMaster.h"
#include "dialogs/ServiceDetailQpoi.h"
#include "dialogs/ServiceDetailSlave.h"
#include "dialogs/ServiceFilterContent.h"
#include "dialogs/ServiceListContent.h"
#include "kit/Log.h"
#include "ui/Draw.h"
#include "ui/ScrollableWindow.h"
#include "ui/SimpleWindow.h"

#include <utility>

namespace bw {

// Two entries match when their weak pointers share an owner (neither orders before the other) and
// their addresses are equal. A new object put in place of an old one therefore differs even if
// nothing else about it has changed. Device and slave entries carry an empty address, so for them
// only the owner decides.
bool ServiceDialog::Identity::operator==(const Identity& other) const {
    return !object.owner_before(other.object) && !other.object.owner_before(object) &&
           address == other.address;
}

ServiceDialog::ServiceDialog(const DialogOptions& options, std::shared_ptr<DeviceList> devices,
                             std::function<double()> clock)
    : Dialog(options), devices(std::move(devices)), hooks(std::make_shared<ServiceHooks>()) {
    // Runs first so that the three rects hold a layout before the windows are given pointers to
    // them. Later resizes change the rects in place, and the windows follow.
    resize();
    filterWindow = std::make_shared<SimpleWindow>(&filterRect);
    listWindow = std::make_shared<ScrollableWindow>(&listRect);
    detailWindow = std::make_shared<ScrollableWindow>(&detailRect);
    listWindow->setWheelVertical();
    listWindow->horizontalBar.disabled = true;
    listWindow->verticalBar.alwaysShown = true;
    listWindow->setScrollbarStyle(ScrollbarStyle::dialogList());
    detailWindow->setWheelVertical();
    detailWindow->horizontalBar.disabled = true;
    detailWindow->setScrollbarStyle(ScrollbarStyle::dialogList());
    // onOpen marks the active contents dirty in this order.
    windows = {filterWindow, listWindow, detailWindow};

    // The callbacks only set the request: a click must not rebuild the list it is being delivered to.
    const auto refresh = [this] { refreshRequested = true; };
    filterContent = std::make_shared<ServiceFilterContent>(
        filterWindow->getAreaRectPointer(), filterWindow->getViewRectPointer(), this->devices, refresh);
    filterWindow->addContent(filterContent);
    listContent = std::make_shared<ServiceListContent>(listWindow->getAreaRectPointer(),
                                                       listWindow->getViewRectPointer(), this->devices,
                                                       refresh, std::move(clock));
    listWindow->addContent(listContent);

    kit::Rect* area = detailWindow->getAreaRectPointer();
    const kit::Rect* view = detailWindow->getViewRectPointer();
    // Every pane gets the same area and view pointers and writes into the dialog's one title.
    panes[PANE_EMPTY] = std::make_shared<ServiceDetailEmpty>(area, view, this->devices, &title, hooks);
    panes[PANE_QPOI] = std::make_shared<ServiceDetailQpoi>(area, view, this->devices, &title, hooks);
    panes[PANE_SLAVE] = std::make_shared<ServiceDetailSlave>(area, view, this->devices, &title, hooks);
    panes[PANE_MASTER] = std::make_shared<ServiceDetailMaster>(area, view, this->devices, &title, hooks);
    panes[PANE_KX2] = std::make_shared<ServiceDetailKx2>(area, view, this->devices, &title, hooks);
    // Added in array order, so a pane's index in the detail window equals its Pane value, which
    // setActiveContent relies on.
    for (const auto& pane : panes) detailWindow->addContent(pane);

    setWindowsContent();
}

ServiceDialog::~ServiceDialog() = default;

void ServiceDialog::showNotice(const std::string& text) {
    // Goes to whichever pane setWindowsContent chose last; nothing happens if that slot is empty.
    if (const auto& pane = panes[shownPane]) pane->setNotice(text);
}

// Assigns into the shared object rather than replacing the pointer, so the panes see the new hooks
// without being rebuilt.
void ServiceDialog::setHooks(ServiceHooks newHooks) {
    *hooks = std::move(newHooks);
}

void ServiceDialog::resize() {
    updateRect();
    // The columns take the height minus 95, starting 60 below the top: with y1 = 100 and a height
    // of 500 they run from 160 to 565. Across the width they are 35, 740 and 200 wide.
    const float h = rect.height() - 95;
    const float top = rect.y1 + 60;
    filterRect = {rect.x1, top, rect.x1 + 35, top + h};
    listRect = {rect.x1 + 35, top, rect.x1 + 775, top + h};
    detailRect = {rect.x1 + 775, top, rect.x1 + 975, top + h};
    Dialog::resize();
}

// The order is: connected devices, then for each remote its slaves followed by its pairing
// addresses. The vector comparison in update is ordered, so a reordering also triggers a rebuild.
std::vector<ServiceDialog::Identity> ServiceDialog::collectIdentities() const {
    std::vector<Identity> identities;
    for (const auto& device : devices->getDevices()) identities.push_back({device, {}});
    for (const auto& remote : devices->getRemoteDevices()) {
        for (const auto& slave : remote->getAllSlaves()) identities.push_back({slave, {}});
        for (const auto& address : remote->getPairingAddresses()) identities.push_back({remote, address});
    }
    return identities;
}

void ServiceDialog::update() {
    // A hidden dialog skips the checks; onOpen rebuilds when it is shown again.
    if (!showing) return;
    // A device swapped for another within one scan leaves the number of entries as it was, so the
    // entries are compared by what they stand for.
    if (collectIdentities() != lastIdentities) setWindowsContent();
    if (refreshRequested) {
        // The flag is cleared before the rebuild, so a request made during it is kept for the next
        // frame.
        refreshRequested = false;
        setWindowsContent();
    }
    Dialog::update();
}

void ServiceDialog::setWindowsContent() {
    ++rebuilds;
    // Taken at every rebuild, including those from onOpen and refresh, so update always compares
    // against what is on screen.
    lastIdentities = collectIdentities();
    filterContent->build();
    listContent->build();
    // Every pane is hidden before one is activated, so at most one is shown.
    Content::hideAll(detailWindow->getContents());

    const auto handle = devices->getSelectedServiceHandle();
    Pane pane = PANE_EMPTY;
    const char* log = "EMPTY CONTENT";
    // The first kind that matches wins. No handle, or a handle of none of the four kinds, leaves
    // the empty pane.
    if (handle && handle->isQpoi()) {
        pane = PANE_QPOI;
        log = "USB QPOI CONTENT";
    } else if (handle && handle->isSlave()) {
        pane = PANE_SLAVE;
        log = "SLAVE CONTENT";
    } else if (handle && handle->isMaster()) {
        pane = PANE_MASTER;
        log = "MASTER CONTENT";
    } else if (handle && handle->isKx2()) {
        pane = PANE_KX2;
        log = "KX2 CONTENT";
    }
    shownPane = pane;
    detailWindow->setActiveContent(pane);
    // Only the chosen pane is rebuilt; the others keep their state while hidden.
    panes[pane]->rebuild();
    KIT_LOG_INFO(log);
}

void ServiceDialog::onOpen() {
    for (const auto& window : windows) {
        // Marks what was shown before closing for a redraw; the rebuild follows.
        if (const auto& content = window->getActiveContent()) content->setDirty();
    }
    setWindowsContent();
    devices->setOpenedDialog();
}

void ServiceDialog::onClose() {
    // Ends any renaming without committing it: the lines are made again at the next opening.
    globFocusedId = -1;
    // Tells the device list that the dialog is closed, matching setOpenedDialog in onOpen.
    devices->setClosedDialog();
}

void ServiceDialog::draw() {
    if (!showing) return;
    drawFrame(kit::ColorA(COLOR_PANEL));

    const kit::ColorA white{1, 1, 1, 1};
    const auto header = [&](const std::string& text, kit::vec2 corner) {
        // Each header sits 13 above its corner and 7 to its right.
        Draw::drawText(text, {corner.x + 7, corner.y - 13}, white, 13);
    };
    header("Name", listRect.upperLeft());
    for (int k = 0; k < 4; ++k) {
        // The columns are placed by the list content at its viewport's right edge, so the bank
        // headers follow them as the width changes.
        const kit::Rect& column = listContent->getColumn(k);
        header("Show " + std::to_string(k + 1), {column.x1, listRect.y1});
    }
    // A pane writes this title through the pointer it was given at construction.
    header(title, detailRect.upperLeft());
    Draw::popViewport();
}

}  // namespace bw
