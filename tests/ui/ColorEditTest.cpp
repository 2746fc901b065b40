/*
 * Tests a colour editor that combines a hue wheel, a column of history swatches, and red, green
 * and blue number fields bound to one colour. GlFixture supplies the GL context the wheel needs.
 * SetUp clears the global focus id and lays out a 200-wide editor. The typeInto helper shows how a
 * field is edited: a press on its box starts editing, the text is set, and Return commits it. The
 * swatch tests use the process-wide ColorHistory instance, so its contents carry over between
 * tests.
 */
#include "ui/ColorEdit.h"

#include "support/WidgetTestSupport.h"
#include "core/Globals.h"
#include "support/GlFixture.h"
#include "core/ColorHistory.h"
#include "ui/ColorHistoryComponent.h"
#include "ui/ColorWheel.h"
#include "ui/TextArrayColor.h"
#include "utils/ColorUtils.h"

#include <cmath>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bw {
namespace {

using test::mouseAt;

class ColorEditTest : public test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        globFocusedId = -1;
        editor =
            std::make_unique<ColorEdit>(&parent, &parent, kit::vec2{0, 0}, &color, ColorEditOptions{200});
        editor->resize();
    }
    void TearDown() override { globFocusedId = -1; }

    void typeInto(TextArrayColor& field, const std::string& s) {
        // Pressing 2 pixels inside the box selects the field for editing.
        auto press = mouseAt(field.getBox().x1 + 2, field.getBox().y1 + 2);
        editor->mouseDown(press);
        field.text.setText(s);
        kit::KeyEvent enter(kit::key::Return, 0, 0);
        editor->keyDown(enter);
    }

    void key(int code, unsigned mods = 0) {
        kit::KeyEvent e(code, 0, mods);
        editor->keyDown(e);
    }

    kit::Rect parent{0, 0, 300, 300};
    kit::Color color{0.2f, 0.4f, 0.6f};
    std::unique_ptr<ColorEdit> editor;
};

TEST_F(ColorEditTest, LaysOutWheelSwatchesAndFields) {
    EXPECT_EQ(editor->getWheel()->getBounds(), kit::Rect(0, 0, 175, 175));
    EXPECT_EQ(editor->getSwatches()->getBounds(), kit::Rect(185, 0, 200, 175));
    // Fields are 28 wide with 4 between them, packed from the right: blue 172–200, green ends at
    // 168, red at 136.
    EXPECT_EQ(editor->getBlueField()->getBox(), kit::Rect(172, 191, 200, 207));
    EXPECT_FLOAT_EQ(editor->getGreenField()->getBox().x2, 168);
    EXPECT_FLOAT_EQ(editor->getRedField()->getBox().x2, 136);
    EXPECT_LT(editor->getRedField()->getBounds().x1, 136 - 28 - 10);  // "RGB:" in front
    // Channels are shown as rounded 0–255 integers: 0.2 × 255 = 51.
    EXPECT_EQ(editor->getRedField()->getText(), "51");
}

TEST_F(ColorEditTest, FieldsTakeWholeNumbersClampedToTheChannel) {
    auto& red = *editor->getRedField();
    typeInto(red, "300");
    EXPECT_FLOAT_EQ(color.r, 1);
    EXPECT_EQ(red.getText(), "255");
    typeInto(red, "12.5");
    // The stored channel keeps the fraction (12.5 / 255) while the field shows the rounded 13.
    EXPECT_FLOAT_EQ(color.r, 12.5f / 255);
    EXPECT_EQ(red.getText(), "13");
    typeInto(red, "-4");
    EXPECT_FLOAT_EQ(color.r, 0);
}

TEST_F(ColorEditTest, StepsClampAtTheTop) {
    auto& green = *editor->getGreenField();
    color.g = 254.0f / 255;
    // update copies the new colour into the fields before editing starts.
    editor->update();
    auto press = mouseAt(green.getBox().x1 + 2, green.getBox().y1 + 2);
    editor->mouseDown(press);
    key(kit::key::Up);
    EXPECT_FLOAT_EQ(color.g, 1);
    color.g = 250.0f / 255;
    // A shifted step from 250 would pass 255 and is clamped to 1 as well.
    key(kit::key::Up, kit::mod::Shift);
    EXPECT_FLOAT_EQ(color.g, 1);
    editor->update();
    // The field text catches up with the colour only on the next update.
    EXPECT_EQ(green.getText(), "255");
}

TEST_F(ColorEditTest, TabWrapsFromBlueToRed) {
    auto& blue = *editor->getBlueField();
    auto press = mouseAt(blue.getBox().x1 + 2, blue.getBox().y1 + 2);
    editor->mouseDown(press);
    key(kit::key::Tab);
    EXPECT_FALSE(blue.isEditing());
    EXPECT_TRUE(editor->getRedField()->isEditing());
    EXPECT_EQ(globFocusedId, editor->getRedField()->getFocusId());
}

TEST_F(ColorEditTest, SwatchPressReachesFieldsAndWheelOnTheNextUpdate) {
    const auto swatch = ColorHistory::getInstance()->getColors()[3];
    const kit::Rect cell = editor->getSwatches()->cellRect(3);
    auto press = mouseAt(cell.x1 + 5, cell.y1 + 5);
    editor->mouseDown(press);
    // The colour changes on the press itself, before any update.
    EXPECT_EQ(color, swatch);
    editor->update();
    EXPECT_EQ(editor->getRedField()->getText(), std::to_string(static_cast<int>(std::round(swatch.r * 255))));
    // The wheel's hue comes from the HSV conversion of the swatch colour.
    EXPECT_EQ(editor->getWheel()->getHue(), utils::rgbToHsvCorrected(swatch).x);
}

TEST_F(ColorEditTest, AReleaseAfterAWheelDragAddsTheColourOnce) {
    const auto history = ColorHistory::getInstance();
    // A first release takes the starting colour into the history.
    auto first = mouseAt(290, 290);
    editor->mouseUp(first);

    const kit::vec2 c = editor->getWheel()->getCenter();
    auto down = mouseAt(c.x, c.y);
    editor->mouseDown(down);
    auto drag = mouseAt(c.x - 10, c.y + 10);
    editor->mouseDrag(drag);
    // update brings the wheel's pick into the bound colour before the release reads it.
    editor->update();
    const kit::Color picked = color;
    auto up = mouseAt(290, 290);
    editor->mouseUp(up);
    const auto after = history->getColors();
    EXPECT_EQ(after[0], picked);
    auto again = mouseAt(290, 290);
    editor->mouseUp(again);
    // A second release with the colour unchanged leaves the history as it was.
    EXPECT_EQ(history->getColors(), after);
}

}  // namespace
}  // namespace bw
