/*
 * Runs the option panel of gradient elements on the two-colour base. The constructor copies the
 * prototype's two colours into edited and applied pairs; its only components are the two colour
 * editors and the swap button. Update takes the switch and swap actions first, then passes each
 * colour pair through applyValue. Draw shows the edited blend.
 */
#include "panels/KxGradientOptions.h"

#include "kit/ThreadCheck.h"

namespace bw {

KxGradientOptions::KxGradientOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                     std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : TwoColorOptions(areaRect, viewportRect, std::move(list), std::move(redraw), {0, 87}) {
    BW_ASSERT_MAIN_THREAD();
    size = SIZE;
    backgroundColor = BACKGROUND;
    editedStart = appliedStart = prototype->getColor();
    editedEnd = appliedEnd = prototype->getColorEnd();
    components = {startEdit, endEdit, swapButton};
}

void KxGradientOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    if (takeAction(ACTION_SWITCH_EDITED_COLOR)) switchEditedSide();
    const std::shared_ptr<KxGradientElement> shown = getShownElement();
    const TrackList::ElementVector selected = trackList->getSelectedElements();
    title = showingPrototype ? "Color: Set default gradient" : "Color: Gradient";
    if (takeAction(ACTION_SWAP_COLORS)) swapColors(selected);
    const bool force = updateShownElement(shown);
    applyValue<kit::Color>(shown->getColor(), editedStart, appliedStart, force,
                           [](const std::shared_ptr<KxGradientElement>& e, const std::shared_ptr<Track>&,
                              kit::Color c) { e->setColors(c, e->getColorEnd()); });
    applyValue<kit::Color>(shown->getColorEnd(), editedEnd, appliedEnd, force,
                           [](const std::shared_ptr<KxGradientElement>& e, const std::shared_ptr<Track>&,
                              kit::Color c) { e->setColors(e->getColor(), c); });
    for (const auto& c : components) c->update();
}

void KxGradientOptions::swapColors(const TrackList::ElementVector& selected) {
    BW_ASSERT_MAIN_THREAD();
    // The panel's edited colours are swapped before the elements' colours. Afterwards the preview
    // is redrawn and the track list is marked dirty, where the flash panel raises its listeners
    // instead.
    swapEditedColors();
    for (const auto& e : selected)
        if (auto gradient = std::dynamic_pointer_cast<KxGradientElement>(e))
            gradient->setColors(gradient->getColorEnd(), gradient->getColor());
    requestPreviewRedraw();
    trackList->markDirty();
}

void KxGradientOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    drawnEditor()->draw();
    Draw::fillRectGradient(stripRect(), kit::ColorA(editedStart, 1), kit::ColorA(editedEnd, 1));
    drawSwatches();
    drawTitle();
    // Of the components, only the swap button is drawn here; the colour editor in use is drawn
    // through drawnEditor above.
    swapButton->draw();
}

}  // namespace bw
