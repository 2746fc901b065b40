/*
 * Lists QPOI props for the wizard. Each getItems call wraps every device from FwDevices in a new
 * SelectQpoiItem. An item's selection lives in the device's mark rather than in the item, so it
 * survives the items being rebuilt. The column layout comes from makeOptions, which is static so
 * it can run before the base constructor.
 */
#include "firmware/QpoiSelector.h"

#include "kit/ThreadCheck.h"

namespace bw {

std::vector<std::string> SelectQpoiItem::getTexts() {
    BW_ASSERT_MAIN_THREAD();
    // One text per column, in the order of the column titles.
    return {device_->getModelName(), device_->getFirmwareText()};
}

void SelectQpoiItem::select() {
    BW_ASSERT_MAIN_THREAD();
    device_->setMarked(true);
    device_->ping();
}

void SelectQpoiItem::deselect() {
    BW_ASSERT_MAIN_THREAD();
    // Clears only this prop's mark; no ping is sent.
    device_->setMarked(false);
}

bool SelectQpoiItem::isSelected() {
    BW_ASSERT_MAIN_THREAD();
    // Read from the device each time, so an item made after the mark was set still shows it as
    // selected.
    return device_->isMarked();
}

ScrollableSelectorOptions QpoiSelector::makeOptions() {
    BW_ASSERT_MAIN_THREAD();
    ScrollableSelectorOptions options;
    options.horizontalAlign = ALIGN_CENTER;
    options.verticalAlign = ALIGN_TOP;
    options.width = 300;
    options.visibleRows = 6;
    options.rowHeight = 20;
    options.columnWidth = 160;
    options.columnTitles = {"Device:", "Current firmware:"};
    return options;
}

QpoiSelector::QpoiSelector(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                           FwDevices* devices)
    : ScrollableSelector(parentRect, clipRect, offset, makeOptions()), devices_(devices) {
    BW_ASSERT_MAIN_THREAD();
}

std::vector<std::shared_ptr<SelectorItem>> QpoiSelector::getItems() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<SelectorItem>> items;
    for (auto& device : devices_->getQpoiDevices()) items.push_back(std::make_shared<SelectQpoiItem>(device));
    return items;
}

unsigned QpoiSelector::getItemCount() {
    BW_ASSERT_MAIN_THREAD();
    // Asks the devices again instead of reusing getItems' result, so the count reflects the list
    // at this call.
    return static_cast<unsigned>(devices_->getQpoiDevices().size());
}

}  // namespace bw
