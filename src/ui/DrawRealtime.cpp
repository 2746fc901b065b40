#include "ui/DrawRealtime.h"

#include "kit/GlDraw.h"
#include "kit/Log.h"

#include <algorithm>

namespace bw {

std::vector<RealtimeVertex> DrawRealtime::vertices;
uint32_t DrawRealtime::writePos = 0;
uint32_t DrawRealtime::indexCount = 0;
std::array<kit::gl::TextureRef, Draw::MAX_TEXTURE_SLOTS> DrawRealtime::slots;
uint32_t DrawRealtime::slotCount = 0;
uint32_t DrawRealtime::maxSlots = 1;
DrawStats DrawRealtime::stats;

void DrawRealtime::init() {
    if (!vertices.empty()) return;
    KIT_LOG_INFO("Initializing DrawReatime...");
    vertices.assign(MAX_VERTICES, RealtimeVertex{});
    writePos = 0;
    indexCount = 0;
    slotCount = 0;
    maxSlots = static_cast<uint32_t>(std::clamp(kit::gl::maxTextureUnits(), 1, int(Draw::MAX_TEXTURE_SLOTS)));
}

void DrawRealtime::cleanup() {
    vertices.clear();
    vertices.shrink_to_fit();
    writePos = 0;
    indexCount = 0;
    slotCount = 0;
    for (auto& slot : slots) slot.reset();
}

void DrawRealtime::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                               float patternWidth, float spacing, float alpha) {
    addQuad(texture, rect, repeats, patternWidth, spacing, alpha, 0);
}

void DrawRealtime::drawTexture(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                               float patternWidth, float spacing, float grayscale, float alpha) {
    addQuad(texture, rect, repeats, patternWidth, spacing, alpha, grayscale);
}

uint32_t DrawRealtime::bindTexture(const kit::gl::TextureRef& texture) {
    for (uint32_t i = 0; i < slotCount; ++i)
        if (slots[i] == texture) return i + 1;
    if (slotCount >= maxSlots) flush();
    slots[slotCount] = texture;
    return ++slotCount;
}

void DrawRealtime::addQuad(const kit::gl::TextureRef& texture, const kit::Rect& r, float repeats,
                           float patternWidth, float spacing, float alpha, float grayscale) {
    if (!texture || vertices.empty()) return;
    const float period = patternWidth + spacing;
    float pxPerPoint = period * repeats / r.width();
    float pixWidth = 1 / patternWidth;
    const float spacingFraction = spacing / period;
    // More than one whole period per point: cap the averaging and sample every second column.
    if (pxPerPoint > period) {
        pxPerPoint = period;
        pixWidth = 2 / patternWidth;
    }
    if (indexCount >= MAX_INDICES) flush();
    const float tid = static_cast<float>(bindTexture(texture));

    const kit::vec2 corners[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}};
    const kit::vec2 uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        RealtimeVertex& v = vertices[writePos + i];
        v.position = {corners[i], 0.0f};
        v.uv = uvs[i];
        v.tid = tid;
        v.alpha = alpha;
        v.repeats = repeats;
        v.spacingFraction = spacingFraction;
        v.pixWidth = pixWidth;
        v.texturePxPerScreenPx = pxPerPoint;
        v.grayscale = grayscale;
    }
    writePos += 4;
    indexCount += 6;
    stats.quads += 1;
}

void DrawRealtime::flush() {
    if (indexCount == 0) return;
    // The element shader is not built yet: the batch is accounted for and emptied undrawn.
    const DrawBatchInfo info{DrawBatchInfo::Source::Realtime, indexCount / 6, slotCount};
    stats.batches += 1;
    stats.textureBindings += slotCount;
    slotCount = 0;
    indexCount = 0;
    writePos = 0;
    Draw::notifyBatch(info);
    // The 2-D quads go over the element textures.
    Draw::flush();
}

void DrawRealtime::resetStats() {
    stats = {};
}

const DrawStats& DrawRealtime::getStats() {
    return stats;
}

uint32_t DrawRealtime::getPendingQuads() {
    return indexCount / 6;
}

}  // namespace bw
