#pragma once
// The element-texture batch renderer: element patterns drawn the way a spinning prop shows them,
// one quad per element. An element's texture holds one period of its pattern (one column per time
// step of the prop); the fragment shader repeats it across the quad, adds the gap after each
// period, keeps each column a flat band and averages the columns that fall on one screen unit.
//
// It is flushed together with Draw: at every flush its batch is drawn first and Draw's 2-D batch
// over it, with Draw's top matrix (it has no transformation of its own). Blending is left as the
// caller has set it.
//
// Everything is static and runs on the main thread with the GL context current.

#include "kit/GlTexture.h"
#include "kit/Types.h"
#include "ui/Draw.h"

#include <cstdint>

namespace bw {

// One vertex of the element-texture batch; the shader's attribute layout (locations 0 to 8 in field
// order) mirrors it. The four vertices of a quad differ only in position and uv.
struct RealtimeVertex {
    kit::vec3 position;  // points; z is always 0
    kit::vec2 uv;        // (0, 1) top-left … (1, 0) bottom-right
    float tid = 0;       // texture slot + 1
    float alpha = 1;
    float repeats = 1;               // pattern periods across the rectangle
    float spacingFraction = 0;       // part of one period taken by the gap
    float pixWidth = 1;              // one texture column in texture coordinates
    float texturePxPerScreenPx = 1;  // texture columns (gap included) per point of the width
    float grayscale = 0;
};
static_assert(sizeof(RealtimeVertex) == 48, "the vertex layout is shared with the shader");

class DrawRealtime {
public:
    static constexpr uint32_t MAX_QUADS = Draw::MAX_QUADS;
    static constexpr uint32_t MAX_VERTICES = MAX_QUADS * 4;
    static constexpr uint32_t MAX_INDICES = MAX_QUADS * 6;

    // Builds the batch, the shader program and the buffers; a second call does nothing. Shader
    // failures raise the kit's GlslError and leave the renderer uninitialised.
    static void init();
    // Releases the program, the buffers and the vertex array and drops pending quads and the
    // texture references of the slot table. Call it while the GL context still exists. Afterwards
    // nothing is added until init() runs again.
    static void cleanup();
    static bool isInitialized();
    // An element's pattern texture (one period of patternWidth columns) repeated `repeats` times
    // (not necessarily whole) over rect, each period followed by `spacing` columns of gap. alpha
    // replaces the texture's own alpha; grayscale 0 is full colour, 1 grey.
    // No texture adds nothing. Neither does a quad the shader cannot place: a pattern width or
    // repeat count that is not above 0, a negative spacing, a rect without width, or a value that
    // is not finite.
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                            float patternWidth, float spacing, float alpha);
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                            float patternWidth, float spacing, float grayscale, float alpha);
    // Draws the pending quads, then flushes Draw so that its 2-D quads lie over them. Does nothing
    // (and leaves Draw's batch pending) when this batch is empty.
    static void flush();
    static void resetStats();
    static const DrawStats& getStats();
    static uint32_t getPendingQuads();
    // GL_MAX_TEXTURE_IMAGE_UNITS capped at 32, read by init().
    static uint32_t getMaxTextureSlots();

private:
    static void addQuad(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                        float patternWidth, float spacing, float alpha, float grayscale);
    static uint32_t bindTexture(const kit::gl::TextureRef& texture);
    static void drawBatch();
};

}  // namespace bw
