/*
 * Implements a horizontal slider bound to a caller-owned int, float or double, with a numeric
 * entry sharing the same value pointer. A position on the track maps piecewise-linearly through
 * the stops: n stops split the track into n−1 equal segments, and each segment interpolates
 * between two neighbouring stops. `shown` holds the value the knob was last placed for, so
 * update() moves the knob when the value changes elsewhere, for example when a number is typed
 * into the entry. Mouse moves, presses, drags and double-clicks also go to the entry; keys go only
 * to the entry.
 */
#include "ui/Fader.h"

#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/NumberUtils.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {
// Points by which the hit area extends past the 3-point-tall track on every side.
constexpr float HIT_MARGIN = 3;

template <class T>
T fromDouble(double v) {
    if constexpr (std::is_same_v<T, int>)
        return utils::truncateToInt(v);
    else
        return static_cast<T>(v);
}
}  // namespace

template <class T>
Fader<T>::Fader(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, T* v,
                const FaderOptions<T>& opts)
    : UiComponent(parent, clip, off, opts.horizontalAlign, opts.verticalAlign), value(v), options(opts) {
    tooltip = options.tooltip;
    unit = options.unit;
    size = {0, 0, options.size.x, options.size.y};
    layoutTrack();

    shown = *value;
    stops = options.stops;
    // Knob values are rounded to multiples of 1 / knobRounding. For ints it is 1, so values are
    // whole numbers; a precision of 0 turns rounding off.
    knobRounding = std::is_same_v<T, int> ? 1 : options.inputPrecision;
    // Fewer than two stops cannot span the track: no stops become 0 to 100, and a single stop s
    // becomes 0 to s.
    if (stops.empty()) stops = {0, 100};
    if (stops.size() == 1) stops.insert(stops.begin(), 0.0f);
    firstStop = fromDouble<T>(stops.front());
    lastStop = fromDouble<T>(stops.back());
    // The double-click default is clamped into the range of the first and last stops.
    defaultValue = std::min(lastStop, std::max(firstStop, options.defaultValue));

    const kit::ColorA panel{0.2421f, 0.2421f, 0.2578f, 1};
    const kit::ColorA disabled{0.159f, 0.159f, 0.159f, 1};
    TextArrayOptions entryOptions;
    entryOptions.setLabel(options.label)
        .setTooltip(options.tooltip)
        .setSize(45, 20)
        .setVerticalAlign(ALIGN_BOTTOM)
        .setTextAlign(2)
        .setMaxLength(8)
        .setBackgroundColor(panel)
        .setBorderColor(panel)
        .setLabelColor(kit::ColorA(options.unitColor, 1))
        .setDisabledBackgroundColor(disabled)
        .setDisabledBorderColor(disabled)
        .setDisabledLabelColor(kit::ColorA(options.disabledUnitColor, 1))
        .setFocusedBackgroundColor({0, 0, 0, 1})
        .setFocusedBorderColor(kit::ColorA(options.knobColor, 1))
        .setInputPrecision(knobRounding)
        .setDisplayPrecision(options.displayPrecision);
    // The entry takes the fader's bounds as its parent rectangle and writes through the same
    // pointer, so typing changes *value directly.
    entry = std::make_shared<TextArrayNumeric<T>>(&bounds, clipRect, kit::vec2{0, 0}, value, options.min,
                                                  options.max, entryOptions);
    entry->step = options.step;
    entry->shiftStep = options.shiftStep;
    // Comes last because it needs both the track rectangle and the final stops.
    placeKnob();
}

template <class T>
void Fader<T>::layoutTrack() {
    updatePosition();
    // The track spans the full component width, is 3 points tall and starts 3 points below the
    // component's top.
    trackRect = kit::Rect{0, 0, getWidth(), 3}.offset({position.x, position.y + 3});
}

template <class T>
kit::Rect Fader<T>::hitArea() const {
    return {trackRect.x1 - HIT_MARGIN, trackRect.y1 - HIT_MARGIN, trackRect.x2 + HIT_MARGIN,
            trackRect.y2 + HIT_MARGIN};
}

template <class T>
T Fader<T>::roundedForKnob(double v) const {
    // With knobRounding 100, v = 0.456 gives floor(45.6 + 0.5) / 100 = 0.46.
    if (knobRounding != 0) v = std::floor(knobRounding * v + 0.5) / knobRounding;
    return fromDouble<T>(v);
}

template <class T>
void Fader<T>::setValueFromX(float x) {
    const float width = trackRect.width();
    // A track without width has no scale to read.
    if (!(width > 0)) return;
    knobPos = std::clamp(x - position.x, 0.0f, width);
    const int n = static_cast<int>(stops.size());
    // Example: stops {0, 50, 100}, width 200, knobPos 150 gives seg = floor(2·150/200) = 1 and w =
    // 100, so v = (100−50)·(150−100)/100 + 50 = 75. At knobPos 200, seg is 2 and the value takes
    // lastStop.
    const int seg = static_cast<int>(std::floor((n - 1) * knobPos / width));
    if (seg + 1 < n) {
        const double w = static_cast<double>(width) / (n - 1);
        const double v =
            (static_cast<double>(stops[seg + 1]) - stops[seg]) * (knobPos - seg * w) / w + stops[seg];
        *value = roundedForKnob(v);
    } else {
        *value = lastStop;
    }
    shown = *value;
}

template <class T>
void Fader<T>::placeKnob() {
    const float width = trackRect.width();
    const int n = static_cast<int>(stops.size());
    // k counts the stops below the value; for ascending stops this is the index of the first stop
    // at or above it. Example: value 75 with stops {0, 50, 100} gives k = 2 and knobPos =
    // (75−50)·100/(100−50) + 100 = 150, the inverse of setValueFromX.
    int k = 0;
    for (float s : stops) {
        if constexpr (std::is_same_v<T, int>) {
            if (*value > utils::truncateToInt(s)) ++k;
        } else {
            if (*value > static_cast<T>(s)) ++k;
        }
    }
    if (k == 0) {
        knobPos = 0;
    } else if (k >= n) {
        knobPos = width;
    } else {
        const double w = static_cast<double>(width) / (n - 1);
        knobPos = static_cast<float>((static_cast<double>(*value) - stops[k - 1]) * w /
                                         (static_cast<double>(stops[k]) - stops[k - 1]) +
                                     (k - 1) * w);
    }
    shown = *value;
}

template <class T>
void Fader<T>::update() {
    if (!isVisible()) return;
    // The value was changed outside the fader, by the entry or by the owner.
    if (*value != shown) {
        placeKnob();
        dirty = true;
    }
    entry->update();
}

template <class T>
void Fader<T>::resize() {
    layoutTrack();
    entry->resize();
    dirty = true;
}

template <class T>
bool Fader<T>::needsRedraw() {
    // This call consumes dirty, so a second call returns true only if the entry needs drawing.
    if (dirty) {
        dirty = false;
        return true;
    }
    return entry->needsRedraw();
}

template <class T>
void Fader<T>::setEnabled(bool on) {
    enabled = on;
    entry->setEnabled(on);
    dirty = true;
}

template <class T>
void Fader<T>::setHidden(bool on) {
    hidden = on;
    entry->setHidden(on);
    dirty = true;
}

template <class T>
void Fader<T>::keyDown(kit::KeyEvent& e) {
    if (isVisible()) entry->keyDown(e);
}

template <class T>
void Fader<T>::mouseMove(kit::MouseEvent& e) {
    if (!e.handled() && enabled && isVisible()) {
        if (inside(hitArea(), kit::vec2(e.pos()))) {
            TooltipRequest::offer(tooltip, hitArea());
            hovered = true;
            dirty = true;
        } else if (hovered) {
            hovered = false;
            dirty = true;
        }
    }
    // The entry sees the event even when the fader ignored it.
    entry->mouseMove(e);
}

template <class T>
void Fader<T>::mouseDown(kit::MouseEvent& e) {
    if (!e.handled() && isVisible() && enabled && inside(hitArea(), kit::vec2(e.pos()))) {
        dragging = true;
        setValueFromX(static_cast<float>(e.x()));
        dirty = true;
    }
    entry->mouseDown(e);
}

template <class T>
void Fader<T>::mouseDrag(kit::MouseEvent& e) {
    if (isVisible() && enabled && dragging) {
        setValueFromX(static_cast<float>(e.x()));
        dirty = true;
    }
    entry->mouseDrag(e);
}

template <class T>
void Fader<T>::mouseUp(kit::MouseEvent&) {
    // A release anywhere ends the drag, whether or not the fader is visible or enabled.
    dragging = false;
    dirty = true;
}

template <class T>
void Fader<T>::mouseDoubleClick(kit::MouseEvent& e) {
    // The entry gets the double-click before the fader's own checks can return early.
    entry->mouseDoubleClick(e);
    // A disabled fader keeps its value: the owner has switched the setting off.
    if (!isVisible() || !enabled || !inside(hitArea(), kit::vec2(e.pos()))) return;
    // An int default is used as it is; float and double defaults are rounded to knob precision,
    // like dragged values.
    if constexpr (std::is_same_v<T, int>)
        *value = defaultValue;
    else
        *value = roundedForKnob(defaultValue);
    shown = *value;
    placeKnob();
    dirty = true;
}

template <class T>
void Fader<T>::draw() {
    if (!isVisible()) return;
    kit::Color knob = options.knobColor;
    // The drag colour overrides the hover colour, and the disabled colours override both.
    if (hovered) knob = options.knobHoverColor;
    if (dragging) knob = options.knobDragColor;
    const std::vector<kit::Color>* colors = &options.trackColors;
    kit::Color unitColor = options.unitColor;
    if (!enabled) {
        knob = options.knobDisabledColor;
        colors = &options.disabledTrackColors;
        unitColor = options.disabledUnitColor;
    }

    const size_t c = colors->size();
    if (c == 1) {
        Draw::fillRect(trackRect, kit::ColorA((*colors)[0], 1));
    } else if (c > 1) {
        // c colours make c−1 equal gradients; for example, 3 colours on a 200-point track give two
        // 100-point gradients.
        const float part = trackRect.width() / static_cast<float>(c - 1);
        for (size_t i = 0; i + 1 < c; ++i) {
            const float x1 = trackRect.x1 + part * static_cast<float>(i);
            Draw::fillRectGradient({x1, trackRect.y1, x1 + part, trackRect.y2}, kit::ColorA((*colors)[i], 1),
                                   kit::ColorA((*colors)[i + 1], 1));
        }
    }

    const kit::vec2 knobCenter{position.x + knobPos, (trackRect.y1 + trackRect.y2) * 0.5f};
    // A dark translucent diamond, 2 points larger, is drawn under the knob as its rim.
    Draw::fillDiamond(knobCenter, 7, {0.08f, 0.08f, 0.08f, 0.4f});
    Draw::fillDiamond(knobCenter, 5, kit::ColorA(knob, 1));

    entry->draw();
    if (!unit.empty()) {
        const kit::Rect& eb = entry->getBounds();
        // The unit text sits 5 points right of the entry, with its baseline 5 points above the
        // entry's bottom.
        Draw::drawText(unit, {eb.x2 + 5, eb.y2 - 5}, kit::ColorA(unitColor, 1), 13);
    }
}

// The member definitions live in this file, so these instantiations are what make Fader usable
// with int, float and double.
template class Fader<int>;
template class Fader<float>;
template class Fader<double>;

}  // namespace bw
