#pragma once
// The left-hand page of the KX2 configurator: the prop's name, LED strip type, AB type and split
// point, brightness and (with the developer switch) the "Advanced:" box, bound to the controller;
// under them the status line playing the prop's configuration texts and, in advanced mode or for a
// layout that cannot be edited, the dump of every parameter.
//
// Owned by the configurator's parameters window; shares the controller with the dialog. Rebuilt by
// the dialog at opening and after every reload of the controller. Main thread only.

#include <memory>
#include <string>

#include "dialogs/ConfigParamControl.h"
#include "dialogs/ConfigStatusIndicator.h"
#include "kit/ThreadCheck.h"
#include "ui/Content.h"
#include "ui/TextArray.h"

namespace bw {

class ConfigParamContent : public Content {
public:
    static constexpr float DUMP_TEXT_SIZE = 13;

    ConfigParamContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                       std::shared_ptr<ConfigParamControl> control, ConfigStatusIndicator::Clock clock = {});

    void build();
    void update() override;
    void resize() override;
    void draw() override;

    const std::shared_ptr<ConfigStatusIndicator>& getStatus() const { return BW_ON_MAIN_THREAD(status); }
    const std::shared_ptr<TextArray>& getNameField() const { return BW_ON_MAIN_THREAD(nameField); }
    float getPageHeight() const { return BW_ON_MAIN_THREAD(pageHeight); }
    const std::string& getDump() const { return BW_ON_MAIN_THREAD(dump); }

private:
    void takeDump();

    std::shared_ptr<ConfigParamControl> control;
    std::shared_ptr<ConfigStatusIndicator> status;
    std::shared_ptr<TextArray> nameField;
    kit::vec2 cursor{40, 20};
    float pageHeight = 0;
    std::string dump;
    float dumpHeight = 0;
};

}  // namespace bw
