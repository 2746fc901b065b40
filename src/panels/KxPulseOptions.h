#pragma once
// The option panel of pulse elements: the colour and the period (24 ms, the pulse itself, and up).
// Built once by the options window; main thread only.

#include "kit/ThreadCheck.h"
#include "model/KxPulseElement.h"
#include "panels/ElementOptions.h"

namespace bw {

class ColorEdit;
template <class T>
class Fader;

class KxPulseOptions : public ElementOptions<KxPulseElement> {
public:
    static constexpr int PERIOD_MAX = 1000;

    KxPulseOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                   PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

    kit::Color editedColor{};
    kit::Color appliedColor{};
    int editedPeriod = KxPulseElement::DEFAULT_PERIOD;
    int appliedPeriod = KxPulseElement::DEFAULT_PERIOD;

    const std::shared_ptr<Fader<int>>& getPeriodFader() const { return BW_ON_MAIN_THREAD(periodFader); }

private:
    std::shared_ptr<Fader<int>> periodFader;
    std::shared_ptr<ColorEdit> colorEdit;
};

}  // namespace bw
