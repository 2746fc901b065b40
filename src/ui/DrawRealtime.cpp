#include "ui/DrawRealtime.h"

#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/QuadBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bw {
namespace {

constexpr const char* VERTEX_SHADER_RESOURCE = "glsl/realtime.vert";
constexpr const char* FRAGMENT_SHADER_RESOURCE = "glsl/realtime.frag";
// How the fragment shader samples texture slot {i}.
constexpr const char* SAMPLING_CASE = "color = texture(textures[{i}], vec2(x,y) );";

// The batch and its GPU objects live from init() to cleanup().
struct State {
    QuadBatch<RealtimeVertex> batch;
    DrawStats stats;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void DrawRealtime::init() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    if (s.batch.ready()) return;
    KIT_LOG_INFO("Initializing DrawReatime...");
    s.batch.init(MAX_QUADS, VERTEX_SHADER_RESOURCE, FRAGMENT_SHADER_RESOURCE, SAMPLING_CASE,
                 {{0, 3, offsetof(RealtimeVertex, position)},
                  {1, 2, offsetof(RealtimeVertex, uv)},
                  {2, 1, offsetof(RealtimeVertex, tid)},
                  {3, 1, offsetof(RealtimeVertex, alpha)},
                  {4, 1, offsetof(RealtimeVertex, repeats)},
                  {5, 1, offsetof(RealtimeVertex, spacingFraction)},
                  {6, 1, offsetof(RealtimeVertex, pixWidth)},
                  {7, 1, offsetof(RealtimeVertex, texturePxPerScreenPx)},
                  {8, 1, offsetof(RealtimeVertex, grayscale)}});
}

void DrawRealtime::cleanup() {
    BW_ASSERT_MAIN_THREAD();
    state().batch.release();
}

bool DrawRealtime::isInitialized() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.ready();
}

void DrawRealtime::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                               float patternWidth, float spacing, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    addQuad(texture, rect, repeats, patternWidth, spacing, alpha, 0);
}

void DrawRealtime::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                               float patternWidth, float spacing, float grayscale, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    addQuad(texture, rect, repeats, patternWidth, spacing, alpha, grayscale);
}

uint32_t DrawRealtime::bindTexture(const kit::gl::TextureRef& texture) {
    BW_ASSERT_MAIN_THREAD();
    TextureSlots& slots = state().batch.slots();
    if (uint32_t slot = slots.find(texture)) return slot;
    // A full table, or a texture that samples unlike the batch's, ends the batch.
    if (!slots.accepts(texture)) flush();
    return slots.add(texture);
}

void DrawRealtime::addQuad(const kit::gl::TextureRef& texture, const kit::Rect& r, float repeats,
                           float patternWidth, float spacing, float alpha, float grayscale) {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    if (!texture || !s.batch.ready()) return;
    // The shader divides by the repeat count, the pattern width and the pattern's share of a
    // period; such a quad would only put NaN colours on the screen.
    if (!(patternWidth > 0) || !(repeats > 0) || !(spacing >= 0) || !std::isfinite(repeats) ||
        !std::isfinite(patternWidth) || !std::isfinite(spacing))
        return;
    // The rect is drawn as given; only the density needs its width, whichever way round it is.
    const float width = std::abs(r.x2 - r.x1);
    if (!(width > 0) || !std::isfinite(width)) return;

    const float period = patternWidth + spacing;
    float pxPerPoint = period * repeats / width;
    float pixWidth = 1 / patternWidth;
    const float spacingFraction = spacing / period;
    // More than one whole period per point: average at most one period, every second column.
    if (pxPerPoint > period) {
        pxPerPoint = period;
        pixWidth = 2 / patternWidth;
    }
    // The full-buffer test comes before the slot is chosen, so a quad never straddles two batches.
    if (s.batch.full()) flush();
    const float tid = static_cast<float>(bindTexture(texture));

    const kit::vec2 corners[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}};
    const kit::vec2 uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    RealtimeVertex* v = s.batch.appendQuad();
    for (int i = 0; i < 4; ++i) {
        v[i].position = {corners[i], 0.0f};
        v[i].uv = uvs[i];
        v[i].tid = tid;
        v[i].alpha = alpha;
        v[i].repeats = repeats;
        v[i].spacingFraction = spacingFraction;
        v[i].pixWidth = pixWidth;
        v[i].texturePxPerScreenPx = pxPerPoint;
        v[i].grayscale = grayscale;
    }
    s.stats.quads += 1;
}

void DrawRealtime::flush() {
    BW_ASSERT_MAIN_THREAD();
    if (state().batch.pendingQuads() == 0) return;
    drawBatch();
    // The 2-D quads (outlines, labels, handles) go over the element textures.
    Draw::flush();
}

void DrawRealtime::drawBatch() {
    BW_ASSERT_MAIN_THREAD();
    State& s = state();
    const DrawBatchInfo info{DrawBatchInfo::Source::Realtime, s.batch.pendingQuads(),
                             s.batch.slots().count()};
    // Blending stays as the caller set it: off-screen buffers and the frame decide it.
    s.stats.textureBindings += s.batch.draw(Draw::getMatrix());
    s.stats.batches += 1;
    Draw::notifyBatch(info);
}

void DrawRealtime::resetStats() {
    BW_ASSERT_MAIN_THREAD();
    state().stats = {};
}

const DrawStats& DrawRealtime::getStats() {
    BW_ASSERT_MAIN_THREAD();
    return state().stats;
}

uint32_t DrawRealtime::getPendingQuads() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.pendingQuads();
}

uint32_t DrawRealtime::getMaxTextureSlots() {
    BW_ASSERT_MAIN_THREAD();
    return state().batch.slots().capacity();
}

}  // namespace bw
