/*
 * Keeps a text with its measured size and builds the glyph layout lazily. Each setter re-measures
 * and clears layoutValid. getLayout rebuilds the glyph list only when that flag is clear or the
 * content scale moved, and draw turns that list into textured quads at the label's position.
 */
#include "ui/TextLabel.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <cmath>

namespace bw {

// Reads nothing of the renderer: the content scale is taken when the label is first laid out.
TextLabel::TextLabel() = default;

TextLabel::TextLabel(const std::string& t, float size)
    : text(t), fontSize(size), layoutScale(Draw::getContentScale()) {
    BW_ASSERT_MAIN_THREAD();
    remeasure();
}

void TextLabel::setText(const std::string& newText) {
    BW_ASSERT_MAIN_THREAD();
    // Passing the label's own text, as after an in-place edit, skips the copy and only
    // re-measures.
    if (&newText != &text) text = newText;
    remeasure();
}

void TextLabel::setFontSize(float newSize) {
    BW_ASSERT_MAIN_THREAD();
    fontSize = newSize;
    remeasure();
}

void TextLabel::remeasure() {
    BW_ASSERT_MAIN_THREAD();
    size = Draw::measureText(text, fontSize);
    layoutValid = false;
}

void TextLabel::setPosition(kit::vec2 point, int anchor) {
    BW_ASSERT_MAIN_THREAD();
    position.y = point.y;
    switch (anchor) {
        case 1:
            // Centring: a 40-wide text at x = 100 starts at 80.
            position.x = point.x - size.x / 2;
            break;
        case 2:
            position.x = point.x - size.x;
            break;
        default:
            position.x = point.x;
            break;
    }
}

TextLabel& TextLabel::getLayout() {
    BW_ASSERT_MAIN_THREAD();
    // A changed content scale, for example after moving to another display, also forces a new
    // layout.
    if (Draw::getContentScale() != layoutScale) {
        layoutScale = Draw::getContentScale();
        layoutValid = false;
    }
    if (layoutValid) return *this;
    glyphs.clear();
    const kit::GlyphAtlasRef font = Draw::getFont(fontSize);
    for (const kit::PlacedGlyph& placed : font->layout(text)) {
        const kit::GlyphAtlas::Entry* entry = font->find(placed.glyph);
        // A glyph without pixels would only add an invisible quad.
        if (!entry || entry->area.width() <= 0 || entry->area.height() <= 0) continue;
        // The x offset is rounded to the nearest pixel and the y offset floored.
        const kit::vec2 offset{std::floor(entry->offset.x + 0.5f), std::floor(entry->offset.y)};
        glyphs.push_back({placed.pos + offset, font->pageTexture(entry->page), entry->area});
    }
    layoutValid = true;
    return *this;
}

void TextLabel::draw(kit::vec2 offset) {
    BW_ASSERT_MAIN_THREAD();
    // An empty text draws nothing, and its layout is not built.
    if (text.empty()) return;
    const kit::GlyphAtlasRef font = Draw::getFont(fontSize);
    // k scales atlas pixels, in which glyph positions and areas are kept, to drawing units.
    const float k = Draw::makeFontOptions().scale;
    getLayout();
    const kit::vec2 base = Draw::floorToPixel(offset + position);
    // The position is the baseline, so the ascent is subtracted to reach the top of the line the
    // glyph positions start from.
    const kit::vec2 lineTop{base.x, base.y - font->ascent() * k};
    for (const LabelGlyph& g : glyphs) {
        const kit::vec2 topLeft = lineTop + g.position * k;
        const kit::vec2 extent = kit::vec2(g.area.size()) * k;
        Draw::drawRect({topLeft, topLeft + extent}, color, color, g.texture, g.texture->texCoords(g.area), 0);
    }
}

}  // namespace bw
