#pragma once
// A menu item bound to an owner's bool: choosing it flips the bool, and a check mark shows in the
// left column while the bool is true. The bool belongs to the owner, who outlives the item; a null
// pointer makes an item that never shows a mark and flips nothing.
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/MenuItem.h"

#include <string>

namespace bw {

class CheckboxMenuItem : public MenuItem {
public:
    CheckboxMenuItem(const std::string& text, bool* value);

    void drawIcons(float iconWidth) override;

    bool* getValue() const { return BW_ON_MAIN_THREAD(value); }

private:
    bool* value;
};

}  // namespace bw
