#pragma once
// The element-texture batch renderer: element patterns drawn the way a spinning prop shows them,
// one quad per element, repeated and spaced in its own fragment shader. It is flushed together with
// Draw: at every flush its batch is drawn first and Draw's 2-D batch over it, with Draw's matrix.
//
// For now this holds the batch state, the entry points and the flush order that Draw relies on.
// Its shader and GPU objects come with the timeline elements; until then a flush accounts for the
// pending quads (statistics, batch observer) and empties the batch without drawing it.
//
// Everything is static and runs on the main thread with the GL context current.

#include "kit/GlTexture.h"
#include "kit/Types.h"
#include "ui/Draw.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bw {

// One vertex of the element-texture batch. The four vertices of a quad differ only in position and uv.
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

    // Allocates the batch; a second call does nothing.
    static void init();
    // Frees the batch and drops the texture references at shutdown.
    static void cleanup();
    // An element's pattern texture (one period of patternWidth columns) repeated `repeats` times
    // over rect, each period followed by `spacing` columns of gap. No texture: nothing is added.
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                            float patternWidth, float spacing, float alpha);
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                            float patternWidth, float spacing, float grayscale, float alpha);
    // Draws the pending quads, then flushes Draw; does nothing when this batch is empty.
    static void flush();
    static void resetStats();
    static const DrawStats& getStats();
    static uint32_t getPendingQuads();

private:
    static void addQuad(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                        float patternWidth, float spacing, float alpha, float grayscale);
    static uint32_t bindTexture(const kit::gl::TextureRef& texture);

    static std::vector<RealtimeVertex> vertices;
    static uint32_t writePos;
    static uint32_t indexCount;
    static std::array<kit::gl::TextureRef, Draw::MAX_TEXTURE_SLOTS> slots;
    static uint32_t slotCount;
    static uint32_t maxSlots;
    static DrawStats stats;
};

}  // namespace bw
