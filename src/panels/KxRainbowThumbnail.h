#pragma once
// The effect library's tile of rainbow elements: the default's hue circle, whole.
// Owned by the effect library; main thread only.

#include "model/KxRainbowElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxRainbowThumbnail : public Thumbnail {
public:
    explicit KxRainbowThumbnail(const kit::Rect* clipRect);

    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxRainbowElement> defaultElement;
    kit::Color color{};
    int32_t period = 0;
};

}  // namespace bw
