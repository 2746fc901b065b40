#pragma once
// A slider for one number of its owner (int, float or double): a thin track across the whole width
// with a diamond knob, and under it a numeric entry with the label in front and the unit after it.
// Track and entry are bound to the same value and follow each other through it once per frame.
//
// The track's scale is piecewise linear: the value stops divide it into equal segments, and inside a
// segment the value runs linearly from one stop to the next, so that small values get fine control
// while large ones stay reachable (stops 100, 300, 2000, 10000 for a period in ms, for example).
// Dragging writes values within the first and last stop (the options' min and max are not applied
// there); the entry applies min and max to typed values.
//
// The owner keeps the value alive for the fader's life. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/TextArrayNumeric.h"
#include "ui/UiComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

template <class T>
struct FaderOptions {
    std::string label;
    std::string unit;
    std::vector<kit::Color> trackColors{{0.2421f, 0.2421f, 0.2578f}, {0.2421f, 0.2421f, 0.2578f}};
    std::vector<kit::Color> disabledTrackColors{{0.159f, 0.159f, 0.159f}, {0.159f, 0.159f, 0.159f}};
    kit::Color knobColor{0, 0.4765f, 0.7968f};  // also the entry's border while it is edited
    kit::Color knobHoverColor{0.0784f, 0.5882f, 0.8745f};
    kit::Color knobDragColor{0.0784f, 0.5882f, 0.8745f};
    kit::Color knobDisabledColor{0, 0.27f, 0.4968f};
    kit::Color unitColor{1, 1, 1};  // also the entry's label
    kit::Color disabledUnitColor{0.442f, 0.442f, 0.458f};
    T min = 0;  // limits of typed values
    T max = 100;
    T step = 0;  // the entry's Up and Down
    T shiftStep = 0;
    std::vector<float> stops;  // ascending; empty means (0, 100), one stop s means (0, s)
    // A multiplier for rounding knob values of float and double faders (1 whole numbers, 10 tenths,
    // 0 none); the entry takes it as a power of ten, which its display precision then overrides.
    int inputPrecision = 0;
    int displayPrecision = 0;  // the entry's display precision exponent
    std::string tooltip;
    kit::vec2 size{200, 32};
    int horizontalAlign = 0;
    int verticalAlign = 0;
    T defaultValue = 0;  // set by a double click on the track, kept within the first and last stop
};

template <class T>
class Fader : public UiComponent {
public:
    Fader(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, T* value,
          const FaderOptions<T>& options);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& e) override;
    void mouseDrag(kit::MouseEvent& e) override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseUp(kit::MouseEvent& e) override;
    void mouseDoubleClick(kit::MouseEvent& e) override;
    void keyDown(kit::KeyEvent& e) override;
    bool needsRedraw() override;
    void setEnabled(bool enabled) override;
    void setHidden(bool hidden) override;

    const std::shared_ptr<TextArrayNumeric<T>>& getEntry() const { return BW_ON_MAIN_THREAD(entry); }
    const kit::Rect& getTrackRect() const { return BW_ON_MAIN_THREAD(trackRect); }
    float getKnobPos() const { return BW_ON_MAIN_THREAD(knobPos); }
    const std::vector<float>& getStops() const { return BW_ON_MAIN_THREAD(stops); }
    T getDefaultValue() const { return BW_ON_MAIN_THREAD(defaultValue); }
    bool isDragging() const { return BW_ON_MAIN_THREAD(dragging); }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }

private:
    void layoutTrack();
    kit::Rect hitArea() const;
    // Writes the value for a pointer x on the track.
    void setValueFromX(float x);
    // Places the knob for the bound value.
    void placeKnob();
    T roundedForKnob(double v) const;

    std::shared_ptr<TextArrayNumeric<T>> entry;
    kit::Rect trackRect;  // absolute: full width, 3 points high, 3 points below the top
    std::string tooltip;
    std::string unit;
    float knobPos = 0;  // from the track's left end, 0 to the track's width
    bool dragging = false;
    bool hovered = false;
    T* value;
    T shown{};
    T defaultValue{};
    T lastStop{};
    T firstStop{};
    int knobRounding = 0;
    std::vector<float> stops;  // at least two
    FaderOptions<T> options;
};

extern template class Fader<int>;
extern template class Fader<float>;
extern template class Fader<double>;

}  // namespace bw
