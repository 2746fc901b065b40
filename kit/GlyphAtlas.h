#pragma once
// The glyphs of a character set rendered into atlas pages for drawing text as textured quads.
// Building the atlas is CPU work; the page textures are made on first use on the main thread.

#include "kit/Font.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {

// Upper- and lower-case Latin letters, the ten digits, ( ) . ? ! , : ; ' " & * = + - / \ # _ [ ] < > % ^
// @ and é á è à. The space is not in it (it only advances).
std::u32string defaultCharset();

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;

    struct Entry {
        int page = 0;
        Area area;    // texels of the page, top-left origin; empty for a glyph without pixels
        vec2 offset;  // from the layout position to the area's upper-left: (left, ascent - top)
    };

    // Renders every character of the charset that the font has. Pages are pageSize × pageSize,
    // white RGB with the coverage in alpha, not premultiplied.
    explicit GlyphAtlas(std::shared_ptr<const Font> font, std::u32string_view charset = defaultCharset(),
                        int pageSize = PAGE_SIZE);

    const Font& font() const { return *font_; }
    std::shared_ptr<const Font> fontRef() const { return font_; }
    float ascent() const { return font_->ascent(); }

    // The entry of a glyph index (as in PlacedGlyph::glyph); nullptr when it is not in the atlas.
    const Entry* find(uint32_t glyph) const;
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const Surface& pageSurface(int page) const { return pages_.at(page); }
    // The page as a mipmapped texture, made on first use (main thread, GL context current).
    const gl::TextureRef& pageTexture(int page);

    std::vector<PlacedGlyph> layout(std::string_view utf8) const { return font_->layout(utf8); }
    // The extent of laid-out text in atlas pixels: the last entry's position plus, when the atlas
    // has its glyph, its area's size and offset; (0, 0) without entries. So trailing spaces add
    // nothing and the height reaches the bottom of the last glyph.
    vec2 measure(std::string_view utf8) const;

private:
    std::shared_ptr<const Font> font_;
    int pageSize_;
    std::unordered_map<uint32_t, Entry> entries_;
    std::vector<Surface> pages_;
    std::vector<gl::TextureRef> textures_;
};

using GlyphAtlasRef = std::shared_ptr<GlyphAtlas>;

}  // namespace kit
