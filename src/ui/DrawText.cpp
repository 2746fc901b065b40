// Text operations of Draw: the font cache, measuring and drawing strings through the 2-D batch.

#include "kit/Files.h"
#include "kit/Font.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bw {
namespace {

constexpr const char* FONT_RESOURCE = "../resources/robotoRegular.ttf";

struct FontCache {
    kit::FontFaceRef face;  // read on the first request, kept for the program's life
    // In creation order; sizes are compared exactly, so 13 and 13.0001 are two entries.
    std::vector<std::pair<float, kit::GlyphAtlasRef>> entries;
};

FontCache& fontCache() {
    static FontCache cache;
    return cache;
}

}  // namespace

kit::GlyphAtlasRef Draw::getFont(float size) {
    BW_ASSERT_MAIN_THREAD();
    FontCache& cache = fontCache();
    for (const auto& [requested, atlas] : cache.entries)
        if (requested == size) return atlas;
    if (!cache.face) cache.face = kit::FontFace::load(kit::loadResource(FONT_RESOURCE));
    // The kit's font takes device pixels, so asking for size × content scale makes the glyphs come
    // out at the display's density while layout results convert back to points by 1 / scale.
    auto font = std::make_shared<const kit::Font>(cache.face, size * getContentScale());
    auto atlas = std::make_shared<kit::GlyphAtlas>(std::move(font));
    cache.entries.emplace_back(size, atlas);
    return atlas;
}

void Draw::clearFontCache() {
    BW_ASSERT_MAIN_THREAD();
    fontCache().entries.clear();
}

size_t Draw::getFontCacheSize() {
    BW_ASSERT_MAIN_THREAD();
    return fontCache().entries.size();
}

FontOptions Draw::makeFontOptions() {
    BW_ASSERT_MAIN_THREAD();
    FontOptions options;
    options.scale = getInverseContentScale();
    return options;
}

kit::vec2 Draw::measureText(const std::string& text, float size) {
    BW_ASSERT_MAIN_THREAD();
    return getFont(size)->measure(text) * getInverseContentScale();
}

kit::vec2 Draw::measureMultilineText(const std::string& text, float size) {
    BW_ASSERT_MAIN_THREAD();
    const kit::GlyphAtlasRef font = getFont(size);
    // The last character becomes an underscore so that the height reaches an underscore's bottom
    // on the last line, whatever letters that line holds.
    std::string copy = text;
    if (!copy.empty()) copy.back() = '_';
    const kit::vec2 whole = font->measure(copy);
    float width = whole.x;
    // The lines before the last "\n" are measured on their own; the last one is covered by whole.
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            width = std::max(width, font->measure(line).x);
            line.clear();
        } else {
            line += c;
        }
    }
    return kit::vec2(width, whole.y) * getInverseContentScale();
}

void Draw::drawText(const std::string& text, kit::vec2 point, const kit::ColorA& color, float size) {
    BW_ASSERT_MAIN_THREAD();
    if (text.empty()) return;
    const kit::GlyphAtlasRef font = getFont(size);
    const float k = makeFontOptions().scale;
    const kit::vec2 base = floorToPixel(point);
    const kit::vec2 lineTop{base.x, base.y - font->ascent() * k};
    for (const kit::PlacedGlyph& placed : font->layout(text)) {
        const kit::GlyphAtlas::Entry* entry = font->find(placed.glyph);
        // A glyph without pixels would only add an invisible quad.
        if (!entry || entry->area.width() <= 0 || entry->area.height() <= 0) continue;
        const kit::gl::TextureRef& page = font->pageTexture(entry->page);
        const kit::vec2 offset{std::floor(entry->offset.x + 0.5f), std::floor(entry->offset.y)};
        const kit::vec2 topLeft = lineTop + (placed.pos + offset) * k;
        const kit::vec2 extent = kit::vec2(entry->area.size()) * k;
        drawRect({topLeft, topLeft + extent}, color, color, page, page->texCoords(entry->area), 0);
    }
}

}  // namespace bw
