/*
 * Turns UTF-8 text into placed glyphs and glyph bitmaps with FreeType. A FontFace owns the font
 * bytes, its own FT_Library and one face kept for names. Each Font opens a second FT_Face over the
 * same bytes, under the FontFace's mutex, and sets its own pixel size on it. That Font's metrics,
 * lazily filled advance cache, rendering and layout then all work through this private face.
 */
#include "kit/Font.h"

#include "kit/Errors.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace kit {
namespace {

// The header keeps FreeType handles as void* so it need not include FreeType; these two casts turn
// them back.
FT_Library lib(void* p) {
    return static_cast<FT_Library>(p);
}
FT_Face face(void* p) {
    return static_cast<FT_Face>(p);
}

// Light hinting: vertical only, whole-pixel advances, as crisp as an unhinted face allows.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

// Code points that layout lets move the pen without an entry; '\n' and '\r' are handled before
// this is asked.
bool isWhitespace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

// Reserving s.size() is enough because each code point takes at least one byte. Example: C3 A9
// gives extra 1 and c 0x03, then (0x03 << 6) | 0x29 = 0xE9, which passes min 0x80. The overlong C0
// 80 decodes to 0, which is below min: one U+FFFD, then the lone 80 falls to the else branch as a
// second U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0, min = 0;
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, c = b0 & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // True only when the last continuation byte, at i + extra, lies inside the string.
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        // Rejects truncated or broken sequences, overlong forms, values past U+10FFFF and
        // surrogates; only the lead byte is skipped.
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

// bytes_ is filled before FreeType sees it because a memory face reads the caller's buffer in
// place, so the bytes must live as long as the FontFace. Any throw below drops f, and the
// destructor frees whatever library or face was already stored.
std::shared_ptr<FontFace> FontFace::load(std::vector<uint8_t> bytes) {
    std::shared_ptr<FontFace> f(new FontFace);
    f->bytes_ = std::move(bytes);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw FontError("Cannot initialise FreeType");
    f->library_ = library;
    FT_Face ft = nullptr;
    if (f->bytes_.empty() ||
        FT_New_Memory_Face(library, f->bytes_.data(), static_cast<FT_Long>(f->bytes_.size()), 0, &ft) != 0)
        throw FontError("Cannot open font face (" + std::to_string(f->bytes_.size()) + " bytes)");
    f->face_ = ft;
    if (!FT_IS_SCALABLE(ft)) throw FontError("Font face is not scalable");
    return f;
}

// The face is released before the library it came from.
FontFace::~FontFace() {
    if (face_) FT_Done_Face(face(face_));
    if (library_) FT_Done_FreeType(lib(library_));
}

std::string FontFace::familyName() const {
    return face(face_)->family_name ? face(face_)->family_name : "";
}

// !(pixelSize > 0) also rejects NaN. The lock is held because other Fonts of the same FontFace
// open and close faces on the shared library.
Font::Font(FontFaceRef faceRef, float pixelSize) : faceRef_(std::move(faceRef)), pixelSize_(pixelSize) {
    if (!faceRef_) throw FontError("Font without a face");
    if (!(pixelSize > 0.0f) || pixelSize > 4096.0f)
        throw FontError("Font size out of range: " + std::to_string(pixelSize));
    FT_Face ft = nullptr;
    {
        std::lock_guard lock(faceRef_->mutex_);
        if (FT_New_Memory_Face(lib(faceRef_->library_), faceRef_->bytes_.data(),
                               static_cast<FT_Long>(faceRef_->bytes_.size()), 0, &ft) != 0)
            throw FontError("Cannot open font face");
    }
    face_ = ft;
    // The size in 26.6 points at 72 dpi is the size in pixels, fractions included.
    const auto size = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f));
    // A throwing constructor runs no destructor, so the new face is closed here, again under the
    // face's lock.
    if (FT_Set_Char_Size(ft, 0, std::max<FT_F26Dot6>(size, 1), 72, 72) != 0) {
        std::lock_guard lock(faceRef_->mutex_);
        FT_Done_Face(ft);
        face_ = nullptr;
        throw FontError("Font size not supported: " + std::to_string(pixelSize));
    }
    // FreeType gives metrics in 26.6 fixed point, so dividing by 64 gives pixels; the descender is
    // negative and is negated.
    ascent_ = ft->size->metrics.ascender / 64.0f;
    descent_ = -ft->size->metrics.descender / 64.0f;
    lineHeight_ = ft->size->metrics.height / 64.0f;
    advances_.assign(static_cast<size_t>(ft->num_glyphs), -1.0f);
}

Font::~Font() {
    if (!face_) return;
    std::lock_guard lock(faceRef_->mutex_);
    FT_Done_Face(face(face_));
}

uint32_t Font::glyphIndex(char32_t c) const {
    return FT_Get_Char_Index(face(face_), c);
}

// A glyph that fails to load is cached with advance 0. An index past num_glyphs is never cached
// and is loaded again on each call. The cache is mutable and unguarded, so one thread at a time
// per Font.
float Font::advance(uint32_t glyph) const {
    if (glyph < advances_.size() && advances_[glyph] >= 0.0f) return advances_[glyph];
    float a = 0.0f;
    if (FT_Load_Glyph(face(face_), glyph, LOAD_FLAGS) == 0) a = face(face_)->glyph->advance.x / 64.0f;
    if (glyph < advances_.size()) advances_[glyph] = a;
    return a;
}

// left and top are set even when there is no bitmap, for instance for a space. Modes other than
// 8-bit gray give an empty coverage.
GlyphBitmap Font::render(uint32_t glyph) const {
    GlyphBitmap b;
    FT_Face ft = face(face_);
    if (FT_Load_Glyph(ft, glyph, LOAD_FLAGS | FT_LOAD_RENDER) != 0) return b;
    const FT_Bitmap& bm = ft->glyph->bitmap;
    b.left = ft->glyph->bitmap_left;
    b.top = ft->glyph->bitmap_top;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return b;
    b.width = static_cast<int>(bm.width);
    b.height = static_cast<int>(bm.rows);
    b.coverage.resize(static_cast<size_t>(b.width) * b.height);
    for (int y = 0; y < b.height; ++y) {
        // A negative pitch stores rows bottom first, so the source row is counted from the other
        // end to keep coverage top first.
        const unsigned char* src = bm.pitch >= 0
                                       ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                       : bm.buffer + static_cast<ptrdiff_t>(b.height - 1 - y) * -bm.pitch;
        std::copy(src, src + b.width, b.coverage.begin() + static_cast<ptrdiff_t>(y) * b.width);
    }
    return b;
}

// A newline sets x back to 0 and moves y down by lineHeight_. A tab advances four spaces. Other
// whitespace uses its own glyph when the face has one, else the space's. A character without a
// glyph gets an entry with glyph 0 and advances by glyph 0's advance.
std::vector<PlacedGlyph> Font::layout(std::string_view utf8) const {
    std::vector<PlacedGlyph> out;
    vec2 pen{0, 0};
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == U'\n') {
            pen = {0, pen.y + lineHeight_};
        } else if (c == U'\r') {
            continue;
        } else if (c == U'\t') {
            pen.x += 4 * advance(glyphIndex(U' '));
        } else if (isWhitespace(c)) {
            pen.x += advance(glyphIndex(c) ? glyphIndex(c) : glyphIndex(U' '));
        } else {
            const uint32_t g = glyphIndex(c);
            out.push_back({g, c, pen});
            pen.x += advance(g);
        }
    }
    return out;
}

}  // namespace kit
