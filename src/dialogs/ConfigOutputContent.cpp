/*
 * Builds the outputs page from the controller's output and segment records: each build discards
 * all widgets and lays them out again top to bottom with a moving cursor, then takes the page
 * height from where the cursor ended. Number fields, texts and bars hold pointers into the records
 * and the controller's fields, so the records are kept in boundOutputs until the next build. While
 * no editable layout is loaded, buildWithoutLayout() shows the load's state instead, and resize()
 * sizes the page to the view's width and that height.
 */
#include "dialogs/ConfigOutputContent.h"

#include "comm/CommUtils.h"
#include "core/Colors.h"
#include "dialogs/BufferAbIndicator.h"
#include "dialogs/BufferSegmentIndicator.h"
#include "dialogs/BufferSizeIndicator.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Draw.h"
#include "ui/ImgButton.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"
#include "ui/TooltipRequest.h"

namespace bw {

namespace {

constexpr kit::ColorA HOVER_GREY{0.44f, 0.44f, 0.44f, 1};
// Horizontal offset given to the right-aligned LED counts and totals.
constexpr float RIGHT_INSET = 57;
// The row of an output without segments: its name and the button that adds one.
constexpr float EMPTY_OUTPUT_ROW = 30;
// About the characters of a line of text that fit the page's width.
constexpr std::size_t WRAP_COLUMNS = 64;

// Three characters are enough for every address up to ADDRESS_MAX, 300.
TextArrayOptions numberField(const std::string& label) {
    TextArrayOptions options;
    options.setLabel(label)
        .setSize(45, 20)
        .setTextAlign(ALIGN_CENTER)
        .setMaxLength(3)
        .setBackgroundColor(kit::ColorA(COLOR_PANEL_LIGHT));
    return options;
}

ButtonOptions smallButton(const std::string& text, kit::vec2 size) {
    ButtonOptions options;
    options.setText(text)
        .setSize(size)
        .setBackgroundColor(kit::ColorA(COLOR_PANEL))
        .setHoverColor(HOVER_GREY)
        .setPressedColor(kit::ColorA(COLOR_PANEL));
    return options;
}

SimpleTextOptions rightAligned() {
    SimpleTextOptions options;
    options.horizontalAlign = ALIGN_RIGHT;
    options.textAlign = ALIGN_RIGHT;
    return options;
}

}  // namespace

ConfigOutputContent::ConfigOutputContent(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                         std::shared_ptr<ConfigParamControl> control)
    : Content(areaRect, viewportRect), control(std::move(control)) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(kit::ColorA(COLOR_PANEL));
}

void ConfigOutputContent::build() {
    BW_ASSERT_MAIN_THREAD();
    // The widgets go, so must a tooltip one of them offered: the "+ Add output" button the user just
    // pressed is not there any more to take it back when the pointer leaves.
    TooltipRequest::offer({}, {});
    components.clear();
    boundOutputs.clear();
    // x and y below are references into cursor, so each widget gets the cursor's value at the
    // moment it is added while the cursor keeps moving down.
    cursor = {20, 20};
    float& x = cursor.x;
    float& y = cursor.y;
    // Left empty unless buildWithoutLayout() fills it, so getStateText() is empty whenever a
    // layout is shown.
    stateText.clear();
    const std::shared_ptr<KxFactorySettings>& settings = control->getSettings();
    if (!settings->isLoaded() || control->isBusy()) buildWithoutLayout();
    // A loaded, idle layout that may not be edited matches neither branch: the page stays empty
    // and 40 px tall.
    if (settings->isLoaded() && !control->isBusy() && settings->canEditLayout()) {
        ConfigParamControl& c = *control;
        const kit::Rect* area = areaRect;
        const kit::Rect* clip = viewportRect;
        const BufferIndicatorStyle style{ALIGN_LEFT, ALIGN_TOP, WIDGET_WIDTH};
        auto add = [this](std::shared_ptr<UiComponent> component) {
            components.push_back(std::move(component));
        };
        // Fields run from min (0, or 1 for the LED count) to ADDRESS_MAX; noUnit clears the
        // field's unit.
        auto addNumber = [&](kit::vec2 at, int* value, const std::string& label, bool noUnit = false,
                             int min = 0) {
            TextArrayOptions options = numberField(label);
            if (noUnit) options.setUnit("");
            add(std::make_shared<TextArrayNumeric<int>>(area, clip, at, value, min, ADDRESS_MAX, options));
        };
        auto addText = [&](kit::vec2 at, const std::string* text, const SimpleTextOptions& options) {
            add(std::make_shared<SimpleText>(area, clip, at, text, options));
        };
        // Static because the texts keep a pointer to the string, which must outlive every build.
        static const std::string LEDS_LABEL = "LEDs:";
        static const std::string TOTAL_LABEL = "Total LEDs:";
        static const std::string NO_SEGMENT = "No segment";
        SimpleTextOptions dim;
        dim.color = COLOR_TEXT_DIM;

        add(std::make_shared<BufferSizeIndicator>(area, clip, cursor, &c.bufferSize, &colorPhase, style));
        y += 64;
        add(std::make_shared<BufferAbIndicator>(area, clip, cursor, &c.bufferSize, &c.abSplitPoint, &c.abType,
                                                style));
        y += 80;
        ConfigParamControl* ctl = control.get();
        // Holding the record here keeps name, start, end, leds and the count texts alive for the
        // widgets that point at them.
        for (const ConfigParamControl::OutputRef& output : c.outputs) {
            boundOutputs.push_back(output);
            addText(cursor, &output->name, {});
            const int strip = output->strip;
            if (output->segments.empty()) {
                // A strip without segments still takes its row, with the way to give it its first.
                addText({x + 112, y + 1}, &NO_SEGMENT, dim);
                ButtonOptions options = smallButton("+", {16, 16});
                options.setTooltip("Add segment");
                add(std::make_shared<Button>(
                    area, clip, [ctl, strip] { ctl->addSegment(strip); }, kit::vec2{x + 463, y}, options));
                y += EMPTY_OUTPUT_ROW;
            }
            for (const ConfigParamControl::SegmentRef& segment : output->segments) {
                // Only the last segment of an output carries the add and remove buttons.
                const bool last = segment == output->segments.back();
                addNumber({x + 112, y - 3}, &segment->start, "Start #:");
                add(std::make_shared<ImgButton>(
                    area, clip, [segment] { segment->swap(); }, kit::vec2{x + 226, y - 1},
                    kit::loadResource("../resources/bSwapCols.png"), smallButton("", {16, 16})));
                addNumber({x + 256, y - 3}, &segment->end, "End #:");
                if (c.advanced) {
                    // A segment of no LEDs would end the output's segments at the next reload.
                    addNumber({x + 373, y - 3}, &segment->leds, "LEDs:", true, 1);
                    if (last) {
                        add(std::make_shared<Button>(
                            area, clip, [ctl, strip] { ctl->addSegment(strip); }, kit::vec2{x + 463, y},
                            smallButton("+", {16, 16})));
                        // A last segment that is also the first is the only one, so this page
                        // offers no way to remove an output's only segment.
                        if (segment != output->segments.front())
                            add(std::make_shared<Button>(
                                area, clip, [ctl, strip] { ctl->removeSegment(strip); },
                                kit::vec2{x + 479, y}, smallButton("-", {16, 16})));
                    }
                } else {
                    addText({x + 383, y + 1}, &LEDS_LABEL, {});
                    addText({RIGHT_INSET, y + 1}, &segment->ledsText, rightAligned());
                }
                // Each segment takes 53 px: 23 for its row of fields, 30 for the address bar under
                // it.
                y += 23;
                add(std::make_shared<BufferSegmentIndicator>(area, clip, cursor, &c.bufferSize,
                                                             &segment->start, &segment->end, segment->index,
                                                             &colorPhase, style));
                y += 30;
            }
            if (c.advanced) {
                addText({x + 340, y + 1}, &TOTAL_LABEL, {});
                addText({RIGHT_INSET, y + 1}, &output->totalText, rightAligned());
                y += 30;
            }
            y += 10;
        }
        // With no output or one, only "+ Add output" appears, at the cursor's left edge; with two,
        // only "- Remove". Neither moves the cursor, since the 20 px bottom margin follows.
        if (c.outputs.size() < 2) {
            ButtonOptions options = smallButton("+ Add output", {74, 20});
            options.setTooltip("Add digital output");
            add(std::make_shared<Button>(
                area, clip, [ctl] { ctl->addOutput(); }, cursor, options));
        }
        if (c.outputs.size() > 1) {
            ButtonOptions options = smallButton("- Remove", {57, 20});
            options.setTooltip("Remove digital output");
            add(std::make_shared<Button>(
                area, clip, [ctl] { ctl->removeOutput(); }, kit::vec2{x + 388, y}, options));
        }
    }
    // The page ends 20 px below the last row, and resize() runs only when that height differs from
    // the current size.
    y += 20;
    pageHeight = y;
    if (size.y != pageHeight) resize();
    dirty = true;
}

void ConfigOutputContent::buildWithoutLayout() {
    BW_ASSERT_MAIN_THREAD();
    float& y = cursor.y;
    const std::string error = control->getSettings()->getLoadError();
    // A running load wins over an old error: the page shows only the loading text, without a
    // button.
    if (control->isBusy()) {
        stateText = LOADING_TEXT;
    } else if (error.empty()) {
        return;  // no load has run yet
    } else {
        // The reason may be longer than the page is wide: it is broken into lines between words.
        stateText = std::string(LOAD_FAILED_TEXT) + ":";
        std::string line;
        for (const std::string& word : utils::split(error, " ")) {
            // A word joins the current line unless it and its space would pass 64 characters: a 60
            // character line and a 5 character word make 66, so the line is flushed first. A word
            // longer than 64 still gets a line of its own, since an empty line always takes the
            // next word.
            if (!line.empty() && line.size() + word.size() + 1 > WRAP_COLUMNS) {
                stateText += "\n" + line;
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // Flushes the last line; every line, the first included, follows a newline, so the reason
        // starts under the "failed:" heading.
        if (!line.empty()) stateText += "\n" + line;
    }
    components.push_back(
        std::make_shared<SimpleText>(areaRect, viewportRect, cursor, &stateText, SimpleTextOptions{}));
    // Moves the cursor below the text measured at size 13 plus a 20 px gap, where the button goes.
    y += Draw::measureMultilineText(stateText, 13).y + 20;
    // No "Load again" button while the load is still running.
    if (stateText == LOADING_TEXT) return;
    ConfigParamControl* ctl = control.get();
    components.push_back(std::make_shared<Button>(
        areaRect, viewportRect, [ctl] { ctl->loadListOfParams(); }, cursor,
        smallButton(LOAD_AGAIN_TEXT, {80, 20}).setBackgroundColor(kit::ColorA(COLOR_PANEL_LIGHT))));
    y += 20;
}

// Width follows the view, or 0 without one; height is the one the last build measured.
void ConfigOutputContent::resize() {
    BW_ASSERT_MAIN_THREAD();
    const float width = viewportRect ? viewportRect->width() : 0;
    size = {width, pageHeight};
    Content::resize();
}

}  // namespace bw
