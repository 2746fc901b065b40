#include "ui/DrawRealtime.h"

#include "kit/Files.h"
#include "kit/GlBuffer.h"
#include "kit/GlDraw.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/Log.h"
#include "ui/QuadBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

constexpr const char* VERTEX_SHADER_RESOURCE = "glsl/realtime.vert";
constexpr const char* FRAGMENT_SHADER_RESOURCE = "glsl/realtime.frag";
// How the fragment shader samples texture slot {i}.
constexpr const char* SAMPLING_CASE = "color = texture(textures[{i}], vec2(x,y) );";

// The batch and the GPU objects. They live from init() to cleanup(); the vertex array's presence
// marks the renderer as initialised.
struct State {
    std::vector<RealtimeVertex> vertices;
    uint32_t writePos = 0;    // next free vertex
    uint32_t indexCount = 0;  // 6 per quad
    TextureSlots slots;

    kit::gl::ProgramRef program;
    std::unique_ptr<kit::gl::VertexArray> vao;
    std::unique_ptr<kit::gl::Buffer> vertexBuffer;
    std::unique_ptr<kit::gl::Buffer> indexBuffer;

    DrawStats stats;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void DrawRealtime::init() {
    State& s = state();
    if (!s.vertices.empty()) return;
    KIT_LOG_INFO("Initializing DrawReatime...");

    s.vertices.assign(MAX_VERTICES, RealtimeVertex{});
    s.writePos = 0;
    s.indexCount = 0;
    s.slots.restart();
    s.slots.setCapacity(kit::gl::maxTextureUnits());

    try {
        s.program =
            kit::gl::Program::create(kit::loadResourceText(VERTEX_SHADER_RESOURCE),
                                     fillSamplerTemplate(kit::loadResourceText(FRAGMENT_SHADER_RESOURCE),
                                                         s.slots.capacity(), SAMPLING_CASE));

        using kit::gl::Buffer;
        using kit::gl::BufferTarget;
        using kit::gl::BufferUsage;
        s.vertexBuffer = std::make_unique<Buffer>(BufferTarget::Array, MAX_VERTICES * sizeof(RealtimeVertex),
                                                  nullptr, BufferUsage::DynamicDraw);
        const std::vector<uint32_t> indices = makeQuadIndices(DrawRealtime::MAX_QUADS);
        s.indexBuffer =
            std::make_unique<Buffer>(BufferTarget::ElementArray, indices.size() * sizeof(uint32_t),
                                     indices.data(), BufferUsage::StaticDraw);
        s.vao = std::make_unique<kit::gl::VertexArray>();
        constexpr int stride = sizeof(RealtimeVertex);
        const kit::gl::Buffer& vb = *s.vertexBuffer;
        s.vao->attrib(vb, 0, 3, stride, offsetof(RealtimeVertex, position));
        s.vao->attrib(vb, 1, 2, stride, offsetof(RealtimeVertex, uv));
        s.vao->attrib(vb, 2, 1, stride, offsetof(RealtimeVertex, tid));
        s.vao->attrib(vb, 3, 1, stride, offsetof(RealtimeVertex, alpha));
        s.vao->attrib(vb, 4, 1, stride, offsetof(RealtimeVertex, repeats));
        s.vao->attrib(vb, 5, 1, stride, offsetof(RealtimeVertex, spacingFraction));
        s.vao->attrib(vb, 6, 1, stride, offsetof(RealtimeVertex, pixWidth));
        s.vao->attrib(vb, 7, 1, stride, offsetof(RealtimeVertex, texturePxPerScreenPx));
        s.vao->attrib(vb, 8, 1, stride, offsetof(RealtimeVertex, grayscale));
        s.vao->setIndices(*s.indexBuffer);
        kit::gl::VertexArray::unbind();
    } catch (...) {
        // Leave the renderer uninitialised rather than half-built, so a later init() can retry.
        cleanup();
        throw;
    }
}

void DrawRealtime::cleanup() {
    State& s = state();
    s.vertices.clear();
    s.vertices.shrink_to_fit();
    s.writePos = 0;
    s.indexCount = 0;
    s.slots.release();
    s.vao.reset();
    s.vertexBuffer.reset();
    s.indexBuffer.reset();
    s.program.reset();
}

bool DrawRealtime::isInitialized() {
    return !state().vertices.empty();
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
    State& s = state();
    if (uint32_t slot = s.slots.find(texture)) return slot;
    if (s.slots.full()) flush();
    return s.slots.add(texture);
}

void DrawRealtime::addQuad(const kit::gl::TextureRef& texture, const kit::Rect& r, float repeats,
                           float patternWidth, float spacing, float alpha, float grayscale) {
    State& s = state();
    if (!texture || s.vertices.empty()) return;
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
    if (s.indexCount >= MAX_INDICES) flush();
    const float tid = static_cast<float>(bindTexture(texture));

    const kit::vec2 corners[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}};
    const kit::vec2 uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    RealtimeVertex* v = &s.vertices[s.writePos];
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
    s.writePos += 4;
    s.indexCount += 6;
    s.stats.quads += 1;
}

void DrawRealtime::flush() {
    if (state().indexCount == 0) return;
    drawBatch();
    // The 2-D quads (outlines, labels, handles) go over the element textures.
    Draw::flush();
}

void DrawRealtime::drawBatch() {
    State& s = state();
    const DrawBatchInfo info{DrawBatchInfo::Source::Realtime, s.indexCount / 6, s.slots.count()};
    {
        // Blending stays as the caller set it: off-screen buffers and the frame decide it.
        kit::gl::ScopedProgram useProgram(*s.program);
        kit::gl::ScopedDepth depth(false, false);
        s.vao->bind();
        s.vertexBuffer->upload(0, s.writePos * sizeof(RealtimeVertex), s.vertices.data());

        const auto units = s.slots.units();
        s.program->set("textures", units.data(), static_cast<int>(s.slots.capacity()));
        s.program->set("uModelViewProjection", Draw::getMatrix());

        s.slots.bindAll();
        kit::gl::drawElements(kit::gl::Primitive::Triangles, static_cast<int>(s.indexCount));
        s.slots.unbindAll();
        kit::gl::VertexArray::unbind();
    }

    s.stats.batches += 1;
    s.stats.textureBindings += s.slots.count();
    s.slots.restart();
    s.indexCount = 0;
    s.writePos = 0;
    Draw::notifyBatch(info);
}

void DrawRealtime::resetStats() {
    state().stats = {};
}

const DrawStats& DrawRealtime::getStats() {
    return state().stats;
}

uint32_t DrawRealtime::getPendingQuads() {
    return state().indexCount / 6;
}

uint32_t DrawRealtime::getMaxTextureSlots() {
    return state().slots.capacity();
}

}  // namespace bw
