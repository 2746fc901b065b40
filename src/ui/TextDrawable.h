#pragma once
// A text used as a drawable (the shortcut texts of menu items): a label at font size 13, vertically
// centred on a baseline 4 points below the rectangle's middle, in the state colour. Its width is
// indent + text width + right padding.
//
// Alignments (note the order, which differs from the components' alignments): 0 ends the text
// `rightPadding` before the right edge, 1 starts it `indent` after the left edge, any other value
// centres it.
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/DrawableBase.h"
#include "ui/TextLabel.h"

#include <memory>
#include <string>

namespace bw {

class TextDrawable : public DrawableBase {
public:
    static constexpr int ALIGN_END = 0;
    static constexpr int ALIGN_START = 1;

    // Measures the text at once. Normal colour = color; hover white; disabled (0.3, 0.3, 0.3).
    TextDrawable(const std::string& text, int alignment, const kit::Color& color);

    void draw(const kit::Rect& rect, bool enabled, bool hovered) override;
    float getWidth() const override { return BW_ON_MAIN_THREAD(indent + label.size.x + rightPadding); }

    const TextLabel& getLabel() const { return BW_ON_MAIN_THREAD(label); }

private:
    TextLabel label;
    int alignment;
    float indent = 6;
    float rightPadding = 6;
};

std::shared_ptr<TextDrawable> makeTextDrawable(const std::string& text, int alignment,
                                               const kit::Color& color);

}  // namespace bw
