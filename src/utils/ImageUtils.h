#pragma once
// Resizing pictures for thumbnails and the library, and drawing into off-screen frame buffers.

#include "kit/GlFbo.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"

#include <optional>

namespace bw::utils {

// A new surface of the given height with the source's aspect ratio; its width is at least 1 and at
// most maxWidth (values below 1 count as 1). Sources up to 40 pixels high are resampled with the box
// filter (pixel art stays sharp), higher ones with the triangle filter. A missing or zero-sized
// source, or a height below 1, gives an empty surface (0 x 0). Any thread.
kit::SurfaceRef resizeImage(const kit::SurfaceRef& surface, int height, int maxWidth);
// The size and the filter resizeImage gives a picture of the given size (which must not be empty).
kit::ivec2 resizedImageSize(kit::ivec2 source, int height, int maxWidth);
kit::Filter resizeImageFilter(kit::ivec2 source);

// Drawing into a frame buffer: made by bindFbo, which binds it (read and draw), sets the viewport to
// its size and window matrices with the origin at the upper left; unbindFbo, or the end of the
// object's life (an exception included), restores the matrices, the viewport and the previous
// binding. Bindings nest. Main thread, with the GL context current.
class FboBinding {
public:
    explicit FboBinding(const kit::gl::Fbo& fbo) { scope_.emplace(fbo); }
    FboBinding(const FboBinding&) = delete;
    FboBinding& operator=(const FboBinding&) = delete;

    bool bound() const { return BW_ON_MAIN_THREAD(scope_.has_value()); }
    void release() { BW_ON_MAIN_THREAD(scope_.reset()); }

private:
    std::optional<kit::gl::ScopedFbo> scope_;
};

// Binds the frame buffer; std::invalid_argument for a null one (drawing would go to the window).
FboBinding bindFbo(const kit::gl::FboRef& fbo);
// Ends the binding early; a second call does nothing.
void unbindFbo(FboBinding& binding);

}  // namespace bw::utils
