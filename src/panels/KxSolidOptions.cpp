/*
 * Edits the single colour of solid elements. The colour editor writes editedColor, and each update
 * passes it with appliedColor to applyValue, which writes a change into the shown element through
 * setColor. The force flag is set when updateShownElement reports a different element. The title
 * names the prototype case when the default is being set.
 */
#include "panels/KxSolidOptions.h"

#include "kit/ThreadCheck.h"
#include "ui/ColorEdit.h"

namespace bw {

KxSolidOptions::KxSolidOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                               std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : ElementOptions(areaRect, viewportRect, std::move(list), std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    size = SIZE;
    backgroundColor = BACKGROUND;
    editedColor = appliedColor = prototype->getColor();
    colorEdit = std::make_shared<ColorEdit>(areaRect, viewportRect, kit::vec2{0, 55}, &editedColor,
                                            ColorEditOptions{200, ALIGN_CENTER, ALIGN_TOP});
    components.push_back(colorEdit);
}

void KxSolidOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    const std::shared_ptr<KxSolidElement> shown = getShownElement();
    title = showingPrototype ? "Color: Set default solid" : "Color: Solid";
    const bool force = updateShownElement(shown);
    applyValue<kit::Color>(shown->getColor(), editedColor, appliedColor, force,
                           [](const std::shared_ptr<KxSolidElement>& e, const std::shared_ptr<Track>&,
                              kit::Color c) { e->setColor(c); });
    for (const auto& c : components) c->update();
}

void KxSolidOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    for (const auto& c : components) c->draw();
    // The swatch is drawn after the widgets, so it stays on top of them.
    drawSwatch(SWATCH_CENTER, SWATCH_RADIUS, editedColor, false);
    drawTitle();
}

}  // namespace bw
