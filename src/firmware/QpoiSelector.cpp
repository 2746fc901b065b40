#include "firmware/QpoiSelector.h"

namespace bw {

std::vector<std::string> SelectQpoiItem::getTexts() {
    return {device_->getModelName(), device_->getFirmwareText()};
}

void SelectQpoiItem::select() {
    device_->setMarked(true);
    device_->ping();
}

void SelectQpoiItem::deselect() {
    device_->setMarked(false);
}

bool SelectQpoiItem::isSelected() {
    return device_->isMarked();
}

ScrollableSelectorOptions QpoiSelector::makeOptions() {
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
    : ScrollableSelector(parentRect, clipRect, offset, makeOptions()), devices_(devices) {}

std::vector<std::shared_ptr<SelectorItem>> QpoiSelector::getItems() {
    std::vector<std::shared_ptr<SelectorItem>> items;
    for (auto& device : devices_->getQpoiDevices()) items.push_back(std::make_shared<SelectQpoiItem>(device));
    return items;
}

unsigned QpoiSelector::getItemCount() {
    return static_cast<unsigned>(devices_->getQpoiDevices().size());
}

}  // namespace bw
