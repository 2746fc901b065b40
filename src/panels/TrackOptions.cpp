/*
 * Implements the two track option panels over the shared base. Each update reads the track list's
 * current group. A panel then either copies the group's values into its bound members or raises
 * selectedKindListeners to hand the display to another panel. finishUpdate then applies a pending
 * rename, refreshes the name field when something changed and updates the controls. Controls write
 * straight into members through pointers; applyCustomDevice turns those members into a type of
 * code 3.
 */
#include "panels/TrackOptions.h"

#include "core/EventLists.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "timeline/DeviceTypeCombobox.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Combobox.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"
#include "ui/MenuItem.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"

#include <cmath>
#include <numbers>

namespace bw {

namespace {

constexpr kit::ColorA FIELD_BOX{0.2421f, 0.2421f, 0.2578f, 1};
constexpr kit::ColorA DISABLED_BOX{0.159f, 0.159f, 0.159f, 1};
constexpr const char* LIMIT_TOOLTIP =
    "100 pixels/second limit. Enable for static\n"
    "devices (fast uploads & small show size),\n"
    "disable for moving & spinning devices.";

// Common look of the "Calculate" and "Reset" buttons: 60 × 20 with the given text and tooltip.
ButtonOptions panelButton(const std::string& text, const std::string& tooltip) {
    ButtonOptions o;
    o.text = text;
    o.tooltip = tooltip;
    o.size = {60, 20};
    o.backgroundColor = {0.442f, 0.442f, 0.458f, 1};
    o.hoverColor = {0.2421f, 0.2421f, 0.2578f, 1};
    return o;
}

}  // namespace

TrackPanelBase::TrackPanelBase(kit::Rect* areaRect, const kit::Rect* viewportRect,
                               std::shared_ptr<TrackList> list, PreviewRedraw redraw, kit::vec2 panelSize)
    : Content(areaRect, viewportRect), trackList(std::move(list)), previewRedraw(std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    size = panelSize;
    backgroundColor = BACKGROUND;
    active = false;

    TextArrayOptions name;
    name.setLabel("Track:")
        .setLabelGap(2)
        .setTooltip("Set track name")
        .setSize(150, 18)
        .setMaxLength(25)
        .setBackgroundColor({0, 0, 0, 0})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedBackgroundColor({0, 0, 0, 1})
        .setFocusedBorderColor({1, 1, 1, 1});
    nameField = std::make_shared<TextArray>(areaRect, viewportRect, kit::vec2{25, 19}, name);
    // Ending an edit only sets a flag; the rename itself happens in finishUpdate on the next
    // update, against the group that is current then.
    nameField->editEndCallback = [this] { nameEditEnded = true; };

    // The drop-down is bound to deviceType, so it shows whatever the last update copied from the
    // current group.
    deviceCombobox = std::make_shared<Combobox<DeviceType>>(areaRect, viewportRect, kit::vec2{25, 50},
                                                            &deviceType, MenuOptions{});
    deviceCombobox->addOption("Select device", DeviceType());
    for (const int32_t code : DEVICE_CODES) {
        const DeviceType type(code);
        deviceCombobox->addOption(type.getFullName(), type);
        // A choice sets the type of the selected groups; the custom type is the user's custom prop.
        deviceCombobox->addItem(std::make_shared<MenuItem>(type.getFullName(), [this, code] {
            trackList->setDeviceTypeOfSelected(code == 3 ? trackList->getCustomDeviceType()
                                                         : DeviceType(code));
        }));
    }
    components = {nameField, deviceCombobox};
}

std::shared_ptr<CheckBox> TrackPanelBase::makeLimitCheckBox(kit::vec2 offset) {
    BW_ASSERT_MAIN_THREAD();
    CheckBoxOptions o;
    o.label = "PPS limit:";
    o.gap = 10;
    o.tooltip = LIMIT_TOOLTIP;
    o.boxBackgroundColor = FIELD_BOX;
    // The check box writes hwLimitEnabled directly. Each panel calls this once, as a second call
    // would replace limitCheckBox and list another box.
    limitCheckBox = std::make_shared<CheckBox>(areaRect, viewportRect, offset, &hwLimitEnabled, o);
    components.push_back(limitCheckBox);
    return limitCheckBox;
}

void TrackPanelBase::readLimit(const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    // A customLowerLimitMicros of -1 means no limit; any other value ticks the box and takes the
    // rate from the type. The -1 for maxColPerSec is also the off value onHwLimitToggled writes.
    if (type.customLowerLimitMicros != -1) {
        hwLimitEnabled = true;
        maxColPerSec = type.getMaxColPerSec();
    } else {
        hwLimitEnabled = false;
        maxColPerSec = -1;
    }
}

void TrackPanelBase::finishUpdate() {
    BW_ASSERT_MAIN_THREAD();
    // The flag is cleared even with no group current, so an edit ended then is dropped. An
    // unchanged name neither marks the list dirty nor redraws the preview.
    if (nameEditEnded) {
        nameEditEnded = false;
        if (group && nameField->getText() != group->getName()) {
            group->setName(nameField->getText());
            // Keeping groupName current lets the change test below see the rename.
            groupName = group->getName();
            trackList->markDirty();
            if (previewRedraw) previewRedraw();
        }
    }
    // The field is rewritten only when the group, its name or its type changed since the last
    // update, not on every frame.
    if (group != lastGroup || groupName != lastGroupName || deviceType != lastDeviceType) {
        nameField->text.setText(group ? group->getName() : std::string());
        nameField->updateLayout();
        dirty = true;
        lastGroupName = groupName;
        lastDeviceType = deviceType;
        KIT_LOG_INFO("Track changed!");
    }
    // lastGroup follows group on every call, so a group going to none counts as one change and
    // empties the field.
    lastGroup = group;
    for (const auto& c : components) c->update();
}

void TrackPanelBase::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (viewportRect) Draw::fillRect(*viewportRect, BACKGROUND);
    for (const auto& c : components) c->draw();
}

// ---- TrackOptions ----

TrackOptions::TrackOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                           std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : TrackPanelBase(areaRect, viewportRect, std::move(list), std::move(redraw), SIZE) {
    BW_ASSERT_MAIN_THREAD();
    // Only left-button toggles act; the box itself writes hwLimitEnabled through its pointer.
    makeLimitCheckBox({25, 90})->addListener([this](kit::MouseEvent event, bool on) {
        if (event.isLeft()) onHwLimitToggled(on);
    });
}

void TrackOptions::onHwLimitToggled(bool on) {
    BW_ASSERT_MAIN_THREAD();
    // On gives 100 columns per second, off gives -1, the no-limit value readLimit also uses.
    maxColPerSec = on ? static_cast<int32_t>(LIMIT_COLUMNS_PER_SECOND) : -1;
    // A copy of the current group's type keeps its other settings. Every selected group gets this
    // same type, so a selected group of another prop type takes the current group's type too.
    DeviceType type = deviceType;
    type.setMaxColPerSec(maxColPerSec);
    trackList->setDeviceTypeOfSelected(type);
}

void TrackOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    group = trackList->getCurrentGroup();
    if (group) {
        deviceType = group->getDeviceType();
        // Type 3 is the custom prop: the custom panel takes over, and the name and limit are not
        // read here. finishUpdate still runs for this frame.
        if (deviceType.type == 3) {
            selectedKindListeners.raise(ElementType::CustomTrack);
        } else {
            groupName = group->getName();
            readLimit(deviceType);
        }
    } else {
        // With no current group, the empty panel takes over.
        selectedKindListeners.raise(ElementType::Empty);
    }
    finishUpdate();
}

// ---- TrackCustomOptions ----

TrackCustomOptions::TrackCustomOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                       std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : TrackPanelBase(areaRect, viewportRect, std::move(list), std::move(redraw), SIZE) {
    BW_ASSERT_MAIN_THREAD();
    loadCustomDevice();
    // applied starts at the loaded values, so the first comparison in onFieldEditEnded has a
    // baseline.
    applied = current();

    auto focus = FocusGroup::create();
    // One option set for the five number fields: 50 × 20, at most four characters, all in the same
    // focus group.
    auto fieldOptions = [&focus](const std::string& label, const std::string& unit,
                                 const std::string& tooltip) {
        TextArrayOptions o;
        o.setLabel(label)
            .setUnit(unit)
            .setTooltip(tooltip)
            .setSize(50, 20)
            .setHorizontalAlign(1)
            .setTextAlign(2)
            .setMaxLength(4)
            .setInputPrecision(0)
            .setBackgroundColor(FIELD_BOX)
            .setFocusedBackgroundColor({0, 0, 0, 1})
            .setDisabledBackgroundColor(DISABLED_BOX)
            .setDisabledBorderColor(DISABLED_BOX)
            .setFocusGroup(focus);
        return o;
    };
    // Bounds passed per field: LED count 10–300, density 30–500, first LED distance 0–100, Scale 1
    // 420–9999, RPM 40–300.
    ledCountField = std::make_shared<TextArrayNumeric<int>>(
        areaRect, viewportRect, kit::vec2{65, 90}, &ledCount, 10, 300,
        fieldOptions("Number of LEDs:", "px", "Vertical resolution (LED strip length)"));
    ledDensityField = std::make_shared<TextArrayNumeric<float>>(
        areaRect, viewportRect, kit::vec2{65, 115}, &ledDensity, 30.f, 500.f,
        fieldOptions("LED density:", "LED/m", "Number of LEDs per meter"));
    firstLedDistanceField = std::make_shared<TextArrayNumeric<float>>(
        areaRect, viewportRect, kit::vec2{65, 140}, &firstLedDistance, 0.f, 100.f,
        fieldOptions("First LED distance:", "cm", "Distance from the center\nof rotation"));
    scaleOneField = std::make_shared<TextArrayNumeric<double>>(
        areaRect, viewportRect, kit::vec2{65, 165}, &scaleOne, 420.0, 9999.0,
        fieldOptions("Scale 1:", "micros.", "Column width (pixel duration)\nin microseconds")
            .setDefaultText(std::to_string(DEFAULT_SCALE_ONE)));
    rpmField = std::make_shared<TextArrayNumeric<float>>(
        areaRect, viewportRect, kit::vec2{65, 215}, &rpm, 40.f, 300.f,
        fieldOptions("Rotation speed:", "RPM", "Rotations per minute. Should match\nthe device in real life.")
            .setDefaultText("-1"));
    for (const auto& field : std::initializer_list<std::shared_ptr<TextArray>>{
             ledCountField, ledDensityField, firstLedDistanceField, scaleOneField, rpmField}) {
        focus->add(field);
        // Each field's end of edit goes through the Values comparison, so leaving a field
        // unchanged does not reapply the custom prop.
        field->editEndCallback = [this] { onFieldEditEnded(); };
        components.push_back(field);
    }

    makeLimitCheckBox({71, 190})->addListener([this](kit::MouseEvent event, bool on) {
        if (event.isLeft()) onHwLimitToggled(on);
    });
    components.push_back(std::make_shared<Button>(
        areaRect, viewportRect, [this] { updateColumnRate(); }, kit::vec2{135, 240},
        panelButton("Calculate", "Calculates Scale 1. Tries to keep\npixels square.")));
    components.push_back(std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{50, 269},
                                                      std::string("Preview type:"), SimpleTextOptions{}));
    previewCombobox = std::make_shared<Combobox<int>>(areaRect, viewportRect, kit::vec2{135, 265},
                                                      &previewType, MenuOptions{});
    // Preview types 0 and 1 are cast to VisualizationType when applied. A pick applies at once,
    // without the Values comparison.
    for (const auto& [text, value] : {std::pair{"Qpoi", 0}, std::pair{"Hoop", 1}}) {
        previewCombobox->addOption(text, value);
        previewCombobox->addItem(std::make_shared<MenuItem>(text, [this, v = value] {
            previewType = v;
            applyCustomDevice();
        }));
    }
    components.push_back(previewCombobox);
    // Beside "Calculate" rather than under the preview type: a row lower it was cut off by the
    // options window at the working size of 1280 × 800.
    components.push_back(std::make_shared<Button>(
        areaRect, viewportRect, [this] { resetCustomDevice(); }, kit::vec2{65, 240},
        panelButton("Reset", "Reset values to default")));
}

void TrackCustomOptions::onFieldEditEnded() {
    BW_ASSERT_MAIN_THREAD();
    // Values holds only the number fields; the preview type and the limit apply through their own
    // callbacks.
    if (current() == applied) return;
    applyCustomDevice();
}

void TrackCustomOptions::onHwLimitToggled(bool on) {
    BW_ASSERT_MAIN_THREAD();
    maxColPerSec = on ? static_cast<int32_t>(LIMIT_COLUMNS_PER_SECOND) : -1;
    applyCustomDevice();
}

void TrackCustomOptions::applyCustomDevice() {
    BW_ASSERT_MAIN_THREAD();
    // Code 3 with ledCount as resolution. The list's custom prop is stored before it goes to the
    // selected groups, and applied is refreshed so the same values are not applied again.
    DeviceType custom(3, ledCount);
    custom.setVisualization(static_cast<VisualizationType>(previewType));
    custom.setCustomRpm(rpm);
    custom.customScaleOne = scaleOne;
    custom.ledDensity = ledDensity;
    custom.pivotDistance = firstLedDistance;
    custom.setMaxColPerSec(maxColPerSec);
    trackList->setCustomDeviceType(custom);
    trackList->setDeviceTypeOfSelected(custom);
    applied = current();
}

void TrackCustomOptions::updateColumnRate() {
    BW_ASSERT_MAIN_THREAD();
    if (previewType != 0) return;
    // LED spacing in centimetres: a density of 60 LED/m gives 100 / 60 ≈ 1.667 cm.
    const double spacing = 100.0 / ledDensity;
    // An RPM of -1 or less, the field's default text, falls back to DEFAULT_RPM, 140.
    const double speed = rpm > -1 ? rpm : DEFAULT_RPM;
    // Radius of the strip's middle: 60 LEDs at 1.667 cm span 100 cm; half of that plus a first LED
    // distance of 10 cm gives 60 cm.
    const double radius = ledCount * spacing * 0.5 + firstLedDistance;
    // 60,000,000 / RPM is the rotation time in microseconds. Divided by the circumference it gives
    // microseconds per centimetre, and times the spacing microseconds per LED. At 140 RPM: 428,571
    // / 377 ≈ 1,136.8, × 1.667 ≈ 1,894.7, rounded to 1,895.
    scaleOne = std::round((60000000.0 / speed) / (2 * std::numbers::pi * radius) * spacing);
    applyCustomDevice();
}

void TrackCustomOptions::resetCustomDevice() {
    BW_ASSERT_MAIN_THREAD();
    // The list's custom prop goes back to a fresh DeviceType(3) before it is read into the panel,
    // so the panel shows and applies that type's defaults.
    trackList->setCustomDeviceType(DeviceType(3));
    loadCustomDevice();
    applyCustomDevice();
}

void TrackCustomOptions::loadCustomDevice() {
    BW_ASSERT_MAIN_THREAD();
    const DeviceType& custom = trackList->getCustomDeviceType();
    ledCount = custom.resolution;
    previewType = static_cast<int>(custom.getVisualization());
    rpm = custom.customDefaultRpm;
    ledDensity = custom.ledDensity;
    firstLedDistance = custom.pivotDistance;
    scaleOne = custom.customScaleOne;
    // The limit is not read from the stored prop; loading sets it off.
    maxColPerSec = -1;
}

void TrackCustomOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    group = trackList->getCurrentGroup();
    if (group) {
        deviceType = group->getDeviceType();
        // A custom group's own type fills the values, not the list's custom prop. applied is set
        // afterwards so these loaded values do not count as an edit.
        if (deviceType.type == 3) {
            groupName = group->getName();
            ledCount = deviceType.resolution;
            previewType = static_cast<int>(deviceType.getVisualization());
            rpm = deviceType.customDefaultRpm;
            ledDensity = deviceType.ledDensity;
            firstLedDistance = deviceType.pivotDistance;
            scaleOne = deviceType.customScaleOne;
            readLimit(deviceType);
            applied = current();
        } else {
            selectedKindListeners.raise(ElementType::Track);
        }
    } else {
        selectedKindListeners.raise(ElementType::Empty);
    }
    finishUpdate();
}

}  // namespace bw
