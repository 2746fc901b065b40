/*
 * Runs the option panel of pulse elements. The constructor copies the prototype's colour and
 * period into edited and applied pairs and stacks a period fader and a colour editor that write
 * into the edited fields. Each update passes both pairs to applyValue with the force flag from
 * updateShownElement. Draw paints a fixed pulse strip, the swatch, the title and the components.
 */
#include "panels/KxPulseOptions.h"

#include "kit/ThreadCheck.h"
#include "ui/ColorEdit.h"
#include "ui/Draw.h"
#include "ui/Fader.h"

namespace bw {

KxPulseOptions::KxPulseOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                               std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : ElementOptions(areaRect, viewportRect, std::move(list), std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    size = {PANEL_WIDTH, 87};
    backgroundColor = BACKGROUND;
    editedColor = appliedColor = prototype->getColor();
    // Unlike the dots spacing, the period is shown and stored as the same integer, with no offset.
    editedPeriod = appliedPeriod = prototype->getPeriod();

    FaderOptions<int> period;
    period.label = "Period:";
    period.unit = "ms";
    period.stops = {24, 26, 30, 38, 54, 86, 150};
    // The element refuses periods below the pulse itself; the field never lets one through.
    period.min = KxPulseElement::MIN_PERIOD;
    period.max = PERIOD_MAX;
    // The fader's default is the element's own default period, so a reset on the fader matches a
    // new element.
    period.defaultValue = KxPulseElement::DEFAULT_PERIOD;
    period.size = {200, 30};
    period.knobColor = {1, 0, 0.8f};
    period.knobHoverColor = period.knobDragColor = {1, 0.2f, 1};
    periodFader =
        std::make_shared<Fader<int>>(areaRect, viewportRect, kit::vec2{25, 0}, &editedPeriod, period);
    colorEdit = std::make_shared<ColorEdit>(areaRect, viewportRect, kit::vec2{25, 0}, &editedColor,
                                            ColorEditOptions{200, ALIGN_LEFT, ALIGN_TOP});
    // Appended in this order with a gap of 15 each, so the period fader sits above the colour
    // editor.
    appendComponent(periodFader, 15);
    appendComponent(colorEdit, 15);
}

void KxPulseOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    const std::shared_ptr<KxPulseElement> shown = getShownElement();
    title = showingPrototype ? "Color: Set default pulse" : "Color: Pulse";
    const bool force = updateShownElement(shown);
    using Pulse = std::shared_ptr<KxPulseElement>;
    using TrackRef = std::shared_ptr<Track>;
    applyValue<kit::Color>(shown->getColor(), editedColor, appliedColor, force,
                           [](const Pulse& e, const TrackRef&, kit::Color c) { e->setColor(c); });
    applyValue<int>(shown->getPeriod(), editedPeriod, appliedPeriod, force,
                    [](const Pulse& e, const TrackRef&, int v) { e->setPeriod(v); });
    for (const auto& c : components) c->update();
}

void KxPulseOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    const kit::Rect strip{at({55, 57}), at({225, 67})};
    const float w = strip.width();
    Draw::fillRect(strip, {0, 0, 0, 1});
    // The strip does not follow the period. On a strip 170 wide, the edited colour covers the
    // first 102, a white bar runs from 127.5 to 144.5, and black shows in between and at the end.
    Draw::fillRect({strip.x1, strip.y1, strip.x1 + 0.6f * w, strip.y2}, kit::ColorA(editedColor, 1));
    Draw::fillRect({strip.x1 + 0.75f * w, strip.y1, strip.x1 + 0.85f * w, strip.y2}, {1, 1, 1, 1});
    drawSwatch(SWATCH_CENTER, SWATCH_RADIUS, editedColor, true);
    drawTitle();
    for (const auto& c : components) c->draw();
}

}  // namespace bw
