/*
 * Runs the option panel of dots elements. The constructor copies the prototype's colour and
 * spacing into paired edited and applied fields and stacks a spacing fader and a colour editor
 * that write into the edited fields. Each update passes every pair to applyValue with the shown
 * element's current value and the force flag from updateShownElement, and the setter lambdas carry
 * accepted values to the elements. Draw paints a fixed dot strip, the swatch in the edited colour,
 * the title and the components.
 */
#include "panels/KxDotsOptions.h"

#include "kit/ThreadCheck.h"
#include "ui/ColorEdit.h"
#include "ui/Draw.h"
#include "ui/Fader.h"

namespace bw {

KxDotsOptions::KxDotsOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                             std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : ElementOptions(areaRect, viewportRect, std::move(list), std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    size = {PANEL_WIDTH, 87};
    backgroundColor = BACKGROUND;
    editedColor = appliedColor = prototype->getColor();
    // The fader works on the spacing shown to the user, which is the stored spacing plus one: a
    // stored 0 becomes 1, the fader's minimum.
    editedSpacing = appliedSpacing = static_cast<float>(prototype->spacing + 1);

    FaderOptions<float> spacing;
    spacing.label = "Spacing:";
    spacing.stops = {1, 10, 30};
    spacing.min = 1;
    spacing.max = 100;
    spacing.inputPrecision = 1;
    spacing.defaultValue = 1;
    spacing.size = {200, 30};
    spacing.knobColor = {1, 0, 0.8f};
    spacing.knobHoverColor = spacing.knobDragColor = {1, 0.2f, 1};
    spacingFader =
        std::make_shared<Fader<float>>(areaRect, viewportRect, kit::vec2{25, 0}, &editedSpacing, spacing);
    colorEdit = std::make_shared<ColorEdit>(areaRect, viewportRect, kit::vec2{25, 0}, &editedColor,
                                            ColorEditOptions{200, ALIGN_LEFT, ALIGN_TOP});
    // Appended in this order with a gap of 15 each, so the spacing fader sits above the colour
    // editor even though both are built at the same offset.
    appendComponent(spacingFader, 15);
    appendComponent(colorEdit, 15);
}

void KxDotsOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    const std::shared_ptr<KxDotsElement> shown = getShownElement();
    title = showingPrototype ? "Color: Set default dots" : "Color: Dots";
    const bool force = updateShownElement(shown);
    using Dots = std::shared_ptr<KxDotsElement>;
    using TrackRef = std::shared_ptr<Track>;
    applyValue<kit::Color>(shown->getColor(), editedColor, appliedColor, force,
                           [](const Dots& e, const TrackRef&, kit::Color c) { e->setColor(c); });
    applyValue<float>(
        static_cast<float>(shown->spacing + 1), editedSpacing, appliedSpacing, force,
        [](const Dots& e, const TrackRef&, float v) { e->spacing = static_cast<double>(v) - 1; });
    for (const auto& c : components) c->update();
}

void KxDotsOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    const kit::Rect strip{at({55, 57}), at({225, 67})};
    Draw::fillRect(strip, {0, 0, 0, 1});
    // Ten dots whatever the spacing: the strip names the kind, it does not measure the spacing.
    const float w = strip.width();
    // Each dot is 2.5% of the strip's width, and a new dot starts every 10%. On a strip 170 wide,
    // the dots are 4.25 wide and 17 apart, so the last one ends at 157.25.
    for (int i = 0; i < 10; ++i) {
        const float x = strip.x1 + 0.1f * w * static_cast<float>(i);
        Draw::fillRect({x, strip.y1, x + 0.025f * w, strip.y2}, kit::ColorA(editedColor, 1));
    }
    drawSwatch(SWATCH_CENTER, SWATCH_RADIUS, editedColor, true);
    drawTitle();
    for (const auto& c : components) c->draw();
}

}  // namespace bw
