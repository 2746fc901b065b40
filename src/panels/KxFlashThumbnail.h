#pragma once
// The effect library's tile of flash elements: one period of the default's pattern.
// Owned by the effect library; main thread only.

#include "model/KxFlashElement.h"
#include "panels/Thumbnail.h"

namespace bw {

class KxFlashThumbnail : public Thumbnail {
public:
    explicit KxFlashThumbnail(const kit::Rect* clipRect);

    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;
    void refresh() override;

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    std::shared_ptr<KxFlashElement> defaultElement;
    kit::Color start{};
    kit::Color end{};
    int32_t ratio = 0;
    int32_t period = 0;
};

}  // namespace bw
