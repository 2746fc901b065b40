#pragma once
// The show model's painter in the running program: it sends the model's drawing (track stripes,
// elements, selection frames, the lock, keep-size and alert icons) to the batched renderers, the
// 2-D one (Draw) for shapes and icons and the element-texture one (DrawRealtime) for patterns.
//
// Installed once by the track area (setModelPainter); main thread only, with the GL context current
// while the model draws.

#include "model/ModelPainter.h"

namespace bw {

class TimelinePainter : public ModelPainter {
public:
    kit::vec2 windowSize() const override;
    void fillRect(const kit::Rect& rect, const kit::ColorA& color) override;
    void fillRectGradient(const kit::Rect& rect, const kit::ColorA& left, const kit::ColorA& right) override;
    void strokeRectInside(const kit::Rect& rect, const kit::ColorA& color, float lineWidth) override;
    void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::Rect& source,
                         float grayscale, float alpha) override;
    void drawRealtime(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                      float patternWidth, float spacing, float alpha, float grayscale) override;
    void drawIcon(ModelIcon icon, const kit::Rect& rect, float alpha) override;
    void flush() override;
    void flushRealtime() override;
};

}  // namespace bw
