#pragma once
// A drawable that draws nothing and takes no width: the placeholder of menu items without an icon.
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"

namespace bw {

class EmptyDrawable : public DrawableBase {
public:
    EmptyDrawable() = default;

    void draw(const kit::Rect&, bool, bool) override { BW_ASSERT_MAIN_THREAD(); }
    float getWidth() const override { return BW_ON_MAIN_THREAD(0); }
};

}  // namespace bw
