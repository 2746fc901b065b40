#pragma once
// The program's batched 2-D renderer: every widget, window, dialog and the timeline draw through it.
//
// Nothing is drawn at once: each primitive appends quads to one CPU-side vertex array, and a flush
// sends them to the GPU in a single indexed draw call. A batch ends when its 10000 quads are used,
// when every texture slot is taken, when a texture samples unlike the batch's textures (another
// channel count, filter, wrapping or power-of-two-ness: see TextureSlots), when a viewport with
// another size or origin is pushed, or when a caller flushes. The element-texture batch (DrawRealtime) is
// always drawn before this one, so 2-D quads lie over element textures.
//
// Coordinates are points, origin top-left, y downwards. Rectangles (x1, y1, x2, y2) are taken as
// they are. The GL viewport is in device pixels; the content scale (device pixels per point) only
// matters for snapping and for rasterising fonts, because the viewport matrix already maps points
// onto whatever pixels the bound frame buffer has.
//
// Everything is static and runs on the main thread with the GL context current.

#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/GlyphAtlas.h"
#include "kit/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kit {
class App;
}

namespace bw {

// One vertex of the 2-D batch; the shader's attribute layout mirrors it.
struct DrawVertex {
    kit::vec3 position;  // points; z is always 0
    kit::vec4 color;     // multiplied with the texture sample
    kit::vec2 uv;
    float tid = 0;        // texture slot + 1; 0 draws untextured
    float grayscale = 0;  // 0 full colour, 1 grey
};
static_assert(sizeof(DrawVertex) == 44, "the vertex layout is shared with the shader");

// Per-frame counters of a batch renderer, a diagnostic aid.
struct DrawStats {
    uint64_t quads = 0;
    uint64_t batches = 0;
    uint64_t textureBindings = 0;  // the slot counts of the drawn batches, summed
};

// What a flush submitted to the GPU, reported to the batch observer (tests, profiling).
struct DrawBatchInfo {
    enum class Source { Draw, Realtime };
    Source source = Source::Draw;
    uint32_t quads = 0;
    uint32_t textures = 0;
};

// Settings of text measuring and drawing: scale converts atlas pixels to points.
struct FontOptions {
    bool clipHorizontal = true;
    bool clipVertical = true;
    bool pixelSnap = false;
    bool ligate = false;
    float scale = 1;
};

class Draw {
public:
    static constexpr uint32_t MAX_QUADS = 10000;
    static constexpr uint32_t MAX_VERTICES = MAX_QUADS * 4;
    static constexpr uint32_t MAX_INDICES = MAX_QUADS * 6;
    static constexpr uint32_t MAX_TEXTURE_SLOTS = 32;

    // ---- life cycle and batch ----
    // Builds the batch state, the shader program, the buffers and the circle texture. A second call
    // does nothing. Shader and image failures raise the kit's exceptions.
    static void init();
    // Releases every GL object of the renderer (program, buffers, circle texture, atlas textures of
    // the font cache, textures held by the slot table) and drops pending quads. Call it while the GL
    // context still exists. Afterwards primitives and flushes do nothing until init() runs again.
    static void cleanup();
    static bool isInitialized();
    // Draws the element-texture batch, then this one; does nothing when this batch is empty.
    static void flush();
    static void resetStats();
    static const DrawStats& getStats();
    // Clears the bound frame buffer to (r, g, b, 1) and its depth. Pending quads stay pending and
    // land over the cleared buffer at the next flush.
    static void clear(const kit::Color& color);

    // ---- primitives (each appends quads; none draws at once) ----
    static void fillRect(const kit::Rect& rect, const kit::ColorA& color);
    // Horizontal gradient from the left edge to the right edge.
    static void fillRectGradient(const kit::Rect& rect, const kit::ColorA& left, const kit::ColorA& right);
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect);
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float alpha);
    static void drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                            const kit::ColorA& tint);
    // A texel area (top-left origin) of the texture stretched over the rectangle.
    static void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                const kit::Area& area);
    static void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                const kit::Area& area, float alpha);
    static void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                const kit::Area& area, float grayscale, float alpha);
    static void drawTextureAreaGrayscale(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                         const kit::Area& area, float grayscale);
    static void fillCircle(kit::vec2 center, float radius, const kit::ColorA& color);
    // A square standing on its corner, the corners `radius` from the centre.
    static void fillDiamond(kit::vec2 center, float radius, const kit::ColorA& color);
    static void fillTriangle(kit::vec2 a, kit::vec2 b, kit::vec2 c, const kit::ColorA& color);
    // Vertex i at point i in colour i. The quad is drawn as the triangles (0, 1, 2) and (2, 3, 1).
    static void fillQuad(kit::vec2 p0, kit::vec2 p1, kit::vec2 p2, kit::vec2 p3, const kit::ColorA& c0,
                         const kit::ColorA& c1, const kit::ColorA& c2, const kit::ColorA& c3);
    // A quad of the given thickness centred on the segment, without caps. A thickness <= 0 throws
    // std::invalid_argument; a segment of length 0 draws nothing.
    static void drawLine(float x1, float y1, float x2, float y2, const kit::ColorA& color, float thickness);
    static void drawLine(kit::vec2 p1, kit::vec2 p2, const kit::ColorA& color, float thickness);
    // Four lines centred on the rectangle's edges, corners closed.
    static void strokeRect(const kit::Rect& rect, const kit::ColorA& color, float thickness);
    // Four lines lying inside the rectangle.
    static void strokeRectInside(const kit::Rect& rect, const kit::ColorA& color, float thickness);
    // The core quad: left colour on the left vertices, right colour on the right ones; an empty
    // texture draws untextured. texCoords is (u left, v top, u right, v bottom).
    static void drawRect(const kit::Rect& rect, const kit::ColorA& left, const kit::ColorA& right,
                         const kit::gl::TextureRef& texture, const kit::Rect& texCoords, float grayscale);
    // Whole-texture coordinates of the kit's bottom-up textures: (0, 1, 1, 0).
    static kit::Rect getDefaultTexCoords() { return {0, 1, 1, 0}; }
    static const kit::gl::TextureRef& getCircleTexture();
    // GL_MAX_TEXTURE_IMAGE_UNITS capped at 32, read by init().
    static uint32_t getMaxTextureSlots();

    // ---- viewport, content scale and pixel snapping ----
    // Pushes an orthographic view of size w × h points that shows the caller's point `origin` at its
    // top-left corner. Flushes first when size or origin differ from the current top.
    static void pushViewport(kit::vec2 size, kit::vec2 origin = {0, 0});
    // Pops the last view. It never flushes: a caller flushes first when quads are pending.
    static void popViewport();
    static kit::mat4 getMatrix();
    static kit::vec2 getViewportSize();
    static void setContentScale(float scale);
    // Takes the content scale of the running application's window and empties the font cache.
    static void updateContentScale();
    static float getContentScale();
    static float getInverseContentScale();
    static float getWindowContentScale(const kit::App& app);
    static float snapToPixel(float x);
    static kit::Rect snapRectToPixels(const kit::Rect& rect);
    static kit::vec2 floorToPixel(kit::vec2 p);
    // The smallest device-pixel-aligned rectangle around rect, in points.
    static kit::Rect snapRectOutward(const kit::Rect& rect);
    // The same rectangle in device pixels (off-screen buffer sizes).
    static kit::Area pixelRectOutward(const kit::Rect& rect);

    // ---- off-screen buffers: a picture drawn once and copied to the screen pixel for pixel ----
    // Sizes `buffer` to rect in device pixels, nearest sampling and clamped: true when it made a new
    // one (its contents are then transparent black), false when the size was already right or is
    // empty.
    static bool sizeBuffer(kit::gl::FboRef& buffer, const kit::Rect& rect);
    // Runs `paint` with its drawing going into `buffer`, the buffer's pixels standing for
    // snapRectOutward(rect); pending quads are flushed before and after.
    static void paintIntoBuffer(const kit::gl::Fbo& buffer, const kit::Rect& rect,
                                const std::function<void()>& paint);

    // ---- text (fonts rasterised at size × content scale, cached per exact size) ----
    static kit::GlyphAtlasRef getFont(float size);
    static void clearFontCache();
    static size_t getFontCacheSize();
    static FontOptions makeFontOptions();
    // Width and height in points: the extent of the last glyph, so trailing blanks add nothing.
    static kit::vec2 measureText(const std::string& text, float size);
    // The widest line of a text with "\n" breaks, and the height down to an underscore's bottom on
    // the last line.
    static kit::vec2 measureMultilineText(const std::string& text, float size);
    // The point is the left end of the first line's baseline; only the baseline is snapped.
    static void drawText(const std::string& text, kit::vec2 point, const kit::ColorA& color, float size);

    // ---- recording seam ----
    // Called after every batch either renderer submits (empty function: none).
    using BatchObserver = std::function<void(const DrawBatchInfo&)>;
    static void setBatchObserver(BatchObserver observer);
    static void notifyBatch(const DrawBatchInfo& info);
    static uint32_t getPendingQuads();

private:
    static uint32_t bindTexture(const kit::gl::TextureRef& texture);
    static void drawBatch();
    static void addLine(kit::vec2 p1, kit::vec2 p2, const kit::ColorA& color, float thickness);
};

}  // namespace bw
