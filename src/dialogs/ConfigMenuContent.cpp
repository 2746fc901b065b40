/*
 * Lays out the configurator's four command buttons in one row and binds each to a controller call;
 * build() throws the old buttons away and makes them again, so it can run again after the width
 * changes.
 */
#include "dialogs/ConfigMenuContent.h"

#include "kit/ThreadCheck.h"

#include <cmath>
#include <functional>
#include <utility>

#include "ui/Button.h"

namespace bw {

ConfigMenuContent::ConfigMenuContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                     std::shared_ptr<ConfigParamControl> control)
    : Content(areaRect, viewportRect), control(std::move(control)) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor({0.159f, 0.159f, 0.159f, 1});
}

void ConfigMenuContent::build() {
    BW_ASSERT_MAIN_THREAD();
    components.clear();
    const float width = viewportRect ? viewportRect->width() : 0;
    // Spreads the four buttons so the row keeps 40 px margins on both sides: for an 800 px wide
    // view (800 - 588 - 80) / 3 = 44, so step is 191 and the buttons start at 40, 231, 422 and
    // 613, the last ending at 760.
    const float step = std::floor((width - 4 * BUTTON_WIDTH - 80) / 3) + BUTTON_WIDTH;
    ConfigParamControl* ctl = control.get();
    const std::pair<const char*, std::function<void()>> buttons[] = {
        {"Apply to device", [ctl] { ctl->applyToDevice(); }},
        {"Load from device", [ctl] { ctl->loadListOfParams(); }},
        {"Load from file", [ctl] { ctl->loadFromFile(); }},
        {"Save to file", [ctl] { ctl->saveToFile(); }},
    };
    float x = 40;
    for (const auto& [text, action] : buttons) {
        ButtonOptions options;
        options.setText(text)
            .setSize({BUTTON_WIDTH, BUTTON_HEIGHT})
            .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
            .setHoverColor({0.44f, 0.44f, 0.44f, 1})
            .setPressedColor({0.159f, 0.159f, 0.159f, 1});
        components.push_back(
            std::make_shared<Button>(areaRect, viewportRect, action, kit::vec2{x, 10}, options));
        x += step;
    }
    dirty = true;
}

}  // namespace bw
