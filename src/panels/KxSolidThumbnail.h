#pragma once
// The effect library's tile of solid elements: the default solid colour, filled.
// Owned by the effect library; main thread only.

#include "model/KxSolidElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxSolidThumbnail : public Thumbnail {
public:
    explicit KxSolidThumbnail(const kit::Rect* clipRect);

    void drawDragged() override;
    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxSolidElement> defaultElement;
    kit::Color color{};
};

}  // namespace bw
