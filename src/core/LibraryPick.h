#pragma once
// A tile picked in a library, by value: the id its library gave the tile and the kind of element it
// makes. The libraries own the tiles and turn a pick back into an element through the makers they
// install; the timeline and the model keep only this record, so they never hold a library widget.
// A pick whose tile has gone since (a library reloaded) makes nothing.

#include "core/ElementType.h"

#include <cstdint>

namespace bw {

struct LibraryPick {
    uint64_t tileId = 0;  // 0: no tile
    ElementType kind = ElementType::Empty;

    bool operator==(const LibraryPick&) const = default;
};

}  // namespace bw
