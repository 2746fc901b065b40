/*
 * Makes frame buffers with a colour texture and an optional depth renderbuffer, clears each one
 * once when it is made, and scopes drawing into them. create checks the size, makes the texture,
 * attaches it and the depth buffer, checks completeness, then clears the buffer with the scissor
 * off, putting back the caller's clear colour, viewport and bindings. The context id recorded at
 * creation guards destruction: GL names are deleted only while that context is current. ScopedFbo
 * pairs a binding with a viewport and a pushMatrices of the GlDraw matrix stack, undoing them in
 * reverse.
 */
#include "kit/GlFbo.h"

#include "kit/Errors.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"

#include <epoxy/gl.h>

#include <string>

namespace kit::gl {
namespace {

// Restores the read and draw frame-buffer bindings when an internal operation ends.
class SavedBinding {
public:
    // Read at construction and restored by the destructor, so both bindings come back even when
    // create raises after binding the new buffer.
    SavedBinding() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    }
    ~SavedBinding() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    }

private:
    GLint read_ = 0, draw_ = 0;
};

}  // namespace

std::shared_ptr<Fbo> Fbo::create(int w, int h, const FboFormat& format) {
    BW_ASSERT_MAIN_THREAD();
    detail::requireContext("Frame buffer");
    if (w < 1 || h < 1 || w > maxTextureSize() || h > maxTextureSize())
        throw GlError("Frame buffer size out of range: " + std::to_string(w) + " x " + std::to_string(h));
    // Built with new because the constructor is private and std::make_shared could not reach it.
    std::shared_ptr<Fbo> f(new Fbo);
    f->context_ = detail::currentContext();
    f->texture_ = Texture::create(w, h, format.color);
    // Saved after the texture is made and restored only when create returns, after the clear, so
    // the clear lands on the new buffer.
    SavedBinding saved;
    glGenFramebuffers(1, &f->id_);
    glBindFramebuffer(GL_FRAMEBUFFER, f->id_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f->texture_->id(), 0);
    if (format.depth) {
        GLint previous = 0;
        // The caller's renderbuffer binding is saved and put back around the depth allocation.
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glGenRenderbuffers(1, &f->depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, f->depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // On failure f is destroyed on the way out; its context is still current, so its destructor
    // deletes the frame buffer and the depth buffer.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw GlError("Frame buffer incomplete: status " + std::to_string(status));
    // A new buffer starts transparent black so that what it shows never depends on the driver.
    ScopedViewport viewport(0, 0, w, h);
    // The scissor is turned off so the clear covers every pixel, and it is turned back on below
    // only if it was on before.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // The clear colour is saved and put back because clearing to transparent black replaces it;
    // depth is cleared only when the format has a depth buffer.
    GLfloat previousClear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
    clear({0, 0, 0, 0}, format.depth);
    glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // Mipmaps are built after the clear so that every level starts transparent black.
    if (format.color.mipmap) {
        ScopedTextureBind bind(*f->texture_);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    return f;
}

Fbo::~Fbo() {
    BW_ASSERT_MAIN_THREAD();
    // In any other context these names are dead, so no GL call is made; the colour texture is
    // released through its own reference.
    if (!detail::isCurrent(context_)) return;
    if (id_) glDeleteFramebuffers(1, &id_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

bool Fbo::inCurrentContext() const {
    BW_ASSERT_MAIN_THREAD();
    return detail::isCurrent(context_);
}

void Fbo::bind() const {
    BW_ASSERT_MAIN_THREAD();
    // Bound for drawing: what the colour texture holds is about to change.
    texture_->noteWritten();
    // GL_FRAMEBUFFER sets the read and the draw binding together.
    glBindFramebuffer(GL_FRAMEBUFFER, id_);
}
void Fbo::unbindAll() {
    BW_ASSERT_MAIN_THREAD();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

unsigned Fbo::current() {
    BW_ASSERT_MAIN_THREAD();
    GLint id = 0;
    // Only the draw binding; the read binding may name another buffer.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &id);
    return static_cast<unsigned>(id);
}

// The viewport is saved in the initialiser, before the buffer is bound and the viewport is
// changed.
ScopedFbo::ScopedFbo(const Fbo& fbo) : previousViewport_(viewport()) {
    BW_ASSERT_MAIN_THREAD();
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw_);
    fbo.bind();
    setViewport(fbo.bounds());
    // Both matrices are saved so that the window matrices set next are undone when the scope ends,
    // and nested scopes each get their own.
    pushMatrices();
    setWindowMatrices(static_cast<float>(fbo.width()), static_cast<float>(fbo.height()));
}

ScopedFbo::~ScopedFbo() {
    BW_ASSERT_MAIN_THREAD();
    // Undoes the constructor in reverse order.
    popMatrices();
    setViewport(previousViewport_);
    // Read and draw are restored separately, so a split binding in place before the scope comes
    // back exactly.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw_));
}

}  // namespace kit::gl
