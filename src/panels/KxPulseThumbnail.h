#pragma once
// The effect library's tile of pulse elements: three pulses of the default, mirrored.
// Owned by the effect library; main thread only.

#include "model/KxPulseElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxPulseThumbnail : public Thumbnail {
public:
    explicit KxPulseThumbnail(const kit::Rect* clipRect);

    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxPulseElement> defaultElement;
    kit::Color color{};
    int32_t period = 0;
};

}  // namespace bw
