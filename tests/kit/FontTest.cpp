/*
 * Tests font loading, metrics, text layout, UTF-8 decoding and glyph atlases against the Roboto
 * regular face read from resources. The face is loaded once by roboto() and shared by every Font
 * the tests build. The Atlas fixture builds one 13-pixel GlyphAtlas per suite, and its three tests
 * only read it. Expected layout positions are built from the font's own advances and line height,
 * so they follow the same metrics that layout uses.
 */
#include "kit/Font.h"

#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <set>

namespace kit {
namespace {

FontFaceRef roboto() {
    // A function-local static, so the file is read and parsed once and later calls return the same
    // face reference.
    static FontFaceRef face = FontFace::load(loadResource("robotoRegular.ttf"));
    return face;
}

TEST(FontFace, RejectsBytesThatAreNoFont) {
    // Both empty input and bytes without a font header must throw rather than yield a face. A
    // pixel size of zero or below is refused too.
    EXPECT_THROW(FontFace::load({}), FontError);
    EXPECT_THROW(FontFace::load({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}), FontError);
    EXPECT_EQ(roboto()->familyName(), "Roboto");
    EXPECT_THROW(Font(roboto(), 0.0f), FontError);
    EXPECT_THROW(Font(roboto(), -3.0f), FontError);
}

TEST(Font, MetricsScaleWithThePixelSize) {
    Font small(roboto(), 13.0f), large(roboto(), 26.0f);
    // At 13 pixels Roboto's ascent lies between 10 and 16, and the line height exceeds it.
    // Doubling the size doubles ascent and advance to within 2 pixels, which allows for per-size
    // rounding.
    EXPECT_GT(small.ascent(), 10.0f);
    EXPECT_LT(small.ascent(), 16.0f);
    EXPECT_GT(small.lineHeight(), small.ascent());
    EXPECT_NEAR(large.ascent(), 2 * small.ascent(), 2.0f);
    EXPECT_NEAR(large.advance(large.glyphIndex(U'W')), 2 * small.advance(small.glyphIndex(U'W')), 2.0f);
}

TEST(Font, LayoutPlacesGlyphsOnLinesAndSkipsWhitespace) {
    Font f(roboto(), 20.0f);
    // Expected positions are written in these measured advances, so each case reads as a sum. For
    // example, "A B" puts B at a + space, and "\tA" puts A at four spaces.
    const float a = f.advance(f.glyphIndex(U'A')), space = f.advance(f.glyphIndex(U' '));
    const float lh = f.lineHeight();
    ASSERT_GT(space, 0.0f);
    struct Case {
        const char* text;
        std::vector<std::pair<char32_t, vec2>> expected;
    };
    // Whitespace produces no entry, but spaces and tabs advance the pen. "\n" and "\r\n" each move
    // down one line height and back to x = 0. A lone "\r" neither breaks the line nor advances, so
    // B still lands at a. An invalid byte becomes one U+FFFD entry that advances by that glyph's
    // width.
    const Case cases[] = {
        {"", {}},
        {"AB", {{U'A', {0, 0}}, {U'B', {a, 0}}}},
        {"A B", {{U'A', {0, 0}}, {U'B', {a + space, 0}}}},
        {"A  ", {{U'A', {0, 0}}}},
        {"A\nB", {{U'A', {0, 0}}, {U'B', {0, lh}}}},
        {"A\r\nB", {{U'A', {0, 0}}, {U'B', {0, lh}}}},
        {"A\rB", {{U'A', {0, 0}}, {U'B', {a, 0}}}},
        {"\n\nA", {{U'A', {0, 2 * lh}}}},
        {"\tA", {{U'A', {4 * space, 0}}}},
        {"\xC3\xA9"
         "A",
         {{U'\u00E9', {0, 0}}, {U'A', {f.advance(f.glyphIndex(U'\u00E9')), 0}}}},
        {"\xFF"
         "A",
         {{U'\uFFFD', {0, 0}}, {U'A', {f.advance(f.glyphIndex(U'\uFFFD')), 0}}}},
    };
    for (const Case& c : cases) {
        const auto glyphs = f.layout(c.text);
        // The count is asserted before indexing, so a wrong entry count stops the case instead of
        // reading past either vector.
        ASSERT_EQ(glyphs.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].character, c.expected[i].first) << c.text << " #" << i;
            // Each entry carries both the decoded character and its glyph index, so both must
            // match the expected character.
            EXPECT_EQ(glyphs[i].glyph, f.glyphIndex(c.expected[i].first)) << c.text << " #" << i;
            EXPECT_FLOAT_EQ(glyphs[i].pos.x, c.expected[i].second.x) << c.text << " #" << i;
            EXPECT_FLOAT_EQ(glyphs[i].pos.y, c.expected[i].second.y) << c.text << " #" << i;
        }
    }
}

TEST(Font, CharactersWithoutGlyphKeepAnEntryAndAdvance) {
    Font f(roboto(), 20.0f);
    // Glyph index 0 marks a character the face lacks.
    ASSERT_EQ(f.glyphIndex(U'\u4E2D'), 0u);  // a CJK character Roboto does not have
    const auto glyphs = f.layout(
        "\xE4\xB8\xAD"
        "A");
    // The missing character still gets an entry with glyph 0, and its advance pushes the following
    // A right of x = 0.
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].glyph, 0u);
    EXPECT_GT(glyphs[1].pos.x, 0.0f);
}

TEST(Font, DecodesUtf8AndReplacesInvalidSequences) {
    // Each invalid byte run yields one replacement character per rejected byte. A truncated lead
    // gives one, the two-byte overlong form gives two, the three-byte surrogate gives three, and
    // after a stray continuation byte decoding resumes with x.
    const std::pair<std::string, std::u32string> cases[] = {
        {"a\xC3\xA0", U"a\u00E0"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
        {"\xC3", U"\uFFFD"},                      // truncated
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\x80x", U"\uFFFDx"},                    // stray continuation byte
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decodeUtf8(in), out) << in;
}

class Atlas : public ::testing::Test {
protected:
    // The atlas is built once for the suite and freed in TearDownTestSuite. Tests share the raw
    // pointer, so none of them may change the atlas.
    static void SetUpTestSuite() { atlas = new GlyphAtlas(std::make_shared<Font>(roboto(), 13.0f)); }
    static void TearDownTestSuite() { delete atlas; }
    static GlyphAtlas* atlas;
};
GlyphAtlas* Atlas::atlas = nullptr;

TEST_F(Atlas, HoldsTheDefaultCharsetButNoSpace) {
    const std::u32string charset = defaultCharset();
    // Worked out, 52 letters + 10 digits + 25 marks + 1 @ + 4 accents make 92 characters, all on
    // one 1024 × 1024 page.
    EXPECT_EQ(charset.size(), 26u * 2 + 10 + 25 + 1 + 4);  // letters, digits, marks, @, accents
    for (char32_t c : charset) EXPECT_NE(atlas->find(atlas->font().glyphIndex(c)), nullptr) << uint32_t(c);
    // Space is in the font but has no atlas entry, because it has nothing to draw.
    EXPECT_EQ(atlas->find(atlas->font().glyphIndex(U' ')), nullptr);
    EXPECT_EQ(atlas->find(atlas->font().glyphIndex(U'\u00DF')), nullptr);  // in the font, not in the set
    EXPECT_EQ(atlas->pageCount(), 1);
    EXPECT_EQ(atlas->pageSurface(0).size(), ivec2(1024, 1024));
}

TEST_F(Atlas, PagesAreWhiteWithCoverageInAlphaInsideSeparateAreas) {
    const Surface& page = atlas->pageSurface(0);
    ASSERT_TRUE(page.hasAlpha());
    std::vector<Area> areas;
    for (char32_t c : defaultCharset()) {
        const auto* e = atlas->find(atlas->font().glyphIndex(c));
        ASSERT_NE(e, nullptr);
        // Every glyph area lies inside the page. The pairwise test treats areas as half-open, so
        // areas that only touch count as separate.
        EXPECT_TRUE(e->area.x1 >= 0 && e->area.y1 >= 0 && e->area.x2 <= 1024 && e->area.y2 <= 1024);
        for (const Area& other : areas)
            EXPECT_FALSE(e->area.x1 < other.x2 && other.x1 < e->area.x2 && e->area.y1 < other.y2 &&
                         other.y1 < e->area.y2)
                << uint32_t(c);
        areas.push_back(e->area);
    }
    // Coverage only inside glyph areas; every pixel white.
    int covered = 0, full = 0;
    // Only the top 200 rows are scanned. Every pixel has white colour channels, and any pixel with
    // nonzero alpha must fall inside some glyph area.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 1024; ++x) {
            const auto p = page.pixel(x, y);
            ASSERT_EQ(p[0] & p[1] & p[2], 255);
            if (!p[3]) continue;
            ++covered;
            full += p[3] == 255;
            EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const Area& a) {
                return a.contains({x, y});
            }));
        }
    EXPECT_GT(full, 100);  // solid stems, not premultiplied or faded
    // Partial coverage must outnumber solid pixels, which shows that edges are antialiased.
    EXPECT_GT(covered, full);
    // The offset puts a capital's top on the cap height below the line's top.
    const auto* h = atlas->find(atlas->font().glyphIndex(U'H'));
    EXPECT_GT(h->offset.y, 0.0f);
    // The offset's y plus the glyph height reaches the ascent, which puts the bottom of H on the
    // baseline.
    EXPECT_NEAR(h->offset.y + h->area.height(), atlas->ascent(), 1.0f);  // sits on the baseline
}

TEST_F(Atlas, MeasureEndsAtTheLastGlyph) {
    // Text with nothing drawable measures as zero in both directions.
    EXPECT_EQ(atlas->measure(""), vec2(0, 0));
    EXPECT_EQ(atlas->measure("   "), vec2(0, 0));
    const auto* a = atlas->find(atlas->font().glyphIndex(U'A'));
    // A single glyph measures to its drawn extent, the area size plus its offset, and not to its
    // advance.
    EXPECT_EQ(atlas->measure("A"), vec2(a->area.size()) + a->offset);
    EXPECT_EQ(atlas->measure("A   "), atlas->measure("A"));  // trailing spaces add nothing
    const vec2 ab = atlas->measure("AB");
    EXPECT_GT(ab.x, atlas->measure("A").x);
    const vec2 twoLines = atlas->measure("A\nA");
    // Each extra line adds exactly one line height to the measured height.
    EXPECT_FLOAT_EQ(twoLines.y, atlas->measure("A").y + atlas->font().lineHeight());
    // A character outside the set counts by its position only.
    const auto glyphs = atlas->layout("A\xC3\x9F");
    // ß has no atlas entry, so the measure stops at the pen position where ß would start.
    EXPECT_EQ(atlas->measure("A\xC3\x9F"), glyphs.back().pos);
}

TEST(GlyphAtlasPages, OverflowingGlyphsStartNewPages) {
    // At 40 pixels the 26 capitals cannot share one 96-pixel page, so the atlas opens further
    // pages. No two glyphs share a (page, x1, y1) corner, and every area stays within 96.
    GlyphAtlas atlas(std::make_shared<Font>(roboto(), 40.0f), U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 96);
    EXPECT_GT(atlas.pageCount(), 1);
    std::set<std::tuple<int, int, int>> corners;
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        const auto* e = atlas.find(atlas.font().glyphIndex(c));
        ASSERT_NE(e, nullptr);
        EXPECT_LE(e->area.x2, 96);
        EXPECT_LE(e->area.y2, 96);
        EXPECT_TRUE(corners.insert({e->page, e->area.x1, e->area.y1}).second);
    }
    // A single glyph larger than a 64-pixel page can never fit on any page, so construction throws
    // instead.
    EXPECT_THROW(GlyphAtlas(std::make_shared<Font>(roboto(), 200.0f), U"W", 64), FontError);
}

}  // namespace
}  // namespace kit
