#pragma once
// The options window's panel while nothing is selected: a dark area with a centred hint. Built once
// by the options window; main thread only.

#include "ui/Content.h"

namespace bw {

class EmptyOptions : public Content {
public:
    EmptyOptions(kit::Rect* areaRect, const kit::Rect* viewportRect);
};

}  // namespace bw
