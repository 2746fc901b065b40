#pragma once
// Text that a widget keeps: its text, measured size, position, colour and font size, and
// a cached glyph layout that is made again only after the text, the font size or the content scale
// changed. Plain value type, main thread only, but for the default constructor, which touches
// nothing shared: the image library's loader thread makes tiles that hold a label.
//
// Widgets read text, size, position and fontSize directly. After editing `text` in place they call
// remeasure().

#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <string>
#include <vector>

namespace bw {

// One glyph of a label's layout.
struct LabelGlyph {
    kit::vec2 position;           // atlas pixels from the text origin, glyph offset included
    kit::gl::TextureRef texture;  // the atlas page holding the glyph
    kit::Area area;               // the glyph's texels on that page
};

class TextLabel {
public:
    // Empty, white, font size 13.
    TextLabel();
    // Measured at once.
    TextLabel(const std::string& text, float fontSize);

    // Copies the text, re-measures at the label's font size and invalidates the layout.
    void setText(const std::string& newText);
    void setFontSize(float newSize);
    // Re-measures after an in-place edit of `text`.
    void remeasure();
    // Places the baseline's left end: anchor 0 at x, 1 centred on x, 2 ending at x (any other
    // value acts as 0). Uses the last measured width, so set the text first.
    void setPosition(kit::vec2 point, int anchor = 0);
    void setColor(const kit::ColorA& newColor) { BW_ON_MAIN_THREAD(color = newColor); }
    // The label with a valid glyph layout, laid out first when needed.
    TextLabel& getLayout();
    // Appends the glyphs at offset + position to Draw's batch.
    void draw(kit::vec2 offset = {0, 0});

    std::vector<LabelGlyph> glyphs;
    std::string text;
    kit::vec2 size{0, 0};      // points
    kit::vec2 position{0, 0};  // left end of the first line's baseline
    kit::ColorA color{1, 1, 1, 1};
    float fontSize = 13;
    float layoutScale = 1;  // content scale the layout was made at
    bool layoutValid = false;
};

}  // namespace bw
