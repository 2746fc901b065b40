#pragma once
// A tab-like button: it shows the pressed colour while the owner's selection equals its value, and
// pushes its action id on a press. The switch never writes the selection; its owner does, usually
// when it takes the action id. Main thread only; the selection belongs to the owner.

#include "kit/ThreadCheck.h"
#include "ui/Button.h"

namespace bw {

class WindowSwitch : public Button {
public:
    WindowSwitch(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, int value,
                 int* selection, kit::vec2 offset, const ButtonOptions& options);
    ~WindowSwitch() override = default;

    void draw() override;

    bool isSelected() const { return BW_ON_MAIN_THREAD(selection && *selection == value); }

private:
    int value;
    int* selection;
};

}  // namespace bw
