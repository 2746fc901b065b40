/*
 * Builds the firmware wizard's panel once and then keeps it in step with the wizard every frame.
 * The constructor creates every button, the page, the progress circle, the QPOI selector and the
 * hover description, and pushes each into components, whose order is also the draw order. Buttons
 * capture a raw pointer to the wizard and call one of its operations. update() copies the wizard's
 * progress and reruns refreshButtons(), which hides or shows each group from the wizard's state
 * and kind. needsRedraw() makes the wizard rebuild its page and reports whether that page or any
 * component changed.
 */
#include "firmware/UpdateFwContent.h"

#include "core/Developer.h"
#include "firmware/ExternalTooltip.h"
#include "firmware/QpoiSelector.h"
#include "firmware/UpdateFwManager.h"
#include "kit/ThreadCheck.h"
#include "ui/CheckBox.h"
#include "ui/Draw.h"
#include "ui/FormatedPage.h"
#include "ui/ProgressCircle.h"

namespace bw {

namespace {

const kit::ColorA BACKGROUND{0.159f, 0.159f, 0.159f, 1};

// Shared look of every button here; the pressed colour equals the panel background, so a pressed
// button sinks into the panel.
ButtonOptions buttonLook(const std::string& label, kit::vec2 size) {
    return ButtonOptions()
        .setText(label)
        .setSize(size)
        .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
        .setHoverColor({0.44f, 0.44f, 0.44f, 1})
        .setPressedColor({0.159f, 0.159f, 0.159f, 1});
}

void showIf(const std::shared_ptr<UiComponent>& component, bool shown) {
    // Returns at once for a null component or one already in the wanted state, so the per-frame
    // calls touch a component only when its visibility changes.
    if (!component || component->isHidden() != shown) return;
    // hide() takes back a hovered button's description, which would otherwise stay under the next page.
    if (shown)
        component->setHidden(false);
    else
        component->hide();
}

void showIf(const std::vector<std::shared_ptr<UiComponent>>& components, bool shown) {
    for (const auto& c : components) showIf(c, shown);
}

}  // namespace

UpdateFwContent::UpdateFwContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                 std::shared_ptr<UpdateFwManager> w)
    : Content(areaRect, viewportRect), wizard(std::move(w)) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(BACKGROUND);
    // A raw pointer is enough for the callbacks: the panel holds the wizard through the wizard
    // member for as long as it owns the buttons that capture it.
    UpdateFwManager* m = wizard.get();

    cancelButton = addBottomButton("Cancel", ALIGN_LEFT, [m] { m->abort(); });
    retryButton = addBottomButton("Retry", ALIGN_RIGHT, [m] { m->retry(); });
    bootloaderButton = addBottomButton("Update", ALIGN_RIGHT, [m] { m->updateBootloader(); });
    selectFileButton = addBottomButton(
        "Select file...", ALIGN_RIGHT, [m] { m->selectFile(); }, &selectFileDisabled);
    updateButton = addBottomButton(
        "Update", ALIGN_RIGHT, [m] { m->startUpdate(); }, &updateDisabled);
    backButton = addBottomButton("Back", ALIGN_LEFT, [m] { m->done(); });
    // "Done" leads on in the open window: to the QPOI menu after either chip of a QPOI prop, so that
    // the second chip follows the first, else to the first page.
    doneButton = addBottomButton("Done", ALIGN_RIGHT, [m] { m->done(); });

    // The tooltip must exist before the first addChoiceButton call, because that call points each
    // choice button's hover text at tooltip->hoverText.
    tooltip = std::make_shared<ExternalTooltip>(areaRect, viewportRect);

    // Offsets are measured from the centre. Three 147-wide buttons at -167, 0 and 167 leave a gap
    // of 20 between them; the two QPOI menu buttons at -84 and 84 leave 21.
    familyButtons = {
        addChoiceButton(
            "KX Remote", -167, [m] { m->selectRemote(); },
            "Choose this option to update your Brimwater\nKX remote controller."),
        addChoiceButton(
            "KX Device", 0, [m] { m->selectKxMenu(); },
            "Choose this option to update your Brimwater\nKX or KX2 devices."),
        addChoiceButton(
            "QPOI Device", 167, [m] { m->selectQpoiMenu(); },
            "Choose this option to update your Brimwater\nQuasar Poi or Quasar Wand."),
    };
    qpoiMenuButtons = {
        addChoiceButton(
            "QPOI Chip", -84, [m] { m->selectQpoiChip(); },
            "Select to update:\nThe QPOI chip of the Quasar Poi / Wand (step 1)."),
        addChoiceButton(
            "KX Chip", 84, [m] { m->selectQpoiKxChip(); },
            "Select to update:\nThe KX chip of the Quasar Poi / Wand (step 2)."),
    };
    kxMenuButtons = {
        addChoiceButton(
            "KX Device", -167, [m] { m->selectKx1(); },
            "Select to update:\nKX Poi, KX Staff, KX Club\nKX Vexa, KX chip"),
        addChoiceButton(
            "KX Beacon Cube", 0, [m] { m->selectKx1Cube(); }, "Select to update:\nBeacon Cube KX"),
        addChoiceButton(
            "KX2 Device", 167, [m] { m->selectKx2(); }, "Select to update:\nQuasar Hoop, KX2 Vexa, KX2 chip"),
    };

    if (Developer::firmwareFromFile) {
        CheckBoxOptions options;
        options.label = "Select firmware from file:";
        options.tooltip = "This option is for experienced user";
        options.horizontalAlign = ALIGN_RIGHT;
        options.verticalAlign = ALIGN_BOTTOM;
        options.boxBackgroundColor = {0.12f, 0.12f, 0.12f, 1};
        checkBox = std::make_shared<CheckBox>(areaRect, viewportRect, kit::vec2{EDGE, EDGE},
                                              &wizard->firmwareFromFile, options);
        components.push_back(checkBox);
        // Added to familyButtons as well, so refreshButtons shows the check box only on the first
        // page.
        familyButtons.push_back(checkBox);
    }

    components.push_back(
        std::make_shared<FormatedPage>(areaRect, viewportRect, kit::vec2{60, 42}, wizard->getPagePointer()));
    ProgressCircleOptions circle;
    circle.horizontalAlign = ALIGN_CENTER;
    circle.verticalAlign = ALIGN_MIDDLE;
    circle.size = 155;
    progressCircle =
        std::make_shared<ProgressCircle>(areaRect, viewportRect, kit::vec2{0, 0}, &progress, circle);
    components.push_back(progressCircle);
    qpoiSelector =
        std::make_shared<QpoiSelector>(areaRect, viewportRect, kit::vec2{0, 150}, &wizard->getDevices());
    components.push_back(qpoiSelector);
    // Pushed last, so it is drawn over every other component.
    components.push_back(tooltip);

    // Sizes everything to the area, then sets the first visibility before any frame has run
    // update().
    for (const auto& c : components) c->resize();
    refreshButtons();
}

std::shared_ptr<Button> UpdateFwContent::addBottomButton(const std::string& label, int side,
                                                         Button::Callback callback, bool* disabledFlag) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options = buttonLook(label, {BOTTOM_WIDTH, BOTTOM_HEIGHT})
                                .setHorizontalAlign(side)
                                .setVerticalAlign(ALIGN_BOTTOM);
    // Only the select-file and update buttons pass a flag. The button gets the flag's address, so
    // refreshButtons can change the flag in place without rebuilding the button.
    auto button = disabledFlag ? std::make_shared<Button>(areaRect, viewportRect, std::move(callback),
                                                          kit::vec2{EDGE, EDGE}, disabledFlag, options)
                               : std::make_shared<Button>(areaRect, viewportRect, std::move(callback),
                                                          kit::vec2{EDGE, EDGE}, options);
    components.push_back(button);
    return button;
}

std::shared_ptr<Button> UpdateFwContent::addChoiceButton(const std::string& label, float offset,
                                                         Button::Callback callback,
                                                         const std::string& description) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options = buttonLook(label, {CHOICE_SIZE, CHOICE_SIZE})
                                .setHorizontalAlign(ALIGN_CENTER)
                                .setVerticalAlign(ALIGN_MIDDLE);
    auto button =
        std::make_shared<Button>(areaRect, viewportRect, std::move(callback), kit::vec2{offset, 0}, options);
    button->setHoverText(&tooltip->hoverText, description);
    components.push_back(button);
    return button;
}

void UpdateFwContent::refreshButtons() {
    BW_ASSERT_MAIN_THREAD();
    const int state = wizard->getState();
    const int kind = wizard->getWizardKind();
    // The choice buttons, Back and the description belong only to the menu pages, which run while
    // no kind is chosen.
    const bool noKind = kind == UPDATE_NONE;

    showIf(familyButtons, noKind && state == UPDATE_CHOOSE_FAMILY);
    showIf(qpoiMenuButtons, noKind && state == UPDATE_QPOI_MENU);
    showIf(kxMenuButtons, noKind && state == UPDATE_KX_MENU);
    showIf(backButton, noKind && (state == UPDATE_QPOI_MENU || state == UPDATE_KX_MENU));
    showIf(tooltip, noKind);

    // Select file or Update shows in all three waiting states but is usable only in
    // UPDATE_DEVICE_PRESENT and UPDATE_FILE_REJECTED; in UPDATE_WAIT_DEVICE it stays visible but
    // disabled.
    const bool waiting =
        state == UPDATE_WAIT_DEVICE || state == UPDATE_DEVICE_PRESENT || state == UPDATE_FILE_REJECTED;
    showIf(cancelButton, wizard->canCancel());
    const bool usable = state == UPDATE_DEVICE_PRESENT || state == UPDATE_FILE_REJECTED;
    // A flag equal to usable is the wrong way round. For example, entering UPDATE_DEVICE_PRESENT
    // with both flags true sets them false and marks both buttons dirty, while later frames in the
    // same state change nothing.
    if (selectFileDisabled == usable || updateDisabled == usable) {
        selectFileDisabled = updateDisabled = !usable;
        selectFileButton->setDirty();
        updateButton->setDirty();
    }
    // Exactly one of the two buttons shows, chosen by the wizard's firmwareFromFile, which the
    // check box toggles.
    showIf(selectFileButton, waiting && wizard->firmwareFromFile);
    showIf(updateButton, waiting && !wizard->firmwareFromFile);
    showIf(retryButton, state == UPDATE_FAILED);
    showIf(bootloaderButton, state == UPDATE_BOOTLOADER_UPDATED);
    showIf(doneButton, state == UPDATE_FINISHED);
    // The QPOI list shows only for the QPOI chip kind, and only in the states where the update can
    // be started.
    showIf(qpoiSelector, usable && kind == UPDATE_QPOI_CHIP);
}

void UpdateFwContent::update() {
    BW_ASSERT_MAIN_THREAD();
    // An inactive panel keeps its last progress and visibility until it is active again.
    if (!active) return;
    progress = wizard->getProgress();
    refreshButtons();
    Content::update();
}

void UpdateFwContent::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // Hidden components are skipped, so showIf alone decides what the panel draws.
    Draw::fillRect(*viewportRect, backgroundColor);
    for (const auto& c : components)
        if (!c->isHidden()) c->draw();
}

bool UpdateFwContent::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // updatePage() runs before the active check, so the wizard's page stays current even while the
    // panel is inactive. dirty is cleared on every call, whether or not the panel is active.
    const bool pageChanged = wizard->updatePage();
    const bool componentChanged = UiComponent::anyNeedsRedraw(components);
    const bool result = active && (pageChanged || componentChanged || dirty);
    dirty = false;
    return result;
}

}  // namespace bw
