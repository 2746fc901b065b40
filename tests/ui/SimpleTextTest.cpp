/*
 * Tests SimpleText: the height of an empty text, ellipsis shortening to a maximum width, the
 * static shorten helper on multi-byte text, following a bound string while keeping a right-aligned
 * edge, and tooltip offers on mouse moves. Widths are compared with Draw::measureText at size 13
 * through the local width helper. Texts are built either over a pointer to a string, which is
 * re-read on update, or over a string value. The tooltip sink is a global hook set through
 * TooltipRequest::setSink, so TearDown clears it after every test.
 */
#include "support/WidgetTestSupport.h"

#include "ui/SimpleText.h"
#include "ui/TooltipRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;

float width(const std::string& s) {
    // Measures at size 13, the size the SimpleText widths are compared against here.
    return Draw::measureText(s, 13).x;
}

struct SimpleTextTest : ::testing::Test {
    // Clearing the sink keeps a lambda from a finished test, which captures a dead local, from
    // being called later.
    void TearDown() override { TooltipRequest::setSink({}); }
    Rect parent{100, 50, 500, 150};
};

TEST_F(SimpleTextTest, AnEmptyTextIsZeroWideButKeepsTheHeightOfADigit) {
    std::string text;
    SimpleText t(&parent, &parent, {0, 0}, &text, SimpleTextOptions{});
    EXPECT_EQ(t.getWidth(), 0);
    // An empty text still gets the height of "0", so a line keeps its height while empty.
    EXPECT_FLOAT_EQ(t.getHeight(), Draw::measureText("0", 13).y);
    EXPECT_GT(t.getHeight(), 0);
}

TEST_F(SimpleTextTest, EllipsisShortensOnlyWhenAskedAndWhatIsShownFits) {
    const std::string longText = "The quick brown fox jumps over the lazy dog";
    const std::string shortText = "Fox";
    ASSERT_GT(width(longText), 100);
    struct Case {
        std::string text;
        bool ellipsis;
        int maxWidth;
        bool whole;
    } cases[] = {
        {longText, true, 100, false},
        {shortText, true, 100, true},
        {longText, false, 100, true},  // a maximum width alone changes nothing
        {longText, true, -1, true},
    };
    for (const Case& c : cases) {
        SimpleTextOptions o;
        o.ellipsis = c.ellipsis;
        o.maxWidth = c.maxWidth;
        SimpleText t(&parent, &parent, {0, 0}, c.text, o);
        const std::string& shown = t.getDisplayedText();
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
        EXPECT_LE(width(shown), 100);
        // rfind from position 0 finding 0 means the shown text without "..." is a prefix of the
        // original.
        EXPECT_EQ(c.text.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "a prefix of the text";
        // One more character would not have fitted.
        const std::string longer = c.text.substr(0, shown.size() - 3 + 1) + "...";
        EXPECT_GT(width(longer), 100);
        EXPECT_FLOAT_EQ(t.getWidth(), width(shown));
    }
}

TEST_F(SimpleTextTest, ShorteningRunsOutSafelyAndCutsWholeCharacters) {
    // Not even "..." fits in 1 pixel, so shorten returns an empty string.
    EXPECT_EQ(SimpleText::shorten("Hello", 1), "");
    const std::string umlauts =
        "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";  // eight "ä"
    const std::string shown = SimpleText::shorten(umlauts, width(umlauts) * 0.6f);
    ASSERT_GE(shown.size(), 3u);
    // Each "ä" is two bytes in UTF-8, so an even byte count before "..." means no character was
    // split.
    EXPECT_EQ((shown.size() - 3) % 2, 0u) << "no character is cut in half";
}

TEST_F(SimpleTextTest, FollowsTheBoundStringAndKeepsARightAlignedEdge) {
    std::string text = "Short";
    SimpleTextOptions o;
    o.horizontalAlign = ALIGN_RIGHT;
    SimpleText t(&parent, &parent, {20, 0}, &text, o);
    // This first call clears the redraw flag left by construction, so the later checks see only
    // the change.
    t.needsRedraw();
    // The parent's right edge is 500 and the offset is 20, so the right-aligned text ends at 480.
    EXPECT_FLOAT_EQ(t.getBounds().x2, 480);
    text = "A much longer text";
    t.update();
    EXPECT_TRUE(t.needsRedraw());
    EXPECT_FLOAT_EQ(t.getBounds().x2, 480);
    EXPECT_FLOAT_EQ(t.getWidth(), width(text));
    EXPECT_FLOAT_EQ(t.getTextPosition().x, 480 - width(text));
    // The text is drawn from 3 pixels above the bottom of its bounds.
    EXPECT_FLOAT_EQ(t.getTextPosition().y, t.getBounds().y2 - 3);
    // A second update with the same string finds nothing new, so no redraw is needed.
    t.update();
    EXPECT_FALSE(t.needsRedraw());
}

TEST_F(SimpleTextTest, OffersTheTooltipOnEveryMoveOverItEdgesIncluded) {
    int offers = 0;
    TooltipRequest::setSink([&](const std::string& tip, const Rect&) {
        EXPECT_EQ(tip, "");
        ++offers;
    });
    SimpleText t(&parent, &parent, {0, 0}, std::string("Name"), SimpleTextOptions{});
    const Rect b = t.getBounds();
    // Both the top-left corner and a point inside count as over the text; the tooltip is offered
    // even though the event is marked handled.
    for (kit::vec2 p : {kit::vec2{b.x1, b.y1}, kit::vec2{b.x1 + 1, b.y1 + 1}}) {
        kit::MouseEvent e = mouseAt(p.x, p.y);
        e.setHandled();  // not looked at
        t.mouseMove(e);
        EXPECT_TRUE(e.handled());
    }
    kit::MouseEvent outside = mouseAt(b.x2 + 2, b.y1);
    t.mouseMove(outside);
    // Outside the bounds nothing is offered and the event stays unhandled, so the total is two
    // offers.
    EXPECT_FALSE(outside.handled());
    EXPECT_EQ(offers, 2);
}

}  // namespace
}  // namespace bw::test
