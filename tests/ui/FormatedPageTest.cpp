/*
 * Checks FormatedPage in two ways: the pure logic of its static helpers and its change detection,
 * then real drawing into the DrawFixture buffer, read back with render and scanned for lit pixels.
 * The test keeps the FormatedPageData and edits it in place, so needsRedraw has to notice changes
 * made after the page was built. Expected positions come from the content rect, which is the
 * parent inset by the offset on every side.
 */
#include "support/DrawTestSupport.h"

#include "kit/Files.h"
#include "kit/Image.h"
#include "ui/FormatedPage.h"

#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;

TEST(FormatedPageLogicTest, RedrawsWhenAnyFieldChangedTheLineColourIncluded) {
    const Rect parent{0, 0, 500, 400};
    FormatedPageData data;
    data.lines.push_back({"Updating", 2, 20, 30, 0, {1, 1, 1}});
    // The offset insets the content on both sides: 500 - 60 = 440 and 400 - 42 = 358. The bounds
    // stay the parent's.
    FormatedPage page(&parent, &parent, {60, 42}, &data);
    EXPECT_EQ(page.getBounds(), parent);
    EXPECT_EQ(page.getContentRect(), Rect(60, 42, 440, 358));
    EXPECT_FALSE(page.needsRedraw());

    // A fresh page starts clean. needsRedraw reports each change once and then clears, so every
    // edit is checked as a true followed by a false.
    data.lines[0].color = {1, 0, 0};
    EXPECT_TRUE(page.needsRedraw());
    EXPECT_FALSE(page.needsRedraw());
    data.lines[0].spacing = 31;
    EXPECT_TRUE(page.needsRedraw());
    EXPECT_FALSE(page.needsRedraw());
    data.images.push_back({1, 2, 0, 0, 51, 51});
    EXPECT_TRUE(page.needsRedraw());
}

TEST(FormatedPageLogicTest, PiecesEndAfterEachNewlineAndImagesAlign) {
    using V = std::vector<std::string>;
    EXPECT_EQ(FormatedPage::splitPieces(""), V{});
    EXPECT_EQ(FormatedPage::splitPieces("a"), V{"a"});
    // Each piece keeps its newline at the end, and a trailing newline does not start an empty
    // piece.
    EXPECT_EQ(FormatedPage::splitPieces("a\nb"), (V{"a\n", "b"}));
    EXPECT_EQ(FormatedPage::splitPieces("a\n"), V{"a\n"});
    const Rect content{60, 42, 460, 358};  // 400 wide
    // Alignment 2 centres the image: (400 - 51) / 2 = 174.5 from the left edge. Alignment 1 puts
    // the right edge at 460, so 460 - 51 = 409. Alignment 0 keeps the left edge.
    EXPECT_FLOAT_EQ(FormatedPage::alignX(content, 2, 51) - content.x1, 174.5f);
    EXPECT_FLOAT_EQ(FormatedPage::alignX(content, 1, 51), 409);
    EXPECT_FLOAT_EQ(FormatedPage::alignX(content, 0, 51), 60);
    // Ids outside the picture table, past its end or negative, give no resource.
    EXPECT_EQ(FormatedPage::imageResource(12), nullptr);
    EXPECT_EQ(FormatedPage::imageResource(-1), nullptr);
}

TEST(FormatedPageLogicTest, PicturesKeepTheirProportionsAndComeAtTwiceThePagesSizes) {
    struct Case {
        Rect frame;
        kit::ivec2 picture;
        Rect fitted;
    };
    // Each picture is scaled by the smaller of the two frame-to-picture ratios and centred on the
    // other axis. 100 x 100 in a 51 x 50 frame scales by 0.5 and spans 0.5 to 50.5. 160 x 160 in
    // 518 x 115 becomes 115 square at (518 - 115) / 2 = 201.5. 200 x 100 in 100 x 300 becomes 100
    // x 50 at (300 - 50) / 2 = 125.
    const std::vector<Case> cases = {
        {{35, -13, 251, 343}, {432, 712}, {35, -13, 251, 343}},  // exactly half: unchanged
        {{0, 140, 51, 190}, {100, 100}, {0.5f, 140, 50.5f, 190}},
        {{0, 0, 518, 115}, {160, 160}, {201.5f, 0, 316.5f, 115}},  // a square in a wide frame
        {{0, 0, 100, 300}, {200, 100}, {0, 125, 100, 175}},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatedPage::fitPicture(c.frame, c.picture), c.fitted);

    // The sizes the pages draw the pictures at, doubled.
    const kit::ivec2 sizes[FormatedPage::IMAGE_COUNT] = {{432, 712}, {100, 100},  {100, 100}, {532, 272},
                                                         {424, 244}, {460, 380},  {908, 308}, {1036, 230},
                                                         {588, 248}, {1036, 230}, {616, 356}, {616, 356}};
    for (int id = 0; id < FormatedPage::IMAGE_COUNT; ++id) {
        // Names the resource in any failure message, so a wrong size points at its file.
        SCOPED_TRACE(FormatedPage::imageResource(id));
        const kit::Surface picture = kit::loadImage(kit::loadResource(FormatedPage::imageResource(id)));
        EXPECT_EQ(kit::ivec2(picture.width(), picture.height()), sizes[id]);
    }
}

using FormatedPageTest = DrawFixture;

// The rows of the page that hold lit pixels, grouped into runs.
std::vector<std::pair<int, int>> litRowRuns(const kit::Surface& s, int x1, int x2) {
    // Returns half-open runs [first, second) of consecutive rows that have any non-black pixel
    // between x1 and x2. For example, lit rows 3, 4, 5 and 8 give {3, 6} and {8, 9}.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < s.height(); ++y) {
        bool any = false;
        for (int x = x1; x < x2 && !any; ++x) {
            const auto p = s.pixel(x, y);
            any = p[0] > 0 || p[1] > 0 || p[2] > 0;
        }
        if (!any) continue;
        // The last run is extended only when this row follows it directly.
        if (!runs.empty() && runs.back().second == y)
            runs.back().second = y + 1;
        else
            runs.push_back({y, y + 1});
    }
    return runs;
}

TEST_F(FormatedPageTest, PiecesFollowTheSpacingAndOnlyTheFirstPieceAddsItsHeight) {
    const Rect parent{0, 0, 256, 256};
    FormatedPageData data;
    data.lines.push_back({"H\nH", 0, 20, 40, 0, {1, 1, 1}});
    data.lines.push_back({"H", 0, 20, 0, 0, {1, 1, 1}});
    FormatedPage page(&parent, &parent, {10, 10}, &data);
    page.draw();
    const auto runs = litRowRuns(render(), 0, 256);
    ASSERT_EQ(runs.size(), 3u);
    // Capital letters sit on their baselines: 10 + h, then 40 and 80 further down.
    const float h = Draw::measureText("H", 20).y;
    EXPECT_NEAR(runs[0].second, 10 + h, 1.5);
    EXPECT_EQ(runs[1].second - runs[0].second, 40);
    EXPECT_EQ(runs[2].second - runs[1].second, 40);
}

TEST_F(FormatedPageTest, DrawsKnownPicturesAtTheirPlaceAndSkipsUnknownIds) {
    const Rect parent{0, 0, 256, 256};
    FormatedPageData data;
    data.images.push_back({1, 2, 0, 20, 40, 40});  // the success picture, centred
    data.images.push_back({12, 0, 0, 100, 40, 40});
    // Content starts at x 28 and is 200 wide, so the centred 40-point picture spans 108 to 148.
    // Its top, 20 below the content's top edge, sits at y 30.
    FormatedPage page(&parent, &parent, {28, 10}, &data);
    page.draw();
    const kit::Area a = litBounds(render());
    // Nothing may be lit below y 70, so the id 12 entry at y 110 drew nothing. The width check
    // shows the known picture was drawn.
    EXPECT_GE(a.x1, 108);
    EXPECT_LE(a.x2, 148);
    EXPECT_GE(a.y1, 30);
    EXPECT_LE(a.y2, 70);
    EXPECT_GT(a.width(), 30);
}

TEST_F(FormatedPageTest, APictureInARectangleOfOtherProportionsIsNotStretched) {
    const Rect parent{0, 0, 256, 256};
    FormatedPageData data;
    data.images.push_back({1, 0, 0, 40, 200, 60});  // the round success mark in a wide rectangle
    // Left alignment places the 200 x 60 rectangle at x 28, y 50. The square picture inside it is
    // limited by the 60 height and centred, so its middle is at 28 + 100 = 128.
    FormatedPage page(&parent, &parent, {28, 10}, &data);
    page.draw();
    const kit::Area a = litBounds(render());
    EXPECT_NEAR(a.width(), a.height(), 2);
    EXPECT_NEAR((a.x1 + a.x2) / 2.0, 28 + 100, 2);
    EXPECT_GE(a.y1, 50);
    EXPECT_LE(a.y2, 110);
}

TEST_F(FormatedPageTest, AStatusPageKeepsItsMarkAtItsOwnPlaceBelowTheText) {
    const Rect parent{0, 0, 256, 256};
    FormatedPageData data;
    data.addStatusFailed("Error", "");
    FormatedPage page(&parent, &parent, {10, 10}, &data);
    page.draw();
    const kit::Surface s = render();
    const auto runs = litRowRuns(s, 0, 256);
    // At least three runs are expected: the two text rows and the mark, which comes last.
    ASSERT_GE(runs.size(), 3u);
    // Two text rows 20 apart at the top; the blank line and the empty detail draw nothing.
    EXPECT_LT(runs[1].second, 60);
    EXPECT_EQ(runs[1].second - runs[0].second, 20);
    // The mark, 51 x 50, centred, 140 below the content's top edge (the picture has a clear rim).
    EXPECT_GE(runs.back().first, 150);
    EXPECT_LE(runs.back().second, 200);
    EXPECT_GT(runs.back().second - runs.back().first, 30);
    // Starts as an inverted empty area so the first lit pixel sets both ends. Only the x range is
    // grown.
    kit::Area mark{256, 256, 0, 0};
    for (int y = 150; y < 200; ++y)
        for (int x = 0; x < 256; ++x)
            if (lit(s, x, y)) mark = {std::min(mark.x1, x), mark.y1, std::max(mark.x2, x + 1), mark.y2};
    // The content runs from 10 to 246, so a centred 51-wide mark spans 10 + 92.5 = 102.5 to 153.5.
    EXPECT_GE(mark.x1, 102);
    EXPECT_LE(mark.x2, 154);
}

}  // namespace
}  // namespace bw::test
