/*
 * Renders one frame into a new framebuffer of the given size and reads it back, with the viewport
 * push and pop around the drawing and both renderers flushed first so queued quads reach the
 * buffer.
 */
#include "support/OffscreenRender.h"

#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

namespace bw::test {

kit::Surface renderOffscreen(kit::ivec2 size, const kit::Color& background,
                             const std::function<void()>& draw) {
    auto fbo = kit::gl::Fbo::create(size.x, size.y);
    kit::gl::ScopedFbo bound(*fbo);
    Draw::pushViewport({static_cast<float>(size.x), static_cast<float>(size.y)}, {0, 0});
    Draw::clear(background);
    draw();
    Draw::flush();
    DrawRealtime::flush();
    Draw::popViewport();
    return fbo->texture()->read();
}

}  // namespace bw::test
