/*
 * Tests TextLabel, a text with font size, colour and position that measures itself and builds a
 * glyph layout for drawing. The measured size follows every setter and explicit remeasure, the
 * anchor decides where the baseline starts, and the layout is kept until the content scale
 * changes.
 */
#include "support/DrawTestSupport.h"

#include "ui/TextLabel.h"

namespace bw::test {
namespace {

using kit::vec2;

using TextLabelTest = DrawFixture;

TEST_F(TextLabelTest, MeasuresOnEveryChangeOfTextOrSize) {
    TextLabel label;
    EXPECT_EQ(label.size, vec2(0, 0));
    EXPECT_EQ(label.fontSize, 13);
    EXPECT_EQ(label.color, kit::ColorA(1, 1, 1, 1));

    // setText and setFontSize measure at once. Editing text directly needs remeasure, after which
    // the size matches a label built with the same text and size.
    label.setText("Cue");
    EXPECT_EQ(label.size, Draw::measureText("Cue", 13));
    label.setText(label.text);  // its own string
    EXPECT_EQ(label.text, "Cue");
    label.setFontSize(20);
    EXPECT_EQ(label.size, Draw::measureText("Cue", 20));
    label.text += "s";
    label.remeasure();
    EXPECT_EQ(label.size, Draw::measureText("Cues", 20));
    EXPECT_EQ(TextLabel("Cues", 20).size, label.size);
}

TEST_F(TextLabelTest, AnchorsPlaceTheBaselineStart) {
    TextLabel label;
    label.size = {40, 10};
    // With width 40 at x 100, anchor 1 moves the start back by half the width to 80 and anchor 2
    // by the full width to 60. Anchors 0 and 7 keep 100, and y stays at 30.
    struct Case {
        int anchor;
        float x;
    } cases[] = {{0, 100}, {1, 80}, {2, 60}, {7, 100}};
    for (const Case& c : cases) {
        label.setPosition({100, 30}, c.anchor);
        EXPECT_EQ(label.position, vec2(c.x, 30)) << "anchor " << c.anchor;
    }
}

TEST_F(TextLabelTest, LayoutIsKeptUntilTheContentScaleChanges) {
    TextLabel label("Fade", 13);
    // Drawing builds the layout and marks it valid.
    label.draw();
    ASSERT_TRUE(label.layoutValid);
    ASSERT_FALSE(label.glyphs.empty());
    const auto oldPage = label.glyphs.front().texture;
    const vec2 oldSize = label.size;

    label.setColor({1, 0, 0, 1});
    EXPECT_TRUE(label.layoutValid) << "a colour change keeps the layout";

    // After the scale change, getLayout rebuilds at scale 2 with glyphs from another texture page,
    // while size keeps the value measured before.
    Draw::setContentScale(2);
    Draw::updateContentScale();
    label.getLayout();
    EXPECT_EQ(label.layoutScale, 2);
    EXPECT_NE(label.glyphs.front().texture, oldPage) << "glyphs come from the new atlas font";
    EXPECT_EQ(label.size, oldSize) << "the measured size changes only through the setters";

    // An empty label draws nothing.
    const uint32_t pending = Draw::getPendingQuads();
    // A default label has no text and adds no quads.
    TextLabel().draw();
    EXPECT_EQ(Draw::getPendingQuads(), pending);
}

}  // namespace
}  // namespace bw::test
