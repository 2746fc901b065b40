/*
 * Runs the option panel of flash elements on top of the two-colour base. The constructor copies
 * the prototype's start and end colours, ratio and period into edited and applied pairs, then
 * builds the period fader with its frequency label, the ratio fader, the lock toggle and the
 * repeats field. Update takes any pending switch or swap action, reloads period and repeats when
 * the shown element or its duration changes, and then passes each pair through applyValue. Within
 * applyValue, a new period refreshes the repeats and a new repeat count refreshes the period. Draw
 * shows one period as a strip split by the ratio.
 */
#include "panels/KxFlashOptions.h"

#include "kit/ThreadCheck.h"
#include "ui/Fader.h"
#include "ui/ImgToggle.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"
#include "utils/NumberUtils.h"

#include <cmath>
#include <sstream>

namespace bw {

KxFlashOptions::KxFlashOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                               std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : TwoColorOptions(areaRect, viewportRect, std::move(list), std::move(redraw), {0, 200}) {
    BW_ASSERT_MAIN_THREAD();
    size = SIZE;
    backgroundColor = BACKGROUND;
    editedStart = appliedStart = prototype->getStartColor();
    editedEnd = appliedEnd = prototype->getEndColor();
    editedRatio = appliedRatio = prototype->getRatio();
    editedPeriod = appliedPeriod = prototype->getPeriod();
    // Filled from the seeded period, so the label is correct before the first update.
    frequency = frequencyText(editedPeriod);

    FaderOptions<double> period;
    period.label = "Period:";
    period.unit = "ms";
    period.stops = {10, 80, 300, 1000};
    period.min = PERIOD_MIN;
    period.max = PERIOD_MAX;
    period.inputPrecision = 1;
    period.defaultValue = 50;
    period.size = {200, 30};
    periodFader =
        std::make_shared<Fader<double>>(areaRect, viewportRect, kit::vec2{25, 117}, &editedPeriod, period);

    SimpleTextOptions text;
    text.horizontalAlign = ALIGN_CENTER;
    text.textAlign = 1;
    frequencyLabel =
        std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{75, 132}, &frequency, text);

    FaderOptions<double> ratio;
    ratio.label = "Ratio:";
    ratio.unit = "%";
    ratio.stops = {10, 90};
    ratio.min = 0;
    ratio.max = 100;
    ratio.inputPrecision = 1;
    ratio.defaultValue = 50;
    ratio.size = {200, 30};
    ratio.horizontalAlign = ALIGN_CENTER;
    ratio.knobColor = {1, 0, 0.8f};
    ratio.knobHoverColor = ratio.knobDragColor = {1, 0.2f, 1};
    ratioFader =
        std::make_shared<Fader<double>>(areaRect, viewportRect, kit::vec2{0, 162}, &editedRatio, ratio);

    // components is replaced as a whole, so update's loop and drawControls see these eight in this
    // order.
    components = {makeLockToggle(), makeRepeatsField(&editedRepeats),
                  periodFader,      frequencyLabel,
                  ratioFader,       startEdit,
                  endEdit,          swapButton};
}

std::string KxFlashOptions::frequencyText(double periodMs) {
    BW_ASSERT_MAIN_THREAD();
    // Rounds half up to one decimal. For 30 ms: 1000/30 = 33.33, times 10 is 333.3, plus 0.5
    // floors to 333, so the text is "33.3 Hz". For 10 ms the text is "100 Hz".
    const double hz = std::floor(1000.0 / periodMs * 10 + 0.5) / 10;
    std::ostringstream out;
    out << hz << " Hz";
    return out.str();
}

void KxFlashOptions::loadPeriodAndRepeats(const std::shared_ptr<KxFlashElement>& shown) {
    BW_ASSERT_MAIN_THREAD();
    editedPeriod = appliedPeriod = shown->getPeriod();
    // The repeat count depends on deviceType, so it is read for the current device and not copied
    // as a single number.
    editedRepeats = appliedRepeats = shown->getRepeats(deviceType);
    frequency = frequencyText(editedPeriod);
}

void KxFlashOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    if (takeAction(ACTION_SWITCH_EDITED_COLOR)) switchEditedSide();
    const std::shared_ptr<KxFlashElement> shown = getShownElement();
    // trackDuration is called before updateShownElement; its result is used only after the force
    // reload, in the durationChanged step below.
    const bool durationChanged = trackDuration(shown);
    const TrackList::ElementVector selected = trackList->getSelectedElements();
    title = showingPrototype ? "Color: Set default flash" : "Color: Flash";
    updateRepeatsEnabled();
    // This runs before the shown element's colours are read below, so if the shown element is
    // selected, those reads already return the swapped colours in this pass.
    if (takeAction(ACTION_SWAP_COLORS)) swapColors(selected);

    const bool force = updateShownElement(shown);
    // When forced, all edited and applied pairs, repeats included, are reloaded from the shown
    // element.
    if (force) {
        editedStart = appliedStart = shown->getStartColor();
        editedEnd = appliedEnd = shown->getEndColor();
        editedRatio = appliedRatio = shown->getRatio();
        loadPeriodAndRepeats(shown);
    }
    // A duration change reloads only period and repeats; edited colours and ratio are kept.
    if (durationChanged) loadPeriodAndRepeats(shown);

    using Flash = std::shared_ptr<KxFlashElement>;
    using TrackRef = std::shared_ptr<Track>;
    applyValue<kit::Color>(shown->getStartColor(), editedStart, appliedStart, force,
                           [](const Flash& e, const TrackRef&, kit::Color c) { e->setColorStart(c); });
    applyValue<kit::Color>(shown->getEndColor(), editedEnd, appliedEnd, force,
                           [](const Flash& e, const TrackRef&, kit::Color c) { e->setColorEnd(c); });
    applyValue<double>(
        shown->getRatio(), editedRatio, appliedRatio, force,
        [](const Flash& e, const TrackRef&, double v) { e->setRatio(utils::truncateToInt(v)); });
    applyValue<double>(shown->getPeriod(), editedPeriod, appliedPeriod, force,
                       [this](const Flash& e, const TrackRef& track, double v) {
                           e->setPeriod(utils::truncateToInt(v));
                           // Only the shown element updates the panel's own fields; other elements
                           // reached by this setter just take the value.
                           if (e != shownElement) return;
                           frequency = frequencyText(v);
                           // The repeats follow the period, so the field never shows a stale count.
                           if (!showingPrototype)
                               editedRepeats = appliedRepeats = e->getRepeats(track->getDeviceType());
                       });
    applyValue<double>(shown->getRepeats(deviceType), editedRepeats, appliedRepeats, force,
                       [this](const Flash& e, const TrackRef& track, double v) {
                           e->setRepeats(v, track->getDeviceType());
                           if (e != shownElement) return;
                           // The period is read back from the element after setRepeats, so the
                           // fader and the frequency label show the period the element now holds.
                           editedPeriod = appliedPeriod = e->getPeriod();
                           frequency = frequencyText(editedPeriod);
                       });
    syncLockSizing(force, shown);
    for (const auto& c : components) c->update();
}

void KxFlashOptions::swapColors(const TrackList::ElementVector& selected) {
    BW_ASSERT_MAIN_THREAD();
    // Selected elements that are not flash elements are skipped. Ratio and period are passed back
    // unchanged, so only the colours trade places.
    for (const auto& e : selected)
        if (auto flash = std::dynamic_pointer_cast<KxFlashElement>(e))
            flash->setParams(flash->getEndColor(), flash->getStartColor(), flash->getRatio(),
                             flash->getPeriod());
    swapEditedColors();
    tracksChangedListeners.raise();
}

void KxFlashOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    drawnEditor()->draw();
    const kit::Rect strip = stripRect();
    // The end colour fills the whole strip first, and the start colour is painted over its left
    // part.
    Draw::fillRect(strip, kit::ColorA(editedEnd, 1));
    // The start colour covers ratio percent from the left. With ratio 25 on a strip 200 wide, it
    // covers 50 and the end colour shows over the remaining 150.
    const float startWidth = strip.width() * static_cast<float>(editedRatio) / 100.0f;
    Draw::fillRect({strip.x1, strip.y1, strip.x1 + startWidth, strip.y2}, kit::ColorA(editedStart, 1));
    drawSwatches();
    drawTitle();
    drawControls();
}

}  // namespace bw
