#pragma once
// The option panel of dots elements: the colour and the spacing between dots, shown one higher than
// the element stores it (a spacing of 0 reads as 1). Built once by the options window; main thread
// only.

#include "kit/ThreadCheck.h"
#include "model/KxDotsElement.h"
#include "panels/ElementOptions.h"

namespace bw {

class ColorEdit;
template <class T>
class Fader;

class KxDotsOptions : public ElementOptions<KxDotsElement> {
public:
    KxDotsOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                  PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

    kit::Color editedColor{};
    kit::Color appliedColor{};
    float editedSpacing = 1;
    float appliedSpacing = 1;

    const std::shared_ptr<Fader<float>>& getSpacingFader() const { return BW_ON_MAIN_THREAD(spacingFader); }
    const std::shared_ptr<ColorEdit>& getColorEdit() const { return BW_ON_MAIN_THREAD(colorEdit); }

private:
    std::shared_ptr<Fader<float>> spacingFader;
    std::shared_ptr<ColorEdit> colorEdit;
};

}  // namespace bw
