#pragma once
// The option panel of rainbow elements: the colour the hue circle starts from (with its saturation
// and value), the period of one circle, number of repeats and lock sizing, and a preview strip drawn
// with the element's own hue shader. Built once by the options window; main thread only.

#include "kit/ThreadCheck.h"
#include "model/KxRainbowElement.h"
#include "panels/ElementOptions.h"

namespace bw {

class ColorEdit;
template <class T>
class Fader;

class KxRainbowOptions : public ElementOptions<KxRainbowElement> {
public:
    static constexpr kit::vec2 SIZE{250, 382};
    static constexpr int PERIOD_MIN = 12;
    static constexpr int PERIOD_MAX = 60000;

    KxRainbowOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                     PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

    kit::Color editedColor{};
    kit::Color appliedColor{};
    int editedPeriod = 0;
    int appliedPeriod = 0;
    double editedRepeats = 0;
    double appliedRepeats = 0;

    const std::shared_ptr<Fader<int>>& getPeriodFader() const { return BW_ON_MAIN_THREAD(periodFader); }
    const std::shared_ptr<TextArrayNumeric<double>>& getRepeatsField() const {
        return BW_ON_MAIN_THREAD(repeatsField);
    }

private:
    void loadPeriodAndRepeats(const std::shared_ptr<KxRainbowElement>& shown);

    std::shared_ptr<Fader<int>> periodFader;
    std::shared_ptr<ColorEdit> colorEdit;
};

}  // namespace bw
