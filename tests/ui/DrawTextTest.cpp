#include "support/DrawTestSupport.h"

#include "ui/TextLabel.h"

#include <string>

namespace bw::test {
namespace {

using kit::vec2;

using DrawText = DrawFixture;

TEST_F(DrawText, FontsAreCachedPerExactSizeAndRasterisedAtTheContentScale) {
    Draw::clearFontCache();
    const auto f13 = Draw::getFont(13);
    EXPECT_EQ(Draw::getFont(13), f13);
    EXPECT_NE(Draw::getFont(13.0001f), f13);
    EXPECT_EQ(Draw::getFontCacheSize(), 2u);
    EXPECT_FLOAT_EQ(f13->font().pixelSize(), 13);

    // Points stay points at another scale: the glyphs get twice the pixels, the measure stays.
    const vec2 atOne = Draw::measureText("Showcraft", 13);
    Draw::setContentScale(2);
    Draw::updateContentScale();  // no application here: the cache is emptied, the scale kept
    EXPECT_EQ(Draw::getFontCacheSize(), 0u);
    EXPECT_FLOAT_EQ(Draw::getFont(13)->font().pixelSize(), 26);
    const vec2 atTwo = Draw::measureText("Showcraft", 13);
    EXPECT_NEAR(atTwo.x, atOne.x, 1);
    EXPECT_NEAR(atTwo.y, atOne.y, 1);
}

TEST_F(DrawText, MeasuringEndsAtTheLastGlyph) {
    EXPECT_EQ(Draw::measureText("", 13), vec2(0, 0));
    EXPECT_EQ(Draw::measureText("a ", 13), Draw::measureText("a", 13)) << "trailing blanks add nothing";
    // A character outside the atlas is not drawn but its advance counts.
    EXPECT_GT(Draw::measureText("a~b", 13).x, Draw::measureText("ab", 13).x);
    Draw::drawText("a~b", {10, 20}, {1, 1, 1, 1}, 13);
    EXPECT_EQ(Draw::getPendingQuads(), 2u);
    Draw::drawText("", {10, 20}, {1, 1, 1, 1}, 13);
    EXPECT_EQ(Draw::getPendingQuads(), 2u);
}

TEST_F(DrawText, MultilineMeasureTakesTheWidestLineAndAnUnderscoreDeepLastLine) {
    const float size = 13;
    // The wider second line is measured with its last letter as an underscore.
    const vec2 second = Draw::measureMultilineText("ab\nwwww", size);
    EXPECT_FLOAT_EQ(second.x, Draw::measureText("www_", size).x);
    EXPECT_FLOAT_EQ(second.y, Draw::measureText("ab\nwww_", size).y);
    // A wider first line counts with its own letters.
    const vec2 first = Draw::measureMultilineText("wwww\nab", size);
    EXPECT_FLOAT_EQ(first.x, Draw::measureText("wwww", size).x);
    EXPECT_GT(first.y, Draw::measureText("wwww\nab", size).y) << "the underscore reaches below the baseline";
    EXPECT_EQ(Draw::measureMultilineText("", size), vec2(0, 0));
}

TEST_F(DrawText, DrawnTextSpansItsMeasuredWidthAndLabelsDrawTheSame) {
    const std::string text = "Brimwater";
    const float size = 20;
    const vec2 at{20, 100};
    Draw::drawText(text, at, {1, 1, 1, 1}, size);
    const kit::Surface drawn = render();
    const kit::Area bounds = litBounds(drawn);
    const vec2 measured = Draw::measureText(text, size);
    EXPECT_NEAR(bounds.x2 - at.x, measured.x, 1);
    const float lineTop = at.y - Draw::getFont(size)->ascent();
    EXPECT_NEAR(bounds.y2 - lineTop, measured.y, 1);
    EXPECT_LT(bounds.y1, at.y - size / 2) << "upright: capitals rise above the baseline";
    EXPECT_LE(bounds.y2, at.y + 1);

    // A label with the same text draws the same pixels.
    Draw::clear({0, 0, 0});
    TextLabel label(text, size);
    label.setPosition({at.x - 5, at.y - 7});
    label.draw({5, 7});
    const kit::Surface fromLabel = render();
    EXPECT_EQ(mismatches(fromLabel, [&](int x, int y) { return lit(drawn, x, y); }), 0);
}

}  // namespace
}  // namespace bw::test
