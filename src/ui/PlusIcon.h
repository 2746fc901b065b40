#pragma once
// A white plus sign: two lines 2 points thick across a 10 × 10 square centred in the owner's
// rectangle. Neither the owner's states nor the drawable's colours change it. 24 points wide.
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

#include <memory>

namespace bw {

class PlusIcon : public DrawableBase {
public:
    PlusIcon() = default;

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(24); }
};

std::shared_ptr<PlusIcon> makePlusIcon();

}  // namespace bw
