/*
 * Draws and runs one row of the service list for a single device handle: an editable name, the
 * bank names in four columns, a battery bar for slaves, a warning for outdated firmware and a
 * pulse for a master that is pairing. update polls the handle every frame and marks the row dirty
 * on any change. A press selects the device, pings it and asks the dialog to rebuild. A double
 * click on a device that can be renamed starts editing, and Return commits the name through
 * setName. Mouse and key events go to the name field only while it is editing, and needsRedraw
 * combines the row's dirty mark with the field's.
 */
#include "dialogs/ServiceListLine.h"

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/RemoteDevice.h"
#include "core/Globals.h"
#include "kit/Clock.h"
#include "kit/ThreadCheck.h"
#include "timeline/SharedTextures.h"
#include "ui/Draw.h"
#include "ui/TextArray.h"
#include "utils/TextUtils.h"

#include <cmath>
#include <utility>

namespace bw {

namespace {

constexpr float LINE_FONT_SIZE = 13;
constexpr kit::ColorA LINE_WHITE{1, 1, 1, 1};

}  // namespace

// The name field takes the line's text colour, which changes with the device's state.
class ServiceListLine::NameField : public TextArray {
public:
    using TextArray::TextArray;
    // draw calls this on every frame; the early return keeps an unchanged colour from marking the
    // field dirty each time.
    void setColor(const kit::ColorA& color) {
        if (options.textColor == color) return;
        options.textColor = options.focusedTextColor = color;
        dirty = true;
    }
};

ServiceListLine::ServiceListLine(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 std::shared_ptr<DeviceList> devices, std::shared_ptr<DeviceHandle> handle,
                                 std::function<void()> refresh, Clock clock)
    : UiComponent(parentRect, clipRect, offset),
      devices(std::move(devices)),
      handle(std::move(handle)),
      refresh(std::move(refresh)),
      clock(std::move(clock)) {
    BW_ASSERT_MAIN_THREAD();
    size = {0, 0, WIDTH, HEIGHT};
    updatePosition();
    readBankNames();

    TextArrayOptions options;
    options.setSize(NAME_WIDTH, 22)
        .setHorizontalAlign(ALIGN_LEFT)
        .setVerticalAlign(ALIGN_MIDDLE)
        .setTextAlign(ALIGN_LEFT)
        .setMaxLength(32)
        .setTooltip("Set device name")
        .setTextColor(LINE_WHITE)
        .setBackgroundColor({0, 0, 0, 0})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedBackgroundColor({0.159f, 0.159f, 0.159f, 1})
        .setFocusedBorderColor({0.2421f, 0.2421f, 0.2578f, 1})
        .setLabelGap(0);
    options.focusedTextColor = LINE_WHITE;
    // The field is placed relative to the line's bounds, 4 in from the left.
    nameField = std::make_shared<NameField>(&bounds, clipRect, kit::vec2{4, 0}, options);
    // Seeded so that the first update finds nothing changed and does not lay the name out again.
    lastName = this->handle->getName();
    lastOutdated = this->handle->isFirmwareOutdated();
    layoutName();
    resize();
}

ServiceListLine::~ServiceListLine() = default;

const TextArray& ServiceListLine::getNameField() const {
    BW_ASSERT_MAIN_THREAD();
    return *nameField;
}

bool ServiceListLine::isEditing() const {
    BW_ASSERT_MAIN_THREAD();
    return nameField->isEditing();
}

double ServiceListLine::now() const {
    BW_ASSERT_MAIN_THREAD();
    // When no clock was given, the kit's elapsed seconds are used.
    return clock ? clock() : kit::elapsedSeconds();
}

bool ServiceListLine::canRename() {
    BW_ASSERT_MAIN_THREAD();
    // A KX2 can always be renamed, a slave only while online, and nothing else at all.
    return handle->isKx2() || (handle->isSlave() && handle->isOnline());
}

void ServiceListLine::readBankNames() {
    BW_ASSERT_MAIN_THREAD();
    bankNames = handle->getBankNames();
    // Names beyond the fixed number of slots are dropped, and missing ones leave empty strings
    // that draw skips.
    for (size_t k = 0; k < bankTexts.size(); ++k) {
        bankTexts[k] = k < bankNames.size()
                           ? utils::fitTextToWidth(bankNames[k], BANK_NAME_WIDTH, LINE_FONT_SIZE, true)
                           : std::string();
    }
}

void ServiceListLine::layoutName() {
    BW_ASSERT_MAIN_THREAD();
    // The name's width shrinks by 25 for a slave and by 20 while the firmware is outdated, so an
    // outdated slave gets NAME_WIDTH − 45. The shown text is shortened to fit.
    float width = NAME_WIDTH;
    if (handle->isSlave()) width -= 25;
    if (lastOutdated) width -= 20;
    nameField->text.setText(utils::fitTextToWidth(lastName, width, LINE_FONT_SIZE, true));
    nameField->updateLayout();
    dirty = true;
}

void ServiceListLine::resize() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    nameField->resize();
    if (handle->isSlave()) {
        // On a slave, the 21 by 11 battery rect sits 598 from the right edge and the 27 by 19
        // warning sits left of it. Other devices have no battery rect, and their warning sits at
        // 602.
        batteryRect = {bounds.x2 - 598, bounds.y1 + 11, bounds.x2 - 598 + 21, bounds.y1 + 11 + 11};
        warningRect = {bounds.x2 - 623, bounds.y1 + 6, bounds.x2 - 623 + 27, bounds.y1 + 6 + 19};
    } else {
        batteryRect = {};
        warningRect = {bounds.x2 - 602, bounds.y1 + 6, bounds.x2 - 602 + 27, bounds.y1 + 6 + 19};
    }
    dirty = true;
}

void ServiceListLine::update() {
    BW_ASSERT_MAIN_THREAD();
    if (handle->takeChanged()) dirty = true;
    // The bank names are compared on every frame and read again only when they change.
    if (handle->getBankNames() != bankNames) {
        readBankNames();
        dirty = true;
    }
    if (const std::string name = handle->getName(); name != lastName) {
        lastName = name;
        // A name that changes under an edit in progress waits for the edit's end.
        if (!nameField->isEditing()) layoutName();
    }
    if (const bool outdated = handle->isFirmwareOutdated(); outdated != lastOutdated) {
        lastOutdated = outdated;
        if (!nameField->isEditing()) layoutName();
        dirty = true;
    }
    // The pulse is a triangle wave over one BLINK_PERIOD. With strength 0.5 the alpha is 0.5 at
    // the start, 0 at half the period and 0.5 again at the end, after which blinkStart resets. A
    // selected master pulses more strongly, at 0.5 against 0.2.
    if (handle->isMaster() && handle->getStatusText() == "pairing") {
        const double strength = handle->isServiceSelected() ? 0.5 : 0.2;
        const double t = now();
        if (t - blinkStart > BLINK_PERIOD) blinkStart = t;
        const double alpha = std::abs((t - blinkStart) / BLINK_PERIOD - 0.5) * 2 * strength;
        blinkColor = {1, 1, 1, static_cast<float>(alpha)};
        blinking = true;
        dirty = true;
    } else if (blinking) {
        blinking = false;
        dirty = true;
    }
    nameField->update();
}

kit::ColorA ServiceListLine::getBackgroundColor() const {
    BW_ASSERT_MAIN_THREAD();
    // Selection overrides hover.
    if (handle->isServiceSelected()) return {1, 1, 1, 0.36f};
    return hovered ? kit::ColorA{0, 0, 0, 0.05f} : kit::ColorA{1, 1, 1, 0};
}

kit::ColorA ServiceListLine::getTextColor() {
    BW_ASSERT_MAIN_THREAD();
    // Offline wins. Otherwise the broadcast colour is used when the handle's remote firmware
    // reports broadcast.
    if (!handle->isOnline()) return OFFLINE_COLOR;
    const auto remote = handle->getRemoteDevice();
    return remote && remote->firmware->isBroadcast() ? BROADCAST_COLOR : LINE_WHITE;
}

float ServiceListLine::getBatteryBarWidth() {
    BW_ASSERT_MAIN_THREAD();
    if (!handle->isSlave() || !handle->isOnline()) return 0;
    const float level = handle->getBatteryLevel();
    // The bar is at most 17 wide, at level 1; a zero or negative level draws no bar.
    return level > 0 ? level * 17 : 0;
}

void ServiceListLine::draw() {
    BW_ASSERT_MAIN_THREAD();
    // A faint rule under the last line of a group.
    if (handle->groupEnd)
        Draw::drawLine(bounds.x1 + 7, bounds.y2 - 2, bounds.x2 - 20, bounds.y2 - 2, {1, 1, 1, 0.3f}, 1);
    const kit::ColorA background = getBackgroundColor();
    const bool online = handle->isOnline();
    const kit::ColorA text = getTextColor();
    const kit::ColorA warning = online ? WARNING_COLOR : OFFLINE_COLOR;
    nameField->setColor(text);

    // The pulse is drawn first, and the background is laid over it.
    if (blinking) Draw::fillRect(bounds, blinkColor);
    Draw::fillRect(bounds, background);
    for (size_t k = 0; k < bankTexts.size(); ++k) {
        if (bankTexts[k].empty()) continue;
        // Bank k's text starts at x2 − 565 + 140k, one COLUMN_WIDTH per bank, so bank 3 starts at
        // x2 − 145.
        Draw::drawText(bankTexts[k], {bounds.x2 - 565 + 140 * static_cast<float>(k), bounds.y1 + 20}, text,
                       LINE_FONT_SIZE);
    }
    if (handle->isSlave()) {
        if (const float bar = getBatteryBarWidth(); bar > 0) {
            const float level = handle->getBatteryLevel();
            // The colour goes from red to green with the level: 0.5 gives (0.75, 0.75, 0).
            Draw::fillRect(
                {batteryRect.x1 + 1, batteryRect.y1 + 1, batteryRect.x1 + 1 + bar, batteryRect.y1 + 10},
                {(1 - level) * 1.5f, level * 1.5f, 0, 1});
        }
        if (const auto& texture = sharedTexture(SharedTexture::ServiceBattery))
            Draw::drawTexture(texture, batteryRect, text);
    }
    // The warning is dimmed to the offline colour when the device is offline.
    if (lastOutdated) {
        if (const auto& texture = sharedTexture(SharedTexture::HandleWarning))
            Draw::drawTexture(texture, warningRect, warning);
    }
    nameField->draw();
}

void ServiceListLine::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (nameField->isEditing()) nameField->mouseMove(event);
    const kit::vec2 p(event.pos());
    // Hover needs the point inside the clip rect too, so a line scrolled out of view does not
    // light up.
    const bool inside = bounds.contains(p) && (!clipRect || clipRect->contains(p));
    if (inside != hovered) {
        hovered = inside;
        dirty = true;
    }
}

void ServiceListLine::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (nameField->isEditing()) nameField->mouseDrag(event);
}

void ServiceListLine::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (nameField->isEditing()) nameField->mouseUp(event);
}

void ServiceListLine::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // An edit in progress gets the press first; a press that the field consumes goes no further.
    if (nameField->isEditing()) {
        nameField->mouseDown(event);
        // A press elsewhere ends the edit without renaming; one inside the field only moves its caret.
        if (!nameField->isEditing()) layoutName();
        if (event.handled()) return;
    }
    const kit::vec2 p(event.pos());
    // A selection clears every other selection, marks this handle, pings the device and asks for a
    // rebuild.
    if (!event.isLeft() || !bounds.contains(p) || (clipRect && !clipRect->contains(p))) return;
    devices->clearServiceSelection();
    handle->setServiceSelected();
    handle->ping();
    dirty = true;
    if (refresh) refresh();
}

void ServiceListLine::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p(event.pos());
    if (event.handled() || !bounds.contains(p) || (clipRect && !clipRect->contains(p)) || !canRename())
        return;
    // The field is loaded with the device's full name rather than the shortened text, and the
    // caret is put at its end.
    nameField->mouseDown(event);
    nameField->text.setText(handle->getName());
    nameField->updateLayout();
    nameField->setCaret(static_cast<int>(nameField->text.text.size()));
    nameField->update();
}

void ServiceListLine::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Keys are only taken while the field is editing, and never once another component has handled
    // them.
    if (!nameField->isEditing() || event.handled()) return;
    const int code = event.code();
    nameField->keyDown(event);
    // The lines form no focus group: Tab moves nowhere, but it is still taken.
    if (code == kit::key::Tab) event.setHandled();
    // Return and keypad Enter both commit after the field has seen the key.
    if (code == kit::key::Return || code == kit::key::KeypadEnter) commit();
}

void ServiceListLine::focus() {
    BW_ASSERT_MAIN_THREAD();
    // Loads the full name, as a double click does, before editing starts.
    nameField->text.setText(handle->getName());
    nameField->updateLayout();
    nameField->startEditing();
}

void ServiceListLine::commit() {
    BW_ASSERT_MAIN_THREAD();
    nameField->endEditing();
    const std::string text = nameField->getText();
    // setName is called only for a real change. lastName is updated so that update does not lay
    // the name out a second time.
    if (text != handle->getName()) {
        handle->setName(text);
        lastName = text;
    }
    layoutName();
    if (globCursorId == 3) globCursorId = -1;
}

bool ServiceListLine::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    const bool own = dirty;
    dirty = false;
    // The field is always asked, not skipped when the line is already dirty.
    const bool field = nameField->needsRedraw();
    return own || field;
}

}  // namespace bw
