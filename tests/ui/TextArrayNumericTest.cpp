/*
 * Tests TextArrayNumeric, a text field bound through a pointer to a number. Keys step the bound
 * value at once. A finished edit parses the text, clamps it to the limits and writes it back.
 * update refreshes the text from the value. Each test keeps the bound variable on its stack and
 * hands its address to the field, so changing the variable stands for a change made elsewhere in
 * the program.
 */
#include "ui/TextArrayNumeric.h"

#include "core/Globals.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace bw {
namespace {

class TextArrayNumericTest : public ::testing::Test {
protected:
    // startEditing takes the global focus, so each test starts and ends with none; otherwise one
    // test's field could still look focused in the next.
    void SetUp() override { globFocusedId = -1; }
    void TearDown() override { globFocusedId = -1; }

    // Types the text over the field's content and ends the edit as a press elsewhere would.
    template <class T>
    static void commit(TextArrayNumeric<T>& f, const std::string& s) {
        // Setting the text directly skips key handling, so the character filter and the length
        // limit of typing do not apply; endEditing then parses, clamps and stores.
        f.startEditing();
        f.text.setText(s);
        f.endEditing();
    }

    template <class T>
    static void key(TextArrayNumeric<T>& f, int code, unsigned mods = 0) {
        // Keys reach only a field that is editing, so editing starts first.
        f.startEditing();
        kit::KeyEvent e(code, 0, mods);
        f.keyDown(e);
    }

    kit::Rect parent{0, 0, 400, 100};
};

TEST_F(TextArrayNumericTest, KeysStepClampAndShowOnTheNextUpdate) {
    int v = 7;
    TextArrayNumeric<int> f(&parent, &parent, {0, 0}, &v, 0, 12, {});
    f.step = 1;
    f.shiftStep = 10;
    // 7 steps to 8, then Shift steps by 10 to 18, which is clamped to the upper limit 12. The
    // value changes at once, while the text keeps showing 7 until update.
    key(f, kit::key::Up);
    EXPECT_EQ(v, 8);
    key(f, kit::key::Up, kit::mod::Shift);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(f.getText(), "7");
    f.update();
    EXPECT_EQ(f.getText(), "12");
    // 12 less 10 gives 2, then 2 less 10 gives -8, which is clamped to the lower limit 0.
    key(f, kit::key::Down, kit::mod::Shift);
    key(f, kit::key::Down, kit::mod::Shift);
    EXPECT_EQ(v, 0);
}

TEST_F(TextArrayNumericTest, IntStepsNearTheLimitsDoNotOverflow) {
    int v = INT_MAX - 1;
    TextArrayNumeric<int> f(&parent, &parent, {0, 0}, &v, INT_MIN, INT_MAX, {});
    f.step = 10;
    // INT_MAX - 1 plus 10 would overflow an int; the field stops at the limit instead, and the
    // same holds going down from INT_MIN + 1.
    key(f, kit::key::Up);
    EXPECT_EQ(v, INT_MAX);
    v = INT_MIN + 1;
    key(f, kit::key::Down);
    EXPECT_EQ(v, INT_MIN);
}

TEST_F(TextArrayNumericTest, IntFieldsTruncateTypedNumbers) {
    int v = 0;
    TextArrayNumeric<int> f(&parent, &parent, {0, 0}, &v, -100, 100, TextArrayOptions().setInputPrecision(2));
    // Fractions are cut toward zero (3.7 to 3, -3.7 to -3) and trailing text is ignored. A letter
    // between digits is dropped, so 1e5 reads as 15. Text with no digits gives 0, and 500 or -500
    // are clamped to the limits. The text then shows the stored int with no fraction.
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"3.7", 3}, {"-3.7", -3}, {"12 ms", 12}, {"1e5", 15},
                 {"abc", 0}, {"500", 100}, {"-500", -100}};
    for (const auto& c : cases) {
        commit(f, c.typed);
        EXPECT_EQ(v, c.stored) << c.typed;
        EXPECT_EQ(f.getText(), std::to_string(c.stored)) << c.typed;
    }
    // A typed number far beyond the int range saturates.
    TextArrayNumeric<int> wide(&parent, &parent, {0, 0}, &v, INT_MIN, INT_MAX,
                               TextArrayOptions().setMaxLength(64));
    commit(wide, "99999999999999999999");
    EXPECT_EQ(v, INT_MAX);
}

TEST_F(TextArrayNumericTest, FloatInputPrecisionRoundsHalfUpInDouble) {
    float v = 0;
    TextArrayNumeric<float> f(&parent, &parent, {0, 0}, &v, 0.0f, 10.0f,
                              TextArrayOptions().setInputPrecision(2));
    // With input precision 2, 1.2345 keeps two decimals as 1.23, while 1.235 rounds up to 1.24.
    commit(f, "1.2345");
    EXPECT_FLOAT_EQ(v, 1.23f);
    commit(f, "1.235");
    EXPECT_FLOAT_EQ(v, 1.24f);
}

TEST_F(TextArrayNumericTest, DoubleCarriesTheSinglePrecisionOfTheParser) {
    double v = 0;
    TextArrayNumeric<double> f(&parent, &parent, {0, 0}, &v, 0.0, 1.0, {});
    // The stored double equals 0.1f widened, not the double 0.1, yet the text still shows 0.1.
    commit(f, "0.1");
    EXPECT_EQ(v, static_cast<double>(0.1f));
    EXPECT_NE(v, 0.1);
    EXPECT_EQ(f.getText(), "0.1");
}

TEST_F(TextArrayNumericTest, DefaultTextMayLieOutsideTheLimits) {
    float v = 50;
    TextArrayNumeric<float> f(&parent, &parent, {0, 0}, &v, 1.0f, 100.0f,
                              TextArrayOptions().setDefaultText("0"));
    // The default text commits its own number even though 0 lies below the lower limit 1; 0.0 is
    // not the default text, so it is clamped to 1.
    commit(f, "0");
    EXPECT_EQ(v, 0);
    commit(f, "0.0");
    EXPECT_EQ(v, 1);
}

TEST_F(TextArrayNumericTest, AnEmptiedFieldWithoutDefaultTextIsClamped) {
    int v = 50;
    TextArrayNumeric<int> f(&parent, &parent, {0, 0}, &v, 24, 100, {});
    // With no default text an emptied field is clamped to the lower limit 24, and the text then
    // shows 24.
    commit(f, "");
    EXPECT_EQ(v, 24);
    EXPECT_EQ(f.getText(), "24");
}

TEST_F(TextArrayNumericTest, DisplayPrecisionRoundsWhatIsShown) {
    double v = 2.25;
    TextArrayNumeric<double> f(&parent, &parent, {0, 0}, &v, 0.0, 1e7,
                               TextArrayOptions().setDisplayPrecision(1));
    // Display precision 1 shows 2.25 as 2.3. A large value appears in exponent form with six
    // significant digits, and 0.1 shows with no trailing zeros.
    EXPECT_EQ(f.getText(), "2.3");
    v = 1234567;
    f.update();
    EXPECT_EQ(f.getText(), "1.23457e+06");
    v = 0.1;
    f.update();
    EXPECT_EQ(f.getText(), "0.1");
}

TEST_F(TextArrayNumericTest, FollowsOutsideChangesAndRebinding) {
    float a = 1.5f;
    float b = 7;
    TextArrayNumeric<float> f(&parent, &parent, {0, 0}, &a, 0.0f, 10.0f, {});
    // bindValue points the field at b with new limits and refreshes the text right away, without
    // waiting for update.
    f.bindValue(&b, 0.0f, 10.0f);
    EXPECT_EQ(f.getText(), "7");

    // An outside change replaces what is being typed on the next frame.
    f.startEditing();
    f.text.setText("3");
    b = 4;
    // b changed to 4 while 3 was being typed. update replaces the typed text and asks for a
    // redraw, and a second update with nothing new asks for none.
    f.update();
    EXPECT_EQ(f.getText(), "4");
    EXPECT_TRUE(f.needsRedraw());
    f.update();
    EXPECT_FALSE(f.needsRedraw());

    // Typing alone never writes the value.
    kit::KeyEvent e('9', '9', 0);
    f.keyDown(e);
    EXPECT_EQ(b, 4);
}

}  // namespace
}  // namespace bw
