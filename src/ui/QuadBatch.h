#pragma once
// What the two batched renderers share: the index list of a batch of quads and the fragment shader
// template that gets one sampler case per texture slot (GLSL 330 cannot index a sampler array with a
// value that varies per fragment, so each slot is sampled in its own switch case).
//
// Main thread; no GL calls.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/GlTexture.h"

namespace bw {

// Indices of `quads` quads, quad q drawn as the triangles of its vertices (0, 1, 2) and (2, 3, 1),
// the vertices being written top-left, top-right, bottom-left, bottom-right.
std::vector<uint32_t> makeQuadIndices(uint32_t quads);

// Replaces "{MAX_TEXTURES}" by the slot count and "{SAMPLING}" by one switch case per slot; `caseBody`
// is the statement of a case, with "{i}" standing for the slot number.
std::string fillSamplerTemplate(std::string source, uint32_t maxSlots, std::string_view caseBody);

// The texture slot table of one batch. A slot keeps its reference until a later batch overwrites it,
// so each texture of a batch stays alive until the batch is drawn even when its owner dropped it.
class TextureSlots {
public:
    static constexpr uint32_t MAX = 32;

    // The number of slots a batch may use: the driver's texture units, 1 to MAX.
    void setCapacity(int units);
    uint32_t capacity() const { return capacity_; }
    uint32_t count() const { return count_; }
    bool full() const { return count_ >= capacity_; }
    // The texture's slot + 1, or 0 when it is not in the table.
    uint32_t find(const kit::gl::TextureRef& texture) const;
    // Puts the texture into the next slot (the table must not be full); returns its slot + 1.
    uint32_t add(const kit::gl::TextureRef& texture);
    // Binds slot i to texture unit i; unbinds them in reverse so that unit 0 ends active.
    void bindAll() const;
    void unbindAll() const;
    // The sampler array's unit numbers 0 .. capacity − 1.
    std::array<int, MAX> units() const;
    // Starts a new batch; the references stay until overwritten.
    void restart() { count_ = 0; }
    // Drops every reference (at cleanup).
    void release();

private:
    std::array<kit::gl::TextureRef, MAX> slots_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 1;
};

}  // namespace bw
