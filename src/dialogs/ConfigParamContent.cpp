/*
 * Builds the parameters page: each build discards the widgets and lays out, top to bottom with a
 * moving cursor, the fields bound to the controller, then adds again the one status indicator made
 * in the constructor. Below the cursor the controller's parameter dump is drawn as text; update()
 * checks it on each update, and takeDump() measures it again and grows or shrinks the page.
 */
#include "dialogs/ConfigParamContent.h"

#include "kit/ThreadCheck.h"

#include <algorithm>

#include "core/Colors.h"
#include "core/Developer.h"
#include "ui/CheckBox.h"
#include "ui/Combobox.h"
#include "ui/Draw.h"
#include "ui/Fader.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"

namespace bw {

namespace {

MenuOptions dropdownOptions() {
    MenuOptions options;
    options.setBackgroundColor({0.2421f, 0.2421f, 0.2578f}).setHighlightColor({0.442f, 0.442f, 0.458f});
    return options;
}

}  // namespace

// status is made from this->control because the parameter was moved into the member, which is
// declared, and so initialised, before status.
ConfigParamContent::ConfigParamContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                       std::shared_ptr<ConfigParamControl> control,
                                       ConfigStatusIndicator::Clock clock)
    : Content(areaRect, viewportRect),
      control(std::move(control)),
      status(std::make_shared<ConfigStatusIndicator>(areaRect, viewportRect, kit::vec2{0, 0},
                                                     this->control->getMessages(), ALIGN_LEFT, ALIGN_TOP,
                                                     std::move(clock))) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(kit::ColorA(COLOR_PANEL));
}

void ConfigParamContent::build() {
    BW_ASSERT_MAIN_THREAD();
    components.clear();
    // Cleared so getNameField() is null when no editable layout is loaded.
    nameField.reset();
    cursor = {40, 20};
    float& x = cursor.x;
    float& y = cursor.y;
    ConfigParamControl& c = *control;
    const auto& settings = c.getSettings();
    const kit::Rect* area = areaRect;
    const kit::Rect* clip = viewportRect;
    if (settings->isLoaded() && settings->canEditLayout()) {
        TextArrayOptions nameOptions;
        nameOptions.setLabel("Factory name:")
            .setSize(60, 20)
            .setTextAlign(ALIGN_LEFT)
            .setMaxLength(static_cast<int>(32))
            .setBackgroundColor(kit::ColorA(COLOR_PANEL_LIGHT));
        nameField = std::make_shared<TextArray>(area, clip, cursor, nameOptions);
        nameField->text.setText(c.userString);
        nameField->updateLayout();
        ConfigParamControl* ctl = control.get();
        TextArray* field = nameField.get();
        // The name reaches the controller only on Enter; a rebuild before that shows c.userString
        // again.
        nameField->setEnterCallback([ctl, field] { ctl->userString = field->getText(); });
        components.push_back(nameField);
        y += 30;

        auto addCombo = [&](const std::string& label, float labelX, int* bound,
                            std::initializer_list<std::pair<const char*, int>> items) {
            components.push_back(std::make_shared<SimpleText>(area, clip, kit::vec2{x + labelX, y + 4}, label,
                                                              SimpleTextOptions{}));
            auto combo =
                std::make_shared<Combobox<int>>(area, clip, kit::vec2{x + 90, y}, bound, dropdownOptions());
            for (const auto& [text, value] : items) combo->addItem(text, value);
            components.push_back(combo);
            y += 30;
        };
        // Each item pairs its shown text with the value stored in the bound field, so "WS2812B"
        // stores 1; the menu order is not the value order.
        addCombo("LED strip:", 26, &c.stripType, {{"APA102", 3}, {"WS2812B", 1}, {"WS2813", 2}});
        addCombo("AB type:", 34, &c.abType, {{"A|B", 0}, {"BA|AB", 1}, {"AB|BA", 2}});

        TextArrayOptions splitOptions;
        splitOptions.setLabel("AB split point:")
            .setUnit("px")
            .setSize(45, 20)
            .setTextAlign(ALIGN_CENTER)
            .setMaxLength(3)
            .setBackgroundColor(kit::ColorA(COLOR_PANEL_LIGHT));
        components.push_back(std::make_shared<TextArrayNumeric<int>>(area, clip, kit::vec2{x + 3, y},
                                                                     &c.abSplitPoint, 0, 300, splitOptions));
        y += 30;

        FaderOptions<double> brightness;
        brightness.label = "Brightness:";
        brightness.unit = "%";
        brightness.min = 0;
        brightness.max = 100;
        brightness.stops = {0, 100};
        brightness.size = {200, 32};
        components.push_back(std::make_shared<Fader<double>>(area, clip, cursor, &c.brightness, brightness));
        y += 45;

        // The row is kept even without the checkbox, so the cursor below it lands at the same
        // height either way.
        if (Developer::advancedKxConfig) {
            CheckBoxOptions advanced;
            advanced.label = "Advanced:";
            advanced.boxBackgroundColor = kit::ColorA(COLOR_PANEL_LIGHT);
            components.push_back(
                std::make_shared<CheckBox>(area, clip, kit::vec2{x + 21, y}, &c.advanced, advanced));
        }
        y += 30;
    }
    const float windowHeight = viewportRect ? viewportRect->height() : 0;
    // In simple mode on an editable layout the status is pinned 30 px above the view's bottom,
    // e.g. at y 370 in a 400 px view; otherwise it follows the last field.
    if (!c.advanced && settings->canEditLayout())
        status->setOffset({40, windowHeight - 30});
    else
        status->setOffset(cursor);
    components.push_back(status);
    // Makes room for the status line at the cursor; the dump is drawn from here.
    y += 30;
    takeDump();
    dirty = true;
}

void ConfigParamContent::takeDump() {
    BW_ASSERT_MAIN_THREAD();
    dump = control->getParameterDump();
    // Carriage returns are removed so a dump with CR LF line ends measures and compares the same
    // as one with plain newlines.
    dump.erase(std::remove(dump.begin(), dump.end(), '\r'), dump.end());
    dumpHeight = (dump.empty() ? 0 : Draw::measureMultilineText(dump, DUMP_TEXT_SIZE).y) + 30;
    // Page height is the dump's height plus 30 below the cursor: after a full editable build the
    // cursor is at 245, so an empty dump gives 275.
    const float height = dumpHeight + cursor.y;
    // Also resizes when the page's size differs from pageHeight, even if the height itself is
    // unchanged.
    if (height != pageHeight || size.y != height) {
        pageHeight = height;
        resize();
    }
}

void ConfigParamContent::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    std::string now = control->getParameterDump();
    now.erase(std::remove(now.begin(), now.end(), '\r'), now.end());
    // The dump is fetched and stripped on each update but measured again only when its text
    // changed.
    if (now != dump) takeDump();
    Content::update();
}

void ConfigParamContent::resize() {
    BW_ASSERT_MAIN_THREAD();
    size = {viewportRect ? viewportRect->width() : 0, pageHeight};
    Content::resize();
}

void ConfigParamContent::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    // Drawn after the widgets, in page coordinates at the cursor build() left.
    if (!dump.empty() && areaRect)
        Draw::drawText(dump, {areaRect->x1 + cursor.x, areaRect->y1 + cursor.y}, {1, 1, 1, 1},
                       DUMP_TEXT_SIZE);
}

}  // namespace bw
