#pragma once
// The drawing operations the show model needs from the batched renderers. The model knows no
// renderer: the renderer installs its implementation at start-up with setModelPainter. Without one
// (headless tests, or before the renderer exists) the model draws nothing.
//
// Main thread only.

#include <memory>

#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

// The shared icons the model draws on elements.
enum class ModelIcon {
    Lock,      // the element is lock-sized
    KeepSize,  // the image keeps its original size
    Alert,     // the element cannot play on the track's prop
};

class ModelPainter {
public:
    virtual ~ModelPainter() = default;

    // The application window's size in points; drawing outside it is skipped.
    virtual kit::vec2 windowSize() const = 0;

    virtual void fillRect(const kit::Rect& rect, const kit::ColorA& color) = 0;
    // A rectangle whose colour runs linearly from `left` at its left edge to `right` at its right
    // edge.
    virtual void fillRectGradient(const kit::Rect& rect, const kit::ColorA& left,
                                  const kit::ColorA& right) = 0;
    // An outline drawn inside the rectangle's edges.
    virtual void strokeRectInside(const kit::Rect& rect, const kit::ColorA& color, float lineWidth) = 0;
    // The area `source` (texture pixels, top-left origin) of the texture in the rectangle, white-
    // tinted at alpha; a source larger than the texture repeats it. Grayscale 0 keeps the colours,
    // 1 shows them fully grey.
    virtual void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                 const kit::Rect& source, float grayscale, float alpha) = 0;
    // An element texture as the prop shows it: the pattern `repeats` times (possibly fractional)
    // across the rectangle, each repeat `patternWidth` columns followed by `spacing` dark columns.
    virtual void drawRealtime(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                              float patternWidth, float spacing, float alpha, float grayscale) = 0;
    // One of the shared icons, untinted (white tint) at the opacity.
    virtual void drawIcon(ModelIcon icon, const kit::Rect& rect, float alpha) = 0;

    // Draws what the 2-D batch holds so far, so that what comes next lies on top of it. A painter
    // that does not batch has nothing to do.
    virtual void flush() { BW_ASSERT_MAIN_THREAD(); }
    // The same for the element-texture batch.
    virtual void flushRealtime() { BW_ASSERT_MAIN_THREAD(); }
};

// Installs the painter (nullptr removes it). Main thread.
void setModelPainter(std::shared_ptr<ModelPainter> painter);
// The installed painter, or nullptr.
ModelPainter* modelPainter();

}  // namespace bw
