#include "kit/GlyphAtlas.h"

#include "kit/Errors.h"
#include "kit/ThreadCheck.h"

#include <algorithm>
#include <string>

namespace kit {
namespace {

// Empty texels around every glyph, so that linear filtering and the smaller mipmap levels do not
// pull in a neighbour's coverage.
constexpr int PADDING = 2;

}  // namespace

std::u32string defaultCharset() {
    std::u32string s;
    for (char32_t c = U'A'; c <= U'Z'; ++c) s.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) s.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c) s.push_back(c);
    s += U"().?!,:;'\"&*=+-/\\#_[]<>%^@\u00E9\u00E1\u00E8\u00E0";
    return s;
}

GlyphAtlas::GlyphAtlas(std::shared_ptr<const Font> font, std::u32string_view charset, int pageSize)
    : font_(std::move(font)), pageSize_(pageSize) {
    if (!font_) throw FontError("Glyph atlas without a font");
    if (pageSize_ < 16) throw FontError("Glyph atlas page too small");

    // Shelf packing in charset order: glyphs go left to right on a shelf as high as its tallest
    // glyph; a full shelf starts the next one below, a full page the next page.
    int x = PADDING, shelfY = PADDING, shelfHeight = 0;
    for (char32_t c : charset) {
        const uint32_t glyph = font_->glyphIndex(c);
        if (glyph == 0 || entries_.count(glyph)) continue;
        const GlyphBitmap bitmap = font_->render(glyph);
        Entry e;
        e.offset = {static_cast<float>(bitmap.left), font_->ascent() - static_cast<float>(bitmap.top)};
        if (bitmap.width == 0 || bitmap.height == 0) {
            entries_.emplace(glyph, e);  // drawable as nothing, measurable by its offset
            continue;
        }
        if (bitmap.width + 2 * PADDING > pageSize_ || bitmap.height + 2 * PADDING > pageSize_)
            throw FontError("Glyph larger than an atlas page at size " + std::to_string(font_->pixelSize()));
        if (pages_.empty()) pages_.emplace_back(pageSize_, pageSize_, true);
        if (x + bitmap.width + PADDING > pageSize_) {
            x = PADDING;
            shelfY += shelfHeight + PADDING;
            shelfHeight = 0;
        }
        if (shelfY + bitmap.height + PADDING > pageSize_) {
            pages_.emplace_back(pageSize_, pageSize_, true);
            x = PADDING, shelfY = PADDING, shelfHeight = 0;
        }
        Surface& page = pages_.back();
        for (int y = 0; y < bitmap.height; ++y) {
            uint8_t* d = page.row(shelfY + y) + static_cast<size_t>(x) * 4;
            for (int i = 0; i < bitmap.width; ++i, d += 4)
                d[3] = bitmap.coverage[static_cast<size_t>(y) * bitmap.width + i];
        }
        e.page = static_cast<int>(pages_.size()) - 1;
        e.area = {x, shelfY, x + bitmap.width, shelfY + bitmap.height};
        entries_.emplace(glyph, e);
        x += bitmap.width + PADDING;
        shelfHeight = std::max(shelfHeight, bitmap.height);
    }
    // White everywhere, coverage in alpha (not premultiplied): the renderer multiplies its colour
    // by the sample, and white texels keep the filtered edges from darkening.
    for (Surface& page : pages_)
        for (int y = 0; y < page.height(); ++y) {
            uint8_t* d = page.row(y);
            for (int i = 0; i < page.width(); ++i, d += 4) d[0] = d[1] = d[2] = 255;
        }
    textures_.resize(pages_.size());
}

const GlyphAtlas::Entry* GlyphAtlas::find(uint32_t glyph) const {
    auto it = entries_.find(glyph);
    return it == entries_.end() ? nullptr : &it->second;
}

const gl::TextureRef& GlyphAtlas::pageTexture(int page) {
    BW_ASSERT_MAIN_THREAD();
    gl::TextureRef& t = textures_.at(static_cast<size_t>(page));
    if (!t) t = gl::Texture::create(pages_[static_cast<size_t>(page)], gl::TexFormat{}.mipmapped());
    return t;
}

vec2 GlyphAtlas::measure(std::string_view utf8) const {
    const auto glyphs = layout(utf8);
    if (glyphs.empty()) return {0, 0};
    vec2 extent = glyphs.back().pos;
    if (const Entry* e = find(glyphs.back().glyph)) extent += vec2(e->area.size()) + e->offset;
    return extent;
}

}  // namespace kit
