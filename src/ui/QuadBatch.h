#pragma once
// What the two batched renderers share: the index list of a batch of quads and the fragment shader
// template that gets one sampler case per texture slot (GLSL 330 cannot index a sampler array with a
// value that varies per fragment, so each slot is sampled in its own switch case).
//
// Main thread; no GL calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Indices of `quads` quads, quad q drawn as the triangles of its vertices (0, 1, 2) and (2, 3, 1),
// the vertices being written top-left, top-right, bottom-left, bottom-right.
std::vector<uint32_t> makeQuadIndices(uint32_t quads);

// Replaces "{MAX_TEXTURES}" by the slot count and "{SAMPLING}" by one switch case per slot; `caseBody`
// is the statement of a case, with "{i}" standing for the slot number.
std::string fillSamplerTemplate(std::string source, uint32_t maxSlots, std::string_view caseBody);

}  // namespace bw
