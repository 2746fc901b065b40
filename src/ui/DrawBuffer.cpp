/*
 * Gives Draw off-screen buffers. sizeBuffer keeps a framebuffer matched to a rectangle's pixel
 * size, rounded outward. paintIntoBuffer runs a paint callback with drawing sent into that
 * framebuffer, with the rectangle's top-left corner at its origin. Call sizeBuffer first, so the
 * buffer covers the rectangle that is painted.
 */
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include "kit/GlDraw.h"

namespace bw {

bool Draw::sizeBuffer(kit::gl::FboRef& buffer, const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    const kit::Area p = pixelRectOutward(rect);
    const int w = p.width();
    const int h = p.height();
    if (w <= 0 || h <= 0) return false;
    // Returns true only when a new buffer was made, which tells the caller the old contents are
    // gone. An unchanged size keeps the existing buffer, and an empty area leaves the buffer
    // untouched.
    if (buffer && buffer->width() == w && buffer->height() == h) return false;
    // Nearest sampling and a device-pixel size make the copy to the screen pixel-exact.
    kit::gl::FboFormat format;
    format.color.filter(kit::gl::TexFilter::Nearest).wrap(kit::gl::Wrap::ClampToEdge);
    buffer = kit::gl::Fbo::create(w, h, format);
    return true;
}

void Draw::paintIntoBuffer(const kit::gl::Fbo& buffer, const kit::Rect& rect,
                           const std::function<void()>& paint) {
    BW_ASSERT_MAIN_THREAD();
    // Quads queued before this call are drawn now, into the current target, before the viewport
    // and target change; otherwise they would land in the buffer.
    flush();
    const kit::Rect snapped = snapRectOutward(rect);
    pushViewport({snapped.width(), snapped.height()}, {snapped.x1, snapped.y1});
    {
        kit::gl::ScopedFbo bind(buffer);
        kit::gl::setWindowMatrices(static_cast<float>(static_cast<int>(snapped.width())),
                                   static_cast<float>(static_cast<int>(snapped.height())));
        kit::gl::translate(kit::vec2{-snapped.x1, -snapped.y1});
        if (paint) paint();
        // Drawn while the buffer is still bound, so the callback's quads end up in it.
        flush();
        popViewport();
    }
}

}  // namespace bw
