#pragma once
// The modal "KX2 device configurator": edits the configuration of the prop marked for service (a KX2
// prop on USB or a prop paired with a remote controller) through a ConfigParamControl shared by three
// windows: the parameters page, the outputs page and the button row. Nothing reaches the prop until
// "Apply to device". Each opening makes everything afresh for the prop then marked; the dialog closes
// itself when no prop is marked any more (unplugged, out of range, deselected).
//
// Made once by the main window and kept on the dialog stack. Main thread only; the controller's done
// functions reach it only through its atomic reload request.

#include <memory>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "dialogs/ConfigMenuContent.h"
#include "dialogs/ConfigOutputContent.h"
#include "dialogs/ConfigParamContent.h"
#include "dialogs/ConfigParamControl.h"
#include "kit/ThreadCheck.h"
#include "ui/Dialog.h"

namespace bw {

class ConfigDialog : public Dialog {
public:
    static constexpr float TITLE_HEIGHT = 70;
    static constexpr float PARAMS_WIDTH = 270;
    static constexpr float PAGES_BOTTOM = 435;
    static constexpr const char* TITLE = "KX2 device configurator";
    // The line under the buttons that keeps a refused save's or apply's reason.
    static constexpr float NOTICE_BASELINE = 55;

    ConfigDialog(std::shared_ptr<DeviceList> deviceList, const DialogOptions& options);

    // Marks the handle for service (the others lose the mark) and opens the dialog on it: the entry
    // of the service dialog's "Factory Config".
    void open(const std::shared_ptr<DeviceHandle>& handle);
    using Dialog::open;

    void resize() override;
    void update() override;
    void draw() override;
    void onOpen() override;
    void onClose() override;

    bool isBuilt() const { return BW_ON_MAIN_THREAD(built); }
    const std::shared_ptr<ConfigParamControl>& getControl() const { return BW_ON_MAIN_THREAD(control); }
    const std::shared_ptr<ConfigParamContent>& getParamContent() const {
        return BW_ON_MAIN_THREAD(paramContent);
    }
    const std::shared_ptr<ConfigOutputContent>& getOutputContent() const {
        return BW_ON_MAIN_THREAD(outputContent);
    }
    const std::shared_ptr<ConfigMenuContent>& getMenuContent() const {
        return BW_ON_MAIN_THREAD(menuContent);
    }
    const kit::Rect& getParamsRect() const { return BW_ON_MAIN_THREAD(paramsRect); }
    const kit::Rect& getOutputsRect() const { return BW_ON_MAIN_THREAD(outputsRect); }
    const kit::Rect& getButtonsRect() const { return BW_ON_MAIN_THREAD(buttonsRect); }

private:
    std::shared_ptr<DeviceList> deviceList;
    std::shared_ptr<ConfigParamControl> control;
    std::shared_ptr<ConfigParamContent> paramContent;
    std::shared_ptr<ConfigOutputContent> outputContent;
    std::shared_ptr<ConfigMenuContent> menuContent;
    kit::Rect paramsRect;
    kit::Rect outputsRect;
    kit::Rect buttonsRect;
    bool built = false;
};

}  // namespace bw
