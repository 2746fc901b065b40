#pragma once
// An item of a menu bar: a text with optional icons that pulls its menu down (or up) when clicked.
// It is enabled only while its bar is active. A hovered item of an inactive bar is filled in the
// highlight colour; the pulled-down item of an active bar is filled in the menu colour and framed
// on the three sides away from its menu, so that it joins the menu below it.
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/SubmenuMenuItem.h"

#include <memory>
#include <string>

namespace bw {

class ToolbarMenuItem : public SubmenuMenuItem {
public:
    // openDirection as in MenuOptions: 1 the menu opens below the bar, 0 above it.
    ToolbarMenuItem(const std::string& text, std::shared_ptr<Menu> submenu, int openDirection);

    float textWidth() const override { return BW_ON_MAIN_THREAD(label.size.x); }
    void draw(float iconWidth) override;
    void drawIcons(float iconWidth) override;

    int getOpenDirection() const { return BW_ON_MAIN_THREAD(openDirection); }

private:
    int openDirection;
};

}  // namespace bw
