#pragma once
// The effect library's tile of dots elements: a few of the default's dots.
// Owned by the effect library; main thread only.

#include "model/KxDotsElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxDotsThumbnail : public Thumbnail {
public:
    explicit KxDotsThumbnail(const kit::Rect* clipRect);

    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxDotsElement> defaultElement;
    kit::Color color{};
    int32_t spacing = 0;
};

}  // namespace bw
