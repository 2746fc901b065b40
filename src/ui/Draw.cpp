/*
 * Implements the static 2-D renderer. Each primitive writes four vertices into the one QuadBatch
 * held in a function-local State; bindTexture puts the quad's texture slot number into the
 * vertices' tid. flush and drawBatch then submit the batch with the top viewport matrix under
 * alpha blending, count it in the stats and report it to the optional observer. Until init() has
 * readied the batch, and again after cleanup(), primitives return without appending. The viewport
 * stacks and the content scale held in the same State drive both the matrix and the pixel-snapping
 * helpers.
 */
#include "ui/Draw.h"

#include "kit/App.h"
#include "kit/Files.h"
#include "kit/GlBuffer.h"
#include "kit/GlDraw.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/DrawRealtime.h"
#include "ui/QuadBatch.h"
#include "utils/TextUtils.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace bw {
namespace {

constexpr const char* CIRCLE_RESOURCE = "../resources/circle.png";
constexpr const char* VERTEX_SHADER_RESOURCE = "glsl/draw.vert";
constexpr const char* FRAGMENT_SHADER_RESOURCE = "glsl/draw.frag";
// How the fragment shader samples texture slot {i}.
constexpr const char* SAMPLING_CASE = "oColor = fs_in.color * texture(textures[{i}], fs_in.uv);";

// The batch and the GPU objects. They live from init() to cleanup(); a ready batch marks the
// renderer as initialised.
static_assert(Draw::MAX_TEXTURE_SLOTS == TextureSlots::MAX);

// The renderer's single shared state, reached only through state().
struct State {
    QuadBatch<DrawVertex> batch;
    kit::gl::TextureRef circle;

    // Three parallel stacks: pushViewport and popViewport push and pop all three together, and
    // matrices.back() is the view of the current batch.
    std::vector<kit::mat4> matrices;
    std::vector<kit::vec2> sizes;
    std::vector<kit::vec2> translations;

    // Device pixels per point. setContentScale keeps inverseContentScale equal to 1 /
    // contentScale.
    float contentScale = 1;
    float inverseContentScale = 1;

    DrawStats stats;
    Draw::BatchObserver observer;
};

// Built on first use and kept until the program ends, so its GL objects must be let go by
// cleanup() while the context still exists.
State& state() {
    static State s;
    return s;
}

// tid is the slot number from bindTexture as a float (0 untextured), and grey goes to the vertex's
// grayscale weight.
inline void writeVertex(DrawVertex& v, kit::vec2 p, const kit::ColorA& c, kit::vec2 uv, float tid,
                        float grey) {
    v.position = {p.x, p.y, 0.0f};
    v.color = {c.r, c.g, c.b, c.a};
    v.uv = uv;
    v.tid = tid;
    v.grayscale = grey;
}

}  // namespace

// ---- life cycle and batch ----

void Draw::init() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    // A ready batch means init() already ran, which makes a second call a no-op.
    if (s.batch.ready()) return;
    KIT_LOG_INFO("Initializing Draw...");
    // Each entry is (attribute location, float count, byte offset). With the 44-byte DrawVertex
    // the offsets come to 0, 12, 28, 36 and 40, and the shader's layout must match them.
    s.batch.init(MAX_QUADS, VERTEX_SHADER_RESOURCE, FRAGMENT_SHADER_RESOURCE, SAMPLING_CASE,
                 {{0, 3, offsetof(DrawVertex, position)},
                  {1, 4, offsetof(DrawVertex, color)},
                  {2, 2, offsetof(DrawVertex, uv)},
                  {3, 1, offsetof(DrawVertex, tid)},
                  {4, 1, offsetof(DrawVertex, grayscale)}});
    try {
        s.circle = kit::gl::Texture::create(kit::loadImage(kit::loadResource(CIRCLE_RESOURCE)));
    } catch (...) {
        // Leave the renderer uninitialised rather than half-built, so a later init() can retry.
        cleanup();
        // Rethrown unchanged, so the caller sees the kit's own exception after the partial state
        // is released.
        throw;
    }

    // Text fitting in the utilities measures with the real font from now on.
    utils::setTextMeasure([](const std::string& text, float size) { return measureText(text, size).x; });
}

void Draw::cleanup() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    s.batch.release();
    s.circle.reset();
    clearFontCache();
}

bool Draw::isInitialized() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.ready();
}

void Draw::flush() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    if (s.batch.pendingQuads() == 0) return;
    // The element-texture batch goes first; when it has quads it flushes this batch itself, after
    // its own draw, so this batch may be empty afterwards.
    DrawRealtime::flush();
    // Checked again because DrawRealtime::flush may have drawn and emptied this batch.
    if (s.batch.pendingQuads() == 0) return;
    drawBatch();
}

void Draw::drawBatch() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    // Taken before s.batch.draw, so the observer gets the quad and slot counts that were
    // submitted.
    const DrawBatchInfo info{DrawBatchInfo::Source::Draw, s.batch.pendingQuads(), s.batch.slots().count()};
    {
        // Colour by source alpha; the destination's alpha stays as it is.
        kit::gl::ScopedBlend blend(true, kit::gl::BlendFactor::SrcAlpha,
                                   kit::gl::BlendFactor::OneMinusSrcAlpha, kit::gl::BlendFactor::Zero,
                                   kit::gl::BlendFactor::One);
        // The braces confine the blend setting to this draw. draw returns the batch's slot count,
        // which is added to the binding total.
        s.stats.textureBindings += s.batch.draw(getMatrix());
    }
    s.stats.batches += 1;
    notifyBatch(info);
}

void Draw::resetStats() {
    BW_ASSERT_MAIN_THREAD();
    state().stats = {};
}

const DrawStats& Draw::getStats() {
    BW_ASSERT_MAIN_THREAD();
    return state().stats;
}

void Draw::clear(const kit::Color& color) {
    BW_ASSERT_MAIN_THREAD();
    kit::gl::clear(kit::ColorA(color, 1.0f), true);
}

// ---- primitives ----

uint32_t Draw::bindTexture(const kit::gl::TextureRef& texture) {
    BW_ASSERT_MAIN_THREAD();
    // An empty texture maps to slot 0, which the shader reads as untextured.
    if (!texture) return 0;
    TextureSlots& slots = state().batch.slots();
    // A texture already in the table reuses its non-zero slot, so drawing it again costs no new
    // slot.
    if (uint32_t slot = slots.find(texture)) return slot;
    // When no slot is free or the texture samples unlike the batch's, flushing submits the current
    // batch so this texture can start the next one.
    if (!slots.accepts(texture)) flush();
    return slots.add(texture);
}

void Draw::drawRect(const kit::Rect& r, const kit::ColorA& left, const kit::ColorA& right,
                    const kit::gl::TextureRef& texture, const kit::Rect& tc, float grayscale) {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    // Before init() or after cleanup() the quad is dropped silently.
    if (!s.batch.ready()) return;
    // The full-buffer test comes before the slot is chosen, so a quad never straddles two batches.
    if (s.batch.full()) flush();
    // bindTexture may itself flush. Because the full test came first, appendQuad still has room.
    const float tid = static_cast<float>(bindTexture(texture));
    DrawVertex* v = s.batch.appendQuad();
    // Vertex 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. With the default coordinates
    // (0, 1, 1, 0) the top vertices get v = 1, since the kit's textures are bottom-up.
    writeVertex(v[0], {r.x1, r.y1}, left, {tc.x1, tc.y1}, tid, grayscale);
    writeVertex(v[1], {r.x2, r.y1}, right, {tc.x2, tc.y1}, tid, grayscale);
    writeVertex(v[2], {r.x1, r.y2}, left, {tc.x1, tc.y2}, tid, grayscale);
    writeVertex(v[3], {r.x2, r.y2}, right, {tc.x2, tc.y2}, tid, grayscale);
    s.stats.quads += 1;
}

void Draw::fillQuad(kit::vec2 p0, kit::vec2 p1, kit::vec2 p2, kit::vec2 p3, const kit::ColorA& c0,
                    const kit::ColorA& c1, const kit::ColorA& c2, const kit::ColorA& c3) {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    if (!s.batch.ready()) return;
    if (s.batch.full()) flush();
    // fillQuad is always untextured (tid 0); tc only fills the uv fields.
    const kit::Rect tc = getDefaultTexCoords();
    DrawVertex* v = s.batch.appendQuad();
    writeVertex(v[0], p0, c0, {tc.x1, tc.y1}, 0, 0);
    writeVertex(v[1], p1, c1, {tc.x2, tc.y1}, 0, 0);
    writeVertex(v[2], p2, c2, {tc.x1, tc.y2}, 0, 0);
    writeVertex(v[3], p3, c3, {tc.x2, tc.y2}, 0, 0);
    s.stats.quads += 1;
}

void Draw::fillRect(const kit::Rect& rect, const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    drawRect(rect, color, color, nullptr, getDefaultTexCoords(), 0);
}

void Draw::fillRectGradient(const kit::Rect& rect, const kit::ColorA& left, const kit::ColorA& right) {
    BW_ASSERT_MAIN_THREAD();
    drawRect(rect, left, right, nullptr, getDefaultTexCoords(), 0);
}

void Draw::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    drawTexture(texture, rect, kit::ColorA(1, 1, 1, 1));
}

void Draw::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    drawTexture(texture, rect, kit::ColorA(1, 1, 1, alpha));
}

void Draw::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::ColorA& tint) {
    BW_ASSERT_MAIN_THREAD();
    drawRect(rect, tint, tint, texture, getDefaultTexCoords(), 0);
}

void Draw::drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::Area& area) {
    BW_ASSERT_MAIN_THREAD();
    drawTextureArea(texture, rect, area, 0.0f, 1.0f);
}

void Draw::drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::Area& area,
                           float alpha) {
    BW_ASSERT_MAIN_THREAD();
    drawTextureArea(texture, rect, area, 0.0f, alpha);
}

void Draw::drawTextureAreaGrayscale(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                    const kit::Area& area, float grayscale) {
    BW_ASSERT_MAIN_THREAD();
    drawTextureArea(texture, rect, area, grayscale, 1.0f);
}

void Draw::drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::Area& area,
                           float grayscale, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    const kit::ColorA c(1, 1, 1, alpha);
    const kit::Rect tc = texture ? texture->texCoords(area) : getDefaultTexCoords();
    drawRect(rect, c, c, texture, tc, grayscale);
}

void Draw::fillCircle(kit::vec2 c, float r, const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    // The circle image is stretched over the bounding square. For example, centre (10, 10) and
    // radius 4 give the square (6, 6, 14, 14).
    drawRect({c.x - r, c.y - r, c.x + r, c.y + r}, color, color, state().circle, getDefaultTexCoords(), 0);
}

void Draw::fillDiamond(kit::vec2 c, float r, const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    // The vertices are left, bottom, top and right (y grows downwards). The triangles (0, 1, 2)
    // and (2, 3, 1) therefore cover the left and right halves.
    fillQuad({c.x - r, c.y}, {c.x, c.y + r}, {c.x, c.y - r}, {c.x + r, c.y}, color, color, color, color);
}

void Draw::fillTriangle(kit::vec2 a, kit::vec2 b, kit::vec2 c, const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    // The second triangle of the quad (c, c, b) has no area, so the fourth colour never shows.
    fillQuad(a, b, c, c, color, color, color, kit::ColorA(0, 0, 0, 0));
}

void Draw::addLine(kit::vec2 p1, kit::vec2 p2, const kit::ColorA& color, float t) {
    BW_ASSERT_MAIN_THREAD();
    if (t <= 0) throw std::invalid_argument("Line thickness can't be <= 0.");
    const kit::vec2 d = p2 - p1;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A segment without length has no direction to widen it across; dividing by 0 would give NaN.
    if (length == 0) return;
    State& s = state();
    if (!s.batch.ready()) return;
    if (s.batch.full()) flush();
    // n is d turned a quarter turn and scaled to half the thickness. Example: p1 (0, 0), p2 (10,
    // 0), t 2 gives n = (0, -10) · 0.1 = (0, -1), so the corners are (0, -1), (0, 1), (10, -1),
    // (10, 1): a band 2 points tall.
    const kit::vec2 n = kit::vec2(d.y, -d.x) * (t / (2 * length));
    DrawVertex* v = s.batch.appendQuad();
    // The order p1+n, p1-n, p2+n, p2-n makes the triangles (0, 1, 2) and (2, 3, 1) cover the band.
    // u runs across the line and v runs from 1 at p1 to 0 at p2.
    writeVertex(v[0], p1 + n, color, {0, 1}, 0, 0);
    writeVertex(v[1], p1 - n, color, {1, 1}, 0, 0);
    writeVertex(v[2], p2 + n, color, {0, 0}, 0, 0);
    writeVertex(v[3], p2 - n, color, {1, 0}, 0, 0);
    s.stats.quads += 1;
}

void Draw::drawLine(float x1, float y1, float x2, float y2, const kit::ColorA& color, float thickness) {
    BW_ASSERT_MAIN_THREAD();
    addLine({x1, y1}, {x2, y2}, color, thickness);
}

void Draw::drawLine(kit::vec2 p1, kit::vec2 p2, const kit::ColorA& color, float thickness) {
    BW_ASSERT_MAIN_THREAD();
    addLine(p1, p2, color, thickness);
}

void Draw::strokeRect(const kit::Rect& r, const kit::ColorA& color, float t) {
    BW_ASSERT_MAIN_THREAD();
    // Each edge runs on by half the thickness at both ends to fill the corners. With t 2 and rect
    // (0, 0, 10, 10), the top line runs from (-1, 0) to (11, 0).
    const float h = t / 2;
    addLine({r.x1 - h, r.y1}, {r.x2 + h, r.y1}, color, t);
    addLine({r.x2, r.y1 - h}, {r.x2, r.y2 + h}, color, t);
    addLine({r.x2 + h, r.y2}, {r.x1 - h, r.y2}, color, t);
    addLine({r.x1, r.y2 + h}, {r.x1, r.y1 - h}, color, t);
}

void Draw::strokeRectInside(const kit::Rect& r, const kit::ColorA& color, float t) {
    BW_ASSERT_MAIN_THREAD();
    // Each line is moved inwards by h, so its band runs from the edge to t inside. With t 2, the
    // top band covers y1 to y1 + 2.
    const float h = t / 2;
    addLine({r.x1, r.y1 + h}, {r.x2, r.y1 + h}, color, t);
    addLine({r.x2 - h, r.y1}, {r.x2 - h, r.y2}, color, t);
    addLine({r.x2, r.y2 - h}, {r.x1, r.y2 - h}, color, t);
    addLine({r.x1 + h, r.y2}, {r.x1 + h, r.y1}, color, t);
}

const kit::gl::TextureRef& Draw::getCircleTexture() {
    BW_ASSERT_MAIN_THREAD();
    return state().circle;
}

uint32_t Draw::getMaxTextureSlots() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.slots().capacity();
}

// ---- viewport, content scale and pixel snapping ----

void Draw::pushViewport(kit::vec2 size, kit::vec2 origin) {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    // Negating the origin moves the caller's point `origin` to the view's (0, 0).
    const kit::vec2 translation = -origin;
    // A batch is drawn with one matrix, so a different view ends it.
    if ((!s.sizes.empty() && s.sizes.back() != size) ||
        (!s.translations.empty() && s.translations.back() != translation))
        flush();
    s.sizes.push_back(size);
    // Top 0 and bottom size.y make y grow downwards; the near/far range -1..1 contains the
    // vertices' z of 0.
    const kit::mat4 ortho = glm::ortho(0.0f, size.x, size.y, 0.0f, -1.0f, 1.0f);
    // The translation sits on the right of the product, so it applies to a vertex before the
    // projection. With origin (100, 50), the point (100, 50) lands on the top-left corner.
    s.matrices.push_back(glm::translate(ortho, kit::vec3(translation, 0.0f)));
    s.translations.push_back(translation);
}

void Draw::popViewport() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    // Popping with no view pushed does nothing.
    if (s.matrices.empty()) return;
    s.matrices.pop_back();
    s.sizes.pop_back();
    s.translations.pop_back();
}

kit::mat4 Draw::getMatrix() {
    BW_ASSERT_MAIN_THREAD();
    const State& s = state();
    // With no view pushed, positions pass through the identity matrix as clip coordinates.
    return s.matrices.empty() ? kit::mat4(1.0f) : s.matrices.back();
}

kit::vec2 Draw::getViewportSize() {
    BW_ASSERT_MAIN_THREAD();
    const State& s = state();
    return s.sizes.empty() ? kit::vec2(0, 0) : s.sizes.back();
}

void Draw::setContentScale(float scale) {
    BW_ASSERT_MAIN_THREAD();
    // The negated test also rejects NaN, so the scale and its inverse stay finite and positive.
    if (!(scale > 0)) return;
    State& s = state();
    s.contentScale = scale;
    s.inverseContentScale = 1.0f / scale;
}

void Draw::updateContentScale() {
    BW_ASSERT_MAIN_THREAD();
    if (kit::App::exists()) setContentScale(getWindowContentScale(kit::App::get()));
    // Fonts are rasterised at size × content scale, so the cache is emptied even when no App
    // exists.
    clearFontCache();
}

float Draw::getContentScale() {
    BW_ASSERT_MAIN_THREAD();
    return state().contentScale;
}

float Draw::getInverseContentScale() {
    BW_ASSERT_MAIN_THREAD();
    return state().inverseContentScale;
}

float Draw::getWindowContentScale(const kit::App& app) {
    BW_ASSERT_MAIN_THREAD();
    return app.window().contentScale();
}

float Draw::snapToPixel(float x) {
    BW_ASSERT_MAIN_THREAD();
    const State& s = state();
    // Example at scale 2: x = 1.3 gives round(2.6) = 3, which returns 1.5.
    return std::round(x * s.contentScale) / s.contentScale;
}

kit::Rect Draw::snapRectToPixels(const kit::Rect& r) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 origin{snapToPixel(r.x1), snapToPixel(r.y1)};
    // The size is snapped apart from the origin, so the snapped width and height depend only on
    // the rectangle's size, not on where it sits.
    const kit::vec2 size{snapToPixel(r.x2 - r.x1), snapToPixel(r.y2 - r.y1)};
    return {origin, origin + size};
}

kit::vec2 Draw::floorToPixel(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    const float s = state().contentScale;
    return {std::floor(p.x * s) / s, std::floor(p.y * s) / s};
}

kit::Rect Draw::snapRectOutward(const kit::Rect& r) {
    BW_ASSERT_MAIN_THREAD();
    const float s = state().contentScale;
    // The low edges are floored and the high edges ceiled. At scale 2, x1 0.3 becomes 0 and x2 1.2
    // becomes ceil(2.4) / 2 = 1.5.
    return {std::floor(r.x1 * s) / s, std::floor(r.y1 * s) / s, std::ceil(r.x2 * s) / s,
            std::ceil(r.y2 * s) / s};
}

kit::Area Draw::pixelRectOutward(const kit::Rect& r) {
    BW_ASSERT_MAIN_THREAD();
    const float s = state().contentScale;
    // The same floored and ceiled device-pixel values as snapRectOutward, kept as integers without
    // dividing by the scale.
    return {static_cast<int>(std::floor(r.x1 * s)), static_cast<int>(std::floor(r.y1 * s)),
            static_cast<int>(std::ceil(r.x2 * s)), static_cast<int>(std::ceil(r.y2 * s))};
}

// ---- recording seam ----

void Draw::setBatchObserver(BatchObserver observer) {
    BW_ASSERT_MAIN_THREAD();
    state().observer = std::move(observer);
}

void Draw::notifyBatch(const DrawBatchInfo& info) {
    BW_ASSERT_MAIN_THREAD();
    // An empty function means no observer, so nothing is called.
    if (const auto& o = state().observer) o(info);
}

uint32_t Draw::getPendingQuads() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.pendingQuads();
}

}  // namespace bw
