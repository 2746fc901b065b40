#pragma once
// The effect library: one thumbnail per colour effect (solid, gradient, rainbow, flash, dots,
// pulse), each drawn from and creating elements with the current values of its kind's default
// element, which the kind's option panel edits while no element of the kind is selected.
// Built once by the main window; main thread only.

#include "panels/Library.h"

namespace bw {

class KxLibrary : public Library {
public:
    KxLibrary(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList);
};

}  // namespace bw
