#pragma once
// The option panel of solid elements: one colour, edited in a colour editor, shown in a swatch.
// Built once by the options window; main thread only.

#include "kit/ThreadCheck.h"
#include "model/KxSolidElement.h"
#include "panels/ElementOptions.h"

namespace bw {

class ColorEdit;

class KxSolidOptions : public ElementOptions<KxSolidElement> {
public:
    static constexpr kit::vec2 SIZE{250, 277};

    KxSolidOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                   PreviewRedraw previewRedraw);

    void update() override;
    void draw() override;

    kit::Color editedColor{};
    kit::Color appliedColor{};
    const std::shared_ptr<ColorEdit>& getColorEdit() const { return BW_ON_MAIN_THREAD(colorEdit); }

private:
    std::shared_ptr<ColorEdit> colorEdit;
};

}  // namespace bw
