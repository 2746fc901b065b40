#pragma once
// Frame buffers with a colour texture and an optional depth buffer. Main thread only, with the GL
// context current.

#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <memory>

namespace kit::gl {

struct FboFormat {
    TexFormat color;    // the colour texture's sampling; it is RGBA8
    bool depth = true;  // a 24-bit depth buffer
};

class Fbo {
public:
    // A frame buffer of w × h pixels, cleared to transparent black (0, 0, 0, 0) and depth 1.
    // Raises GlError for a size below 1 or above maxTextureSize(), or an incomplete buffer.
    static std::shared_ptr<Fbo> create(int w, int h, const FboFormat& format = {});

    ~Fbo();
    Fbo(const Fbo&) = delete;
    Fbo& operator=(const Fbo&) = delete;

    int width() const { return BW_ON_MAIN_THREAD(texture_->width()); }
    int height() const { return BW_ON_MAIN_THREAD(texture_->height()); }
    ivec2 size() const { return BW_ON_MAIN_THREAD(texture_->size()); }
    Area bounds() const {
        BW_ASSERT_MAIN_THREAD();
        return {0, 0, width(), height()};
    }
    unsigned id() const { return BW_ON_MAIN_THREAD(id_); }
    // The colour texture; it stays valid after the frame buffer is gone.
    const TextureRef& texture() const { return BW_ON_MAIN_THREAD(texture_); }
    // Whether it belongs to the GL context current now (a buffer outlives its context as a dead
    // name that must not be bound).
    bool inCurrentContext() const;

    // Binds for reading and drawing without touching the viewport (prefer ScopedFbo).
    void bind() const;
    // Binds the window's frame buffer.
    static void unbindAll();
    // The frame buffer currently bound for drawing (0: the window's).
    static unsigned current();

private:
    Fbo() = default;

    unsigned id_ = 0;
    unsigned depth_ = 0;
    TextureRef texture_;
    unsigned long long context_ = 0;
};

using FboRef = std::shared_ptr<Fbo>;

// Draws into a frame buffer for the scope: binds it (read and draw), sets the viewport to its
// full size, saves the model-view and projection matrices and sets window matrices for its size
// (origin top-left). The destructor restores the matrices, the viewport and the previous binding,
// in that order, so scopes nest.
class ScopedFbo {
public:
    explicit ScopedFbo(const Fbo& fbo);
    ~ScopedFbo();
    ScopedFbo(const ScopedFbo&) = delete;
    ScopedFbo& operator=(const ScopedFbo&) = delete;

private:
    int previousRead_ = 0, previousDraw_ = 0;
    Area previousViewport_;
};

}  // namespace kit::gl
