#pragma once
// The firmware update window's one panel: the wizard's page, the progress circle, the choice buttons
// of the first page and the two menus, the bottom buttons of each step, the list of QPOI props and the
// fading description under the choice buttons. It holds no state of the wizard: every frame it asks
// the wizard for its state, kind, page and progress and shows or hides its buttons from them. Each
// button calls one operation of the wizard.
//
// The check box "Select firmware from file:" exists only when the developer switch firmwareFromFile
// is on.
//
// Owned by the window of the firmware update dialog. Main thread; GL context current for building and
// drawing. The wizard is shared with the application and outlives the panel.

#include <memory>
#include <vector>

#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Content.h"

namespace bw {

class ExternalTooltip;
class QpoiSelector;
class UpdateFwManager;

class UpdateFwContent : public Content {
public:
    static constexpr float BOTTOM_WIDTH = 147;
    static constexpr float BOTTOM_HEIGHT = 25;
    static constexpr float CHOICE_SIZE = 147;
    static constexpr float EDGE = 40;

    UpdateFwContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                    std::shared_ptr<UpdateFwManager> wizard);
    ~UpdateFwContent() override = default;

    // The wizard's progress, the buttons of its state, then every component.
    void update() override;
    void draw() override;
    // Rebuilds the wizard's page; true when it or a component changed.
    bool needsRedraw() override;

    // Shows the components that belong to the wizard's state and kind, hides the others.
    void refreshButtons();

    const std::vector<std::shared_ptr<UiComponent>>& getFamilyButtons() const {
        return BW_ON_MAIN_THREAD(familyButtons);
    }
    const std::vector<std::shared_ptr<UiComponent>>& getQpoiMenuButtons() const {
        return BW_ON_MAIN_THREAD(qpoiMenuButtons);
    }
    const std::vector<std::shared_ptr<UiComponent>>& getKxMenuButtons() const {
        return BW_ON_MAIN_THREAD(kxMenuButtons);
    }
    const std::shared_ptr<Button>& getDoneButton() const { return BW_ON_MAIN_THREAD(doneButton); }
    const std::shared_ptr<Button>& getCancelButton() const { return BW_ON_MAIN_THREAD(cancelButton); }
    const std::shared_ptr<Button>& getSelectFileButton() const { return BW_ON_MAIN_THREAD(selectFileButton); }
    const std::shared_ptr<Button>& getUpdateButton() const { return BW_ON_MAIN_THREAD(updateButton); }
    const std::shared_ptr<Button>& getRetryButton() const { return BW_ON_MAIN_THREAD(retryButton); }
    const std::shared_ptr<Button>& getBootloaderButton() const { return BW_ON_MAIN_THREAD(bootloaderButton); }
    const std::shared_ptr<Button>& getBackButton() const { return BW_ON_MAIN_THREAD(backButton); }
    const std::shared_ptr<UiComponent>& getCheckBox() const { return BW_ON_MAIN_THREAD(checkBox); }
    const std::shared_ptr<ExternalTooltip>& getTooltip() const { return BW_ON_MAIN_THREAD(tooltip); }
    const std::shared_ptr<QpoiSelector>& getQpoiSelector() const { return BW_ON_MAIN_THREAD(qpoiSelector); }
    const std::shared_ptr<UiComponent>& getProgressCircle() const {
        return BW_ON_MAIN_THREAD(progressCircle);
    }
    bool isSelectFileDisabled() const { return BW_ON_MAIN_THREAD(selectFileDisabled); }
    bool isUpdateDisabled() const { return BW_ON_MAIN_THREAD(updateDisabled); }
    int getProgress() const { return BW_ON_MAIN_THREAD(progress); }

private:
    std::shared_ptr<Button> addBottomButton(const std::string& label, int side, Button::Callback callback,
                                            bool* disabledFlag = nullptr);
    std::shared_ptr<Button> addChoiceButton(const std::string& label, float offset, Button::Callback callback,
                                            const std::string& description);

    std::shared_ptr<UpdateFwManager> wizard;
    std::vector<std::shared_ptr<UiComponent>> familyButtons;
    std::vector<std::shared_ptr<UiComponent>> qpoiMenuButtons;
    std::vector<std::shared_ptr<UiComponent>> kxMenuButtons;
    std::shared_ptr<Button> doneButton, cancelButton, selectFileButton, updateButton, retryButton,
        bootloaderButton, backButton;
    std::shared_ptr<UiComponent> checkBox;
    std::shared_ptr<UiComponent> progressCircle;
    std::shared_ptr<ExternalTooltip> tooltip;
    std::shared_ptr<QpoiSelector> qpoiSelector;
    bool selectFileDisabled = true;
    bool updateDisabled = true;
    int progress = -1;
};

}  // namespace bw
