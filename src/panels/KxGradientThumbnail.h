#pragma once
// The effect library's tile of gradient elements: the default's two colours blended across.
// Owned by the effect library; main thread only.

#include "model/KxGradientElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxGradientThumbnail : public Thumbnail {
public:
    explicit KxGradientThumbnail(const kit::Rect* clipRect);

    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxGradientElement> defaultElement;
    kit::Color start{};
    kit::Color end{};
};

}  // namespace bw
