#pragma once
// The option panel of flash elements: start and end colour (one edited at a time), ratio, period
// with its frequency, number of repeats and lock sizing, a preview strip of one period, and the
// colour swap. Built once by the options window; main thread only.

#include "kit/ThreadCheck.h"
#include "model/KxFlashElement.h"
#include "panels/TwoColorOptions.h"

#include <string>

namespace bw {

template <class T>
class Fader;
class SimpleText;

class KxFlashOptions : public TwoColorOptions<KxFlashElement> {
public:
    static constexpr kit::vec2 SIZE{250, 419};
    static constexpr double PERIOD_MIN = 10;
    static constexpr double PERIOD_MAX = 5000;

    KxFlashOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                   PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

    // "10 Hz" for 100 ms: 1000 / period rounded half up to one decimal.
    static std::string frequencyText(double periodMs);

    double editedRatio = 0;
    double appliedRatio = 0;
    double editedPeriod = 0;
    double appliedPeriod = 0;
    double editedRepeats = 0;
    double appliedRepeats = 0;
    std::string frequency;

    const std::shared_ptr<Fader<double>>& getPeriodFader() const { return BW_ON_MAIN_THREAD(periodFader); }
    const std::shared_ptr<Fader<double>>& getRatioFader() const { return BW_ON_MAIN_THREAD(ratioFader); }
    const std::shared_ptr<TextArrayNumeric<double>>& getRepeatsField() const {
        return BW_ON_MAIN_THREAD(repeatsField);
    }

private:
    void loadPeriodAndRepeats(const std::shared_ptr<KxFlashElement>& shown);
    // Action 72: exchanges the colours of the selected flash elements and of the panel.
    void swapColors(const TrackList::ElementVector& selected);

    std::shared_ptr<Fader<double>> periodFader;
    std::shared_ptr<Fader<double>> ratioFader;
    std::shared_ptr<SimpleText> frequencyLabel;
};

}  // namespace bw
