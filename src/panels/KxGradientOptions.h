#pragma once
// The option panel of gradient elements: start and end colour, one edited at a time, a preview
// strip of the blend, and the colour swap. Built once by the options window; main thread only.

#include "model/KxGradientElement.h"
#include "panels/TwoColorOptions.h"

namespace bw {

class KxGradientOptions : public TwoColorOptions<KxGradientElement> {
public:
    static constexpr kit::vec2 SIZE{250, 312};

    KxGradientOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                      std::shared_ptr<TrackList> trackList, PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

private:
    // Action 72: exchanges the colours of the panel and of the selected gradient elements.
    void swapColors(const TrackList::ElementVector& selected);
};

}  // namespace bw
