#pragma once
// A thin line between groups of menu items: 10 points high, never enabled, chooses nothing.
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/AbstractMenuItem.h"

namespace bw {

class SeparatorMenuItem : public AbstractMenuItem {
public:
    SeparatorMenuItem();

    float height() const override { return BW_ON_MAIN_THREAD(10); }
    void draw(float iconWidth) override;
};

}  // namespace bw
