#pragma once
// What the two batched renderers share: the batch of quads of one vertex kind with its buffers and
// program, the index list of a batch, the texture slot table, and the fragment shader template that
// gets one sampler case per texture slot (GLSL 330 cannot index a sampler array with a value that
// varies per fragment, so each slot is sampled in its own switch case).
//
// Main thread; QuadBatch::init, release and draw need the GL context current.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Files.h"
#include "kit/GlBuffer.h"
#include "kit/GlDraw.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

// Indices of `quads` quads, quad q drawn as the triangles of its vertices (0, 1, 2) and (2, 3, 1),
// the vertices being written top-left, top-right, bottom-left, bottom-right.
std::vector<uint32_t> makeQuadIndices(uint32_t quads);

// Replaces "{MAX_TEXTURES}" by the slot count and "{SAMPLING}" by one switch case per slot; `caseBody`
// is the statement of a case, with "{i}" standing for the slot number.
std::string fillSamplerTemplate(std::string source, uint32_t maxSlots, std::string_view caseBody);

// The texture slot table of one batch. A slot keeps its reference until a later batch overwrites it,
// so each texture of a batch stays alive until the batch is drawn even when its owner dropped it.
//
// All textures of a batch share one sampling key (stored channels, filters, wrapping, power-of-two
// sides), and the units the program samples beyond the used slots get a small shared texture of
// that key. A software renderer compiles a variant of the program for every combination of the
// states bound to its units; this way it only ever sees one combination per key and program size,
// whichever textures a frame shows in whatever order, so scrolling never makes it compile.
class TextureSlots {
public:
    static constexpr uint32_t MAX = 32;

    // The number of slots a batch may use: the driver's texture units, 1 to MAX.
    void setCapacity(int units);
    uint32_t capacity() const { return BW_ON_MAIN_THREAD(capacity_); }
    uint32_t count() const { return BW_ON_MAIN_THREAD(count_); }
    // The texture's slot + 1, or 0 when it is not in the table.
    uint32_t find(const kit::gl::TextureRef& texture) const;
    // Whether the texture can join the batch: a slot is free and the batch's textures, if any,
    // sample like it.
    bool accepts(const kit::gl::TextureRef& texture) const;
    // Puts the texture into the next slot (accepts() must hold); returns its slot + 1.
    uint32_t add(const kit::gl::TextureRef& texture);
    // The number of units the batch's program samples: the smallest power of two that reaches
    // every used slot, within the capacity, and never less than earlier batches of the same key
    // needed. So each key meets one program size after the first frames, and a frame that only
    // scrolls shows the driver no new combination however the textures fall into batches.
    uint32_t settleSpan();
    // Binds slot i to texture unit i for the used slots and the batch key's filler to the other
    // units below `units`; unbinds them in reverse so that unit 0 ends active.
    void bindAll(uint32_t units);
    void unbindAll(uint32_t units) const;
    // The sampler array's unit numbers 0 .. capacity − 1.
    std::array<int, MAX> units() const;
    // Starts a new batch; the references stay until overwritten.
    void restart() { BW_ON_MAIN_THREAD(count_ = 0); }
    // Drops every reference (at cleanup).
    void release();

private:
    // A sampling key met so far, with the small texture bound to the units a batch of that key
    // leaves free and the program size its batches use.
    struct Kind {
        kit::gl::SamplingKey key;
        kit::gl::TextureRef filler;
        uint32_t span = 1;
    };
    // The kind of the batch: its textures' key, or the default key for untextured quads.
    Kind& batchKind();

    std::array<kit::gl::TextureRef, MAX> slots_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 1;
    kit::gl::SamplingKey key_;  // of the batch's textures while count_ > 0
    std::vector<Kind> kinds_;
};

// One vertex attribute of a batch's vertex kind: shader location, float components, byte offset.
struct QuadAttribute {
    int location;
    int components;
    std::size_t offset;
};

// A batch of quads of one vertex kind (four vertices each, written top-left, top-right, bottom-left,
// bottom-right) with its vertex and index buffers, vertex array, program and texture slots. It lives
// from init() to release(); its vertex storage marks it as ready. The owner decides when to flush
// (a full batch or a full slot table) and what GL state surrounds a draw (blending).
template <typename Vertex>
class QuadBatch {
public:
    // Builds the buffers and the program. A shader failure raises the kit's GlslError and leaves
    // the batch released, so a later init() can retry.
    void init(uint32_t maxQuads, const char* vertexShaderResource, const char* fragmentShaderResource,
              std::string_view samplingCase, std::initializer_list<QuadAttribute> attributes) {
        BW_ASSERT_MAIN_THREAD();
        maxQuads_ = maxQuads;
        vertices_.assign(static_cast<std::size_t>(maxQuads) * 4, Vertex{});
        writePos_ = 0;
        indexCount_ = 0;
        slots_.restart();
        slots_.setCapacity(kit::gl::maxTextureUnits());
        try {
            vertexSource_ = kit::loadResourceText(vertexShaderResource);
            fragmentTemplate_ = kit::loadResourceText(fragmentShaderResource);
            samplingCase_ = samplingCase;
            // The full-size program is built now so that a broken shader fails here; the smaller
            // ones when a batch first needs them.
            program(slots_.capacity());
            using kit::gl::Buffer;
            using kit::gl::BufferTarget;
            using kit::gl::BufferUsage;
            vertexBuffer_ = std::make_unique<Buffer>(BufferTarget::Array, vertices_.size() * sizeof(Vertex),
                                                     nullptr, BufferUsage::DynamicDraw);
            const std::vector<uint32_t> indices = makeQuadIndices(maxQuads);
            indexBuffer_ =
                std::make_unique<Buffer>(BufferTarget::ElementArray, indices.size() * sizeof(uint32_t),
                                         indices.data(), BufferUsage::StaticDraw);
            vao_ = std::make_unique<kit::gl::VertexArray>();
            for (const QuadAttribute& a : attributes)
                vao_->attrib(*vertexBuffer_, a.location, a.components, sizeof(Vertex), a.offset);
            vao_->setIndices(*indexBuffer_);
            kit::gl::VertexArray::unbind();
        } catch (...) {
            release();
            throw;
        }
    }

    // Drops the pending quads, the GPU objects and the slot table's references.
    void release() {
        BW_ASSERT_MAIN_THREAD();
        vertices_.clear();
        vertices_.shrink_to_fit();
        writePos_ = 0;
        indexCount_ = 0;
        slots_.release();
        vao_.reset();
        vertexBuffer_.reset();
        indexBuffer_.reset();
        for (auto& p : programs_) p.reset();
    }

    bool ready() const { return BW_ON_MAIN_THREAD(!vertices_.empty()); }
    bool full() const { return BW_ON_MAIN_THREAD(indexCount_ >= maxQuads_ * 6); }
    uint32_t pendingQuads() const { return BW_ON_MAIN_THREAD(indexCount_ / 6); }
    TextureSlots& slots() { return BW_ON_MAIN_THREAD(slots_); }
    const TextureSlots& slots() const { return BW_ON_MAIN_THREAD(slots_); }

    // The four vertices of the next quad, to be written by the caller. The batch must be ready and
    // not full.
    Vertex* appendQuad() {
        BW_ASSERT_MAIN_THREAD();
        Vertex* quad = &vertices_[writePos_];
        writePos_ += 4;
        indexCount_ += 6;
        return quad;
    }

    // Draws the pending quads with the given matrix and no depth test, then starts a new batch.
    // Returns the number of texture slots the batch used.
    //
    // The program samples only as many units as the batch reaches (a power of two): the switch
    // that picks a fragment's slot costs a software renderer a sample of every case it has.
    uint32_t draw(const kit::mat4& modelViewProjection) {
        BW_ASSERT_MAIN_THREAD();
        const uint32_t used = slots_.count();
        {
            const uint32_t span = slots_.settleSpan();
            const kit::gl::Program& p = program(span);
            kit::gl::ScopedProgram useProgram(p);
            kit::gl::ScopedDepth depth(false, false);
            vao_->bind();
            vertexBuffer_->upload(0, writePos_ * sizeof(Vertex), vertices_.data());
            const auto units = slots_.units();
            p.set("textures", units.data(), static_cast<int>(span));
            p.set("uModelViewProjection", modelViewProjection);
            slots_.bindAll(span);
            kit::gl::drawElements(kit::gl::Primitive::Triangles, static_cast<int>(indexCount_));
            slots_.unbindAll(span);
            kit::gl::VertexArray::unbind();
        }
        slots_.restart();
        indexCount_ = 0;
        writePos_ = 0;
        return used;
    }

private:
    // The program whose sampler array has `span` entries (a power of two up to the capacity).
    const kit::gl::Program& program(uint32_t span) {
        BW_ASSERT_MAIN_THREAD();
        uint32_t level = 0;
        while ((1u << level) < span) ++level;
        kit::gl::ProgramRef& p = programs_[level];
        if (!p)
            p = kit::gl::Program::create(vertexSource_,
                                         fillSamplerTemplate(fragmentTemplate_, span, samplingCase_));
        return *p;
    }

    std::vector<Vertex> vertices_;
    uint32_t maxQuads_ = 0;
    uint32_t writePos_ = 0;    // next free vertex
    uint32_t indexCount_ = 0;  // 6 per quad
    TextureSlots slots_;
    std::string vertexSource_;
    std::string fragmentTemplate_;
    std::string samplingCase_;
    // Indexed by log2 of the sampler count: 1, 2, 4 … TextureSlots::MAX.
    std::array<kit::gl::ProgramRef, 6> programs_;
    std::unique_ptr<kit::gl::VertexArray> vao_;
    std::unique_ptr<kit::gl::Buffer> vertexBuffer_;
    std::unique_ptr<kit::gl::Buffer> indexBuffer_;
};

}  // namespace bw
