#pragma once
// The right-hand page of the KX2 configurator: the prop's LED layout. Two buffer bars on top (the
// whole buffer, its A/B parts), then every output with one row per segment ("Start #", a swap
// button, "End #", the LED count, and in advanced mode "+" and "-" for segments) over a bar showing
// the segment's addresses, and buttons to add or remove an output. Every field is bound straight to
// the controller's output and segment records; the controller turns changes into parameters.
//
// Owned by the configurator's outputs window; shares the controller with the dialog. Rebuilt by the
// dialog at opening and after every reload of the controller. Main thread only.

#include <memory>
#include <vector>

#include "dialogs/ConfigParamControl.h"
#include "kit/ThreadCheck.h"
#include "ui/Content.h"

namespace bw {

class ConfigOutputContent : public Content {
public:
    static constexpr float WIDGET_WIDTH = 442;
    static constexpr int ADDRESS_MAX = 300;

    ConfigOutputContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                        std::shared_ptr<ConfigParamControl> control);

    // Throws the widgets away and makes them again from the controller's current records.
    void build();
    // Keeps the top-left corner; as wide as the window, as tall as the last build's layout.
    void resize() override;

    static constexpr const char* LOADING_TEXT = "Loading configuration from the prop...";
    static constexpr const char* LOAD_FAILED_TEXT = "Loading configuration failed";
    static constexpr const char* LOAD_AGAIN_TEXT = "Load again";

    float getPageHeight() const { return BW_ON_MAIN_THREAD(pageHeight); }
    // What the page says instead of the layout while there is none: the load running, or why it
    // failed; empty when it shows the layout (or a layout that may not be edited).
    const std::string& getStateText() const { return BW_ON_MAIN_THREAD(stateText); }
    float* getColorPhase() { return BW_ON_MAIN_THREAD(&colorPhase); }

private:
    std::shared_ptr<ConfigParamControl> control;
    // The records the widgets are bound to, kept alive until the next build.
    std::vector<ConfigParamControl::OutputRef> boundOutputs;
    kit::vec2 cursor{20, 20};
    float pageHeight = 0;
    float colorPhase = 0;
    std::string stateText;

    // The page without a layout: the load running, or its failure with the way to load again.
    void buildWithoutLayout();
};

}  // namespace bw
