#pragma once
// A drawable that draws nothing and takes no width: the placeholder of menu items without an icon.
// Main thread only.

#include "ui/DrawableBase.h"

namespace bw {

class EmptyDrawable : public DrawableBase {
public:
    EmptyDrawable() = default;

    void draw(const kit::Rect&, bool, bool) override {}
    float getWidth() const override { return 0; }
};

}  // namespace bw
