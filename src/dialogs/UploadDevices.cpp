/*
 * Builds and maintains the upload dialog's device list: one row per upload handle of the device
 * list, plus the click rules for selecting devices and choosing the active one. The selection and
 * the active mark are set on the DeviceHandle objects; rows only display them and are marked dirty
 * after each change. Rows are rebuilt whenever the ordered identities of the upload handles differ
 * from builtFor_, not only when their number changes. anchor_ remembers the last clicked row index
 * for Shift ranges and is reset to -1 by each rebuild.
 */
#include "dialogs/UploadDevices.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <utility>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/QpoiDevice.h"
#include "comm/SlaveDevice.h"
#include "dialogs/UploadSelectDevice.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"

namespace bw {

UploadDevices::UploadDevices(kit::Rect* areaRect, const kit::Rect* viewportRect,
                             std::shared_ptr<DeviceList> deviceList)
    : Content(areaRect, viewportRect), deviceList_(std::move(deviceList)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.159f, 0.159f, 0.159f, 1};
    rebuild();
}

// The first non-null of the KX2, QPOI and paired-prop device objects is used. Its address stays
// the same across fresh handles of the same device, so addresses can be compared between frames.
const void* UploadDevices::identityOf(DeviceHandle& handle) {
    BW_ASSERT_MAIN_THREAD();
    if (auto kx2 = handle.getKx2Device()) return kx2.get();
    if (auto qpoi = handle.getQpoiDevice()) return qpoi.get();
    if (auto slave = handle.getSlaveDevice()) return slave.get();
    return nullptr;
}

std::vector<const void*> UploadDevices::uploadIdentities(DeviceList& deviceList) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<const void*> ids;
    for (const auto& handle : deviceList.getUploadHandles()) ids.push_back(identityOf(*handle));
    return ids;
}

void UploadDevices::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    // All three parallel collections are cleared together, since rows_, components and builtFor_
    // are indexed alike.
    rows_.clear();
    components.clear();
    builtFor_.clear();
    anchor_ = -1;
    const auto handles =
        deviceList_ ? deviceList_->getUploadHandles() : std::vector<std::shared_ptr<DeviceHandle>>{};
    for (std::size_t k = 0; k < handles.size(); ++k) {
        auto row = std::make_shared<UploadSelectDevice>(areaRect, viewportRect,
                                                        UploadSelectHandle::rowOffset(k), handles[k]);
        // A device's name is edited on its own: Tab stays in the row.
        row->getFocusGroup()->add(row);
        rows_.push_back(row);
        components.push_back(row);
        // Kept parallel to rows_, so update can compare the live identities with what the rows
        // show.
        builtFor_.push_back(identityOf(*handles[k]));
    }
    // Run after the rows exist, because deselectAll and deactivateAll act only on rows_.
    selectNewDevice();
    rowCount_ = static_cast<int>(rows_.size());
    layout();
}

void UploadDevices::layout() {
    BW_ASSERT_MAIN_THREAD();
    // The size follows the row count, so the scroll area matches the list.
    size = UploadSelectHandle::listSize(viewportRect ? viewportRect->width() : 0, rows_.size());
    // Places the area and resizes every row.
    Content::resize();
    dirty = true;
}

void UploadDevices::resize() {
    BW_ASSERT_MAIN_THREAD();
    layout();
}

void UploadDevices::update() {
    BW_ASSERT_MAIN_THREAD();
    if (deviceList_) {
        // The identities, not only their number: a prop swapped for another between two scans must not
        // leave a row acting on a device the user no longer sees.
        if (deviceList_->countUploadHandles() != rowCount_ || uploadIdentities(*deviceList_) != builtFor_)
            rebuild();
    }
    Content::update();
}

void UploadDevices::selectNewDevice() {
    BW_ASSERT_MAIN_THREAD();
    if (!deviceList_) return;
    const auto handles = deviceList_->getUploadHandles();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!handles[i]->isNew()) continue;
        // The new flag is cleared on every handle, so later rebuilds do not select that device
        // again and only the first new one wins.
        for (const auto& handle : handles) handle->clearNew();
        deselectAll();
        handles[i]->select();
        deactivateAll();
        handles[i]->setActive(true);
        anchor_ = static_cast<int>(i);
        return;
    }
}

void UploadDevices::ensureSelection() {
    BW_ASSERT_MAIN_THREAD();
    if (!deviceList_) return;
    const auto handles = deviceList_->getUploadHandles();
    if (handles.empty()) return;
    // An existing selection is kept as it is; only an empty one is filled.
    if (std::any_of(handles.begin(), handles.end(), [](const auto& h) { return h->isSelected(); })) return;
    handles.front()->select();
    handles.front()->setActive(true);
}

void UploadDevices::deselectAll() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& row : rows_) {
        row->getHandle()->deselect();
        row->setDirty();
    }
}

void UploadDevices::deactivateAll() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& row : rows_) {
        row->getHandle()->setActive(false);
        row->setDirty();
    }
}

void UploadDevices::selectRange(int a, int b) {
    BW_ASSERT_MAIN_THREAD();
    const int last = static_cast<int>(rows_.size()) - 1;
    // The indices are clamped to the rows: with 4 rows, selectRange(5, 2) selects rows 2 and 3.
    // With no rows, from is 0 and to is -1, so nothing is selected.
    const int from = std::max(std::min(a, b), 0);
    const int to = std::min(std::max(a, b), last);
    for (int i = from; i <= to; ++i) {
        rows_[static_cast<std::size_t>(i)]->getHandle()->selectAndPing();
        rows_[static_cast<std::size_t>(i)]->setDirty();
    }
}

void UploadDevices::activateFirstSelected() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& row : rows_) {
        if (row->getHandle()->isSelected()) {
            row->getHandle()->setActive(true);
            row->setDirty();
            return;
        }
    }
}

void UploadDevices::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // The rows are copied: a row's own reaction never rebuilds the list, but the copy keeps that safe.
    const auto rows = rows_;
    for (const auto& row : rows) row->mouseDown(event);
    // A click one of the rows handled itself, such as one in its name field, does not change the
    // selection.
    if (event.handled()) return;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const auto& row = rows[n];
        if (!row->hitTest(event)) continue;
        const int i = static_cast<int>(n);
        DeviceHandle& handle = *row->getHandle();
        if (event.shift()) {
            deselectAll();
            // A Shift+click with no anchor selects only the clicked row and makes it the anchor.
            // Otherwise the anchor stays put, so repeated Shift+clicks resize the range from the
            // same row.
            if (anchor_ == -1) {
                anchor_ = i;
                handle.selectAndPing();
            } else {
                selectRange(i, anchor_);
            }
            deactivateAll();
            handle.setActive(true);
            row->setDirty();
        } else if (event.ctrl()) {
            const bool wasActive = handle.isActive();
            if (handle.isSelected())
                handle.deselect();
            else
                handle.selectAndPing();
            row->setDirty();
            if (handle.isSelected()) {
                deactivateAll();
                handle.setActive(true);
            } else if (wasActive) {
                handle.setActive(false);
                activateFirstSelected();
            }
            anchor_ = i;
        } else {
            deselectAll();
            deactivateAll();
            handle.selectAndPing();
            handle.setActive(true);
            row->setDirty();
            anchor_ = i;
        }
    }
}

void UploadDevices::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& row : rows_) row->mouseUp(event);
}

void UploadDevices::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // The whole viewport is filled first, so the space below the last row shows the list's
    // background.
    if (viewportRect) Draw::fillRect(*viewportRect, backgroundColor);
    for (const auto& row : rows_) row->draw();
}

}  // namespace bw
