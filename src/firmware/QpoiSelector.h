#pragma once
// The list of the QPOI props connected by USB in the firmware wizard, from which the user picks the
// prop whose QPOI chip is updated: one row per prop with its model and firmware. Selecting a row marks
// that prop for the update and makes it blink; the marked prop is the one the wizard updates.
//
// Owned by the wizard window's content. Main thread. The rows are made anew whenever the list asks
// for them; a row holds its prop only while it exists.

#include <memory>
#include <string>
#include <vector>

#include "firmware/FwDevices.h"
#include "ui/ScrollableSelector.h"

namespace bw {

class SelectQpoiItem : public SelectorItem {
public:
    explicit SelectQpoiItem(std::shared_ptr<FwQpoi> device) : device_(std::move(device)) {}

    // The model name and the firmware text.
    std::vector<std::string> getTexts() override;
    // Marks the prop for the update and makes it blink.
    void select() override;
    void deselect() override;
    bool isSelected() override;

private:
    std::shared_ptr<FwQpoi> device_;
};

class QpoiSelector : public ScrollableSelector {
public:
    // The devices belong to the wizard, which outlives the window.
    QpoiSelector(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                 FwDevices* devices);

    std::vector<std::shared_ptr<SelectorItem>> getItems() override;
    unsigned getItemCount() override;

    static ScrollableSelectorOptions makeOptions();

private:
    FwDevices* devices_;
};

}  // namespace bw
