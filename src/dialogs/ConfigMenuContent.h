#pragma once
// The button row of the KX2 configurator: "Apply to device", "Load from device", "Load from file"
// and "Save to file", calling the controller.
//
// Owned by the configurator's buttons window; built once per opening. Main thread only.

#include <memory>

#include "dialogs/ConfigParamControl.h"
#include "ui/Content.h"

namespace bw {

class ConfigMenuContent : public Content {
public:
    static constexpr float BUTTON_WIDTH = 147;
    static constexpr float BUTTON_HEIGHT = 25;

    ConfigMenuContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                      std::shared_ptr<ConfigParamControl> control);

    void build();

private:
    std::shared_ptr<ConfigParamControl> control;
};

}  // namespace bw
