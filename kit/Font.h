#pragma once
// Font faces and their layout at one pixel size, with FreeType. CPU only: usable without a
// window. A FontFace may be shared by several Fonts; each Font is used by one thread at a time.

#include "kit/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A TrueType / OpenType face held in memory (the bytes of a resource or file).
class FontFace {
public:
    // Raises FontError when the bytes are not a font FreeType can open.
    static std::shared_ptr<FontFace> load(std::vector<uint8_t> bytes);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::string familyName() const;

private:
    friend class Font;
    FontFace() = default;

    std::vector<uint8_t> bytes_;
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face used for names only
    std::mutex mutex_;         // FreeType's library is not thread-safe for opening faces
};

using FontFaceRef = std::shared_ptr<FontFace>;

// One laid-out character: its glyph and the pen position in pixels, x from the start of the
// line, y the top of its line (0 for the first line).
struct PlacedGlyph {
    uint32_t glyph = 0;  // the face's glyph index (0: the face has no glyph for the character)
    char32_t character = 0;
    vec2 pos;
};

// The rendered bitmap of one glyph: coverage 0..255, rows top first.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;  // from the pen position on the baseline to the bitmap's upper-left
    std::vector<uint8_t> coverage;
};

// A face at one exact pixel size (13 and 13.0001 are two fonts).
class Font {
public:
    // Raises FontError for a size that is not positive or that FreeType refuses.
    Font(FontFaceRef face, float pixelSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    float pixelSize() const { return pixelSize_; }
    float ascent() const { return ascent_; }    // baseline below the line's top, pixels
    float descent() const { return descent_; }  // positive, pixels
    float lineHeight() const { return lineHeight_; }

    // Lays UTF-8 text out on one line per '\n'. Whitespace (space, tab and the like) advances the
    // pen without an entry; '\r' is zero-width; every other character gets an entry and advances,
    // also when the face has no glyph for it. Invalid UTF-8 bytes count as U+FFFD. No kerning and
    // no ligatures.
    std::vector<PlacedGlyph> layout(std::string_view utf8) const;

    uint32_t glyphIndex(char32_t c) const;
    float advance(uint32_t glyph) const;
    GlyphBitmap render(uint32_t glyph) const;

private:
    FontFaceRef faceRef_;
    void* face_ = nullptr;  // FT_Face of this size
    float pixelSize_ = 0;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    mutable std::vector<float> advances_;  // by glyph index, negative: not yet known
};

// Decodes UTF-8; invalid or truncated sequences give U+FFFD and resume at the next byte.
std::u32string decodeUtf8(std::string_view utf8);

}  // namespace kit
