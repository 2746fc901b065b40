/*
 * Edits rainbow elements through paired edited and applied fields: the widgets write the edited
 * copy, and each update hands both copies to applyValue together with a force flag. Period and
 * repeats describe the same timing, so each one's setter copies the other's new value back into
 * its pair. Draw previews the hue circle with the element's own shader, using the edited colour,
 * before it draws the swatch, title and widgets.
 */
#include "panels/KxRainbowOptions.h"

#include "kit/GlDraw.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/ColorEdit.h"
#include "ui/Draw.h"
#include "ui/Fader.h"
#include "ui/ImgToggle.h"
#include "ui/TextArrayNumeric.h"
#include "utils/ColorUtils.h"

namespace bw {

KxRainbowOptions::KxRainbowOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                   std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : ElementOptions(areaRect, viewportRect, std::move(list), std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    size = SIZE;
    backgroundColor = BACKGROUND;
    // Both copies start equal, so nothing counts as edited until a widget changes one.
    editedColor = appliedColor = prototype->getStartColor();
    editedPeriod = appliedPeriod = prototype->period;

    auto lock = makeLockToggle();
    auto repeats = makeRepeatsField(&editedRepeats);

    FaderOptions<int> period;
    period.label = "Period:";
    period.unit = "ms";
    period.stops = {100, 300, 2000, 10000};
    period.min = PERIOD_MIN;
    period.max = PERIOD_MAX;
    period.defaultValue = 50;  // below the first stop: a double-click gives 100
    period.size = {200, 30};
    periodFader =
        std::make_shared<Fader<int>>(areaRect, viewportRect, kit::vec2{25, 117}, &editedPeriod, period);

    colorEdit = std::make_shared<ColorEdit>(areaRect, viewportRect, kit::vec2{0, 162}, &editedColor,
                                            ColorEditOptions{200, ALIGN_CENTER, ALIGN_TOP});
    components = {lock, repeats, periodFader, colorEdit};
}

void KxRainbowOptions::loadPeriodAndRepeats(const std::shared_ptr<KxRainbowElement>& shown) {
    BW_ASSERT_MAIN_THREAD();
    editedPeriod = appliedPeriod = shown->period;
    // Repeats are read for the panel's deviceType, so the same period can give a different count
    // for another device type.
    editedRepeats = appliedRepeats = shown->getRepeats(deviceType);
}

void KxRainbowOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    const std::shared_ptr<KxRainbowElement> shown = getShownElement();
    const bool durationChanged = trackDuration(shown);
    title = showingPrototype ? "Color: Set default rainbow" : "Color: Rainbow";
    updateRepeatsEnabled();
    const bool force = updateShownElement(shown);
    // When the shown element changed, every pair is reloaded from it, so the edited and applied
    // copies match the new element.
    if (force) {
        editedColor = appliedColor = shown->getStartColor();
        loadPeriodAndRepeats(shown);
    }

    using Rainbow = std::shared_ptr<KxRainbowElement>;
    using TrackRef = std::shared_ptr<Track>;
    applyValue<kit::Color>(shown->getStartColor(), editedColor, appliedColor, force,
                           [](const Rainbow& e, const TrackRef&, kit::Color c) { e->setColor(c); });
    // A changed duration reloads period and repeats instead of applying them.
    const bool reload = force || durationChanged;
    // Besides the period, the setter copies the shown element's new repeat count into both repeats
    // fields, so the next call finds them matching the element and not the count for the old
    // period.
    applyValue<int>(shown->period, editedPeriod, appliedPeriod, reload,
                    [this](const Rainbow& e, const TrackRef& track, int v) {
                        e->period = v;
                        if (e == shownElement)
                            editedRepeats = appliedRepeats = e->getRepeats(track->getDeviceType());
                    });
    // This is the reverse link: a new repeat count changes the period, which is copied back into
    // both period fields. Other elements the setter receives leave the fields alone.
    applyValue<double>(shown->getRepeats(deviceType), editedRepeats, appliedRepeats, reload,
                       [this](const Rainbow& e, const TrackRef& track, double v) {
                           e->setRepeats(v, track->getDeviceType());
                           if (e == shownElement) editedPeriod = appliedPeriod = e->period;
                       });
    syncLockSizing(force, shown);
    for (const auto& c : components) c->update();
}

void KxRainbowOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    drawBackground();
    const kit::Rect strip{at({55, 57}), at({225, 67})};
    // Flushes queued Draw calls first, so they come out before the raw GL state below changes.
    Draw::flush();
    // Without a shader the strip is skipped and only the swatch, title and widgets are drawn.
    if (const kit::gl::ProgramRef program = KxRainbowElement::getShader()) {
        const kit::vec3 hsv = utils::rgbToHsvCorrected(editedColor);
        // The scoped guards restore matrices, blending, depth and program at the end of this
        // block, before the swatch is drawn.
        kit::gl::ScopedMatrices matrices;
        kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
        kit::gl::ScopedBlend blend(true);
        kit::gl::ScopedDepth depth(false, false);
        kit::gl::ScopedProgram used(*program);
        program->set("iHueOffset", hsv.x);
        program->set("iSaturation", hsv.y);
        program->set("iValue", hsv.z);
        kit::gl::drawRect(strip, {0, 1}, {1, 0});
    }
    drawSwatch(SWATCH_CENTER, SWATCH_RADIUS, editedColor, true);
    drawTitle();
    for (const auto& c : components) c->draw();
}

}  // namespace bw
