/*
 * Tests TextArray, the editable single-line text field, through its key, mouse, layout, drawing
 * and clipboard paths. Most tests build a RecordingField, which logs each commit with its text,
 * and makeField adds log entries for the edit-end and Enter callbacks. One vector therefore shows
 * the order of commit, editEnd and enter. The fixture clears the global focus and cursor ids and
 * the tooltip sink around each test, since the field writes all three. Drawing and clipboard tests
 * use their own fixtures, which bring up rendering and a window.
 */
#include "ui/TextArray.h"

#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"
#include "core/Globals.h"
#include "kit/Clipboard.h"
#include "support/GlFixture.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"
#include "ui/TooltipRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using test::mouseAt;

// Builds a key event from a key code, the character it types and a modifier mask.
kit::KeyEvent key(int code, char32_t character = 0, unsigned mods = 0) {
    return kit::KeyEvent(code, character, mods);
}

// Records the order of commits and callbacks.
class RecordingField : public TextArray {
public:
    using TextArray::TextArray;
    // Logs before calling the base, so the entry records the text the commit started from.
    void commitValue() override {
        log.push_back("commit:" + getText());
        TextArray::commitValue();
    }
    std::vector<std::string> log;
};

class TextArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        globFocusedId = -1;
        globCursorId = -1;
    }
    void TearDown() override {
        globFocusedId = -1;
        globCursorId = -1;
        TooltipRequest::setSink({});
    }

    // The callbacks capture the raw pointer, which stays valid as long as the returned unique_ptr
    // owns the field.
    std::unique_ptr<RecordingField> makeField(TextArrayOptions options = {}) {
        auto f = std::make_unique<RecordingField>(&parent, &parent, kit::vec2{10, 10}, options);
        f->editEndCallback = [f = f.get()] { f->log.push_back("editEnd"); };
        f->setEnterCallback([f = f.get()] { f->log.push_back("enter"); });
        return f;
    }

    // Starts editing with the text and the caret at its end.
    static void edit(TextArray& f, const std::string& s) {
        // Text is set and laid out before editing starts, so startEditing sees the new text and
        // setCaret can place the caret within it.
        f.text.setText(s);
        f.updateLayout();
        f.startEditing();
        f.setCaret(static_cast<int>(s.size()));
    }

    static void type(TextArray& f, const std::string& s) {
        for (char c : s) {
            // Each char serves as both key code and typed character, as plain typing sends; the
            // cast to unsigned char keeps bytes above 127 from turning negative.
            auto e = key(static_cast<unsigned char>(c), static_cast<unsigned char>(c));
            f.keyDown(e);
        }
    }

    static void press(TextArray& f, int code, unsigned mods = 0, char32_t character = 0) {
        auto e = key(code, character, mods);
        f.keyDown(e);
        // Every key sent through press must be handled by the field.
        EXPECT_TRUE(e.handled());
    }

    kit::Rect parent{0, 0, 400, 100};
};

TEST_F(TextArrayTest, TypingRespectsTheMaximumAfterRemovingTheSelection) {
    auto f = makeField();
    // Twelve letters fill the default maximum length, so the extra x is dropped.
    edit(*f, "abcdefghijkl");
    type(*f, "x");
    EXPECT_EQ(f->getText(), "abcdefghijkl");

    // A selection of three goes first, so the letter fits.
    f->setCaret(3);
    for (int i = 0; i < 3; ++i) press(*f, kit::key::Right, kit::mod::Shift);
    type(*f, "x");
    // From caret 3, three Shift+Right presses select def. Removing it leaves nine letters, so x
    // fits and the caret sits after it at 4.
    EXPECT_EQ(f->getText(), "abcxghijkl");
    EXPECT_EQ(f->getCaret(), 4);
}

TEST_F(TextArrayTest, OnlyTextCharactersAreTyped) {
    // The maximum is raised to 64 so both character runs fit.
    auto f = makeField(TextArrayOptions().setMaxLength(64));
    edit(*f, "");
    // Brackets, braces, angle brackets, tilde, bar and backquote are all refused.
    type(*f, "[]{}<>~|`");
    EXPECT_EQ(f->getText(), "");
    type(*f, "-_#$%^'\"@");
    EXPECT_EQ(f->getText(), "-_#$%^'\"@");

    // A code point beyond ASCII whose low byte is a letter ("Ł" is U+0141) types nothing, and
    // Alt does not stop a character.
    auto wide = key('l', 0x141);
    f->keyDown(wide);
    auto alt = key('a', 'a', kit::mod::Alt);
    f->keyDown(alt);
    EXPECT_EQ(f->getText(), "-_#$%^'\"@a");
}

TEST_F(TextArrayTest, CtrlActsOnlyOnItsOwnKeysAndOverridesShift) {
    auto f = makeField();
    edit(*f, "abc");
    press(*f, 'x', kit::mod::Ctrl, 'x');  // no Ctrl shortcut: nothing typed
    EXPECT_EQ(f->getText(), "abc");
    // Ctrl+Left goes to the start even with Shift held, and no selection is made.
    press(*f, kit::key::Left, kit::mod::Ctrl | kit::mod::Shift);
    EXPECT_EQ(f->getCaret(), 0);
    EXPECT_EQ(f->getSelectionStart(), f->getSelectionEnd());
    press(*f, kit::key::Right, kit::mod::Ctrl);
    EXPECT_EQ(f->getCaret(), 3);
    // Ctrl with Backspace acts as the plain key.
    press(*f, kit::key::Backspace, kit::mod::Ctrl);
    EXPECT_EQ(f->getText(), "ab");
    // Ctrl+A selects all without moving the caret.
    f->setCaret(1);
    // The text is ab here, so the selection spans 0 to 2 while the caret stays at 1.
    press(*f, 'a', kit::mod::Ctrl, 'a');
    EXPECT_EQ(f->getSelectionStart(), 0);
    EXPECT_EQ(f->getSelectionEnd(), 2);
    EXPECT_EQ(f->getCaret(), 1);
}

TEST_F(TextArrayTest, ArrowKeysMoveCaretAndSelection) {
    auto f = makeField();
    edit(*f, "abcd");
    // At the end Shift+Right cannot move the caret, yet the key is still handled and
    // globBlinkCounter reads 1 afterwards.
    press(*f, kit::key::Right, kit::mod::Shift);  // already at the end
    EXPECT_EQ(f->getSelectionEnd(), 4);
    EXPECT_EQ(globBlinkCounter, 1);

    f->setCaret(1);
    press(*f, kit::key::Right, kit::mod::Shift);
    press(*f, kit::key::Right, kit::mod::Shift);
    EXPECT_EQ(f->getSelectionStart(), 1);
    EXPECT_EQ(f->getSelectionEnd(), 3);
    globBlink = false;
    press(*f, kit::key::Left);  // collapses to the left end
    EXPECT_EQ(f->getCaret(), 1);
    EXPECT_EQ(f->getSelectionEnd(), 1);
    // The plain Left also sets globBlink, which the test had cleared before the key.
    EXPECT_TRUE(globBlink);

    press(*f, kit::key::End);
    EXPECT_EQ(f->getCaret(), 4);
    press(*f, kit::key::Home);
    EXPECT_EQ(f->getCaret(), 0);
}

TEST_F(TextArrayTest, ShiftArrowAfterTypingSelectsFromTheCaret) {
    auto f = makeField();
    edit(*f, "");
    type(*f, "abc");
    // After typing, the caret is at 3. The selection start stays at that anchor and the end
    // follows the caret to 2, so Backspace removes only the c.
    press(*f, kit::key::Left, kit::mod::Shift);
    EXPECT_EQ(f->getSelectionStart(), 3);
    EXPECT_EQ(f->getSelectionEnd(), 2);
    press(*f, kit::key::Backspace);
    EXPECT_EQ(f->getText(), "ab");
}

TEST_F(TextArrayTest, ReturnPutsTheDefaultTextBackThenCommitsAndCallsBack) {
    auto f = makeField(TextArrayOptions().setDefaultText("0"));
    edit(*f, "5");
    // Backspace empties the field. Return puts the default text 0 back before committing, so the
    // log shows commit:0, then editEnd, then the Enter callback.
    press(*f, kit::key::Backspace);
    press(*f, kit::key::Return);
    EXPECT_EQ(f->getText(), "0");
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(f->log, (std::vector<std::string>{"commit:0", "editEnd", "enter"}));
}

TEST_F(TextArrayTest, EscapeRestoresTheTextWithoutCallbacks) {
    auto f = makeField();
    edit(*f, "old");
    type(*f, "er");
    press(*f, kit::key::Escape);
    EXPECT_EQ(f->getText(), "old");
    EXPECT_FALSE(f->isEditing());
    EXPECT_TRUE(f->log.empty());
    // The keyboard is given up on the next update.
    EXPECT_EQ(globFocusedId, f->getFocusId());
    f->update();
    EXPECT_EQ(globFocusedId, -1);
}

TEST_F(TextArrayTest, EndWithoutChangeCallsBackWithoutCommit) {
    auto f = makeField();
    edit(*f, "same");
    // The press at 390,90 lies outside the field's box. Since same was not changed, editEnd runs
    // but commitValue does not.
    auto outside = mouseAt(390, 90);
    f->mouseDown(outside);
    EXPECT_EQ(f->log, (std::vector<std::string>{"editEnd"}));
}

TEST_F(TextArrayTest, BoxGrowsWithTheTextButNeverBelowItsWidth) {
    auto f = makeField(TextArrayOptions().setSize(30, 20));
    edit(*f, "ab");
    // Two letters fit inside the set width of 30, so the box keeps that width.
    EXPECT_FLOAT_EQ(f->getBox().width(), 30);
    f->text.setText("abcdefghijkl");
    f->updateLayout();
    const float t = f->text.size.x;
    // Twelve letters need more room, so the box becomes the text width plus 3 on each side, and
    // getWidth agrees with the box.
    ASSERT_GT(t + 3, 30);
    EXPECT_FLOAT_EQ(f->getBox().width(), t + 6);
    EXPECT_FLOAT_EQ(f->getWidth(), t + 6);
}

TEST_F(TextArrayTest, PressPlacesCaretAtTheNearestIndexTiesGoingLeft) {
    auto f = makeField();
    f->text.setText("ab");
    f->updateLayout();
    const float x0 = f->caretX(0);
    const float x1 = f->caretX(1);
    // A point exactly half way between caret 0 and caret 1 goes left and anything past it goes
    // right. Positions beyond either end clamp to 0 or to the length 2.
    EXPECT_EQ(f->indexAtX((x0 + x1) / 2), 0);
    EXPECT_EQ(f->indexAtX((x0 + x1) / 2 + 0.01f), 1);
    EXPECT_EQ(f->indexAtX(1000), 2);
    EXPECT_EQ(f->indexAtX(-1000), 0);
}

TEST_F(TextArrayTest, MouseEditingSelectsAndEndsOutsideEvenWhenHandled) {
    auto f = makeField();
    f->text.setText("hello");
    f->updateLayout();
    const kit::Rect box = f->getBox();
    // A press 0.4 right of caret position 2 is nearest index 2. The press is handled, starts
    // editing, takes the global focus and places the caret there.
    auto down = mouseAt(f->caretX(2) + 0.4f, box.y1 + 5);
    f->mouseDown(down);
    EXPECT_TRUE(down.handled());
    EXPECT_TRUE(f->isEditing());
    EXPECT_EQ(globFocusedId, f->getFocusId());
    EXPECT_EQ(f->getCaret(), 2);

    auto dbl = mouseAt(box.x1 + 2, box.y1 + 5);
    // A double click selects all five letters without moving the caret and leaves the event
    // unhandled.
    f->mouseDoubleClick(dbl);
    EXPECT_EQ(f->getSelectionStart(), 0);
    EXPECT_EQ(f->getSelectionEnd(), 5);
    EXPECT_EQ(f->getCaret(), 2);
    EXPECT_FALSE(dbl.handled());

    auto outside = mouseAt(box.x2 + 50, box.y1 + 5);
    // The press is marked handled beforehand, yet the field still ends its edit because the press
    // falls outside it.
    outside.setHandled();
    f->mouseDown(outside);
    EXPECT_FALSE(f->isEditing());
}

TEST_F(TextArrayTest, PointerOverTheBoxShowsTheTextCursorAndTheTooltip) {
    std::vector<std::string> offers;
    TooltipRequest::setSink([&](const std::string& text, const kit::Rect&) { offers.push_back(text); });
    auto f = makeField(TextArrayOptions().setLabel("Name").setTooltip("tip"));
    const kit::Rect box = f->getBox();
    // Just inside the left bound is the label area, where the cursor id stays -1. Inside the box
    // it becomes 3, and moving away puts -1 back. Over the three moves the tooltip sink receives
    // two offers.
    auto overLabel = mouseAt(f->getBounds().x1 + 1, box.y1 + 2);
    f->mouseMove(overLabel);
    EXPECT_EQ(globCursorId, -1);
    auto overBox = mouseAt(box.x1 + 2, box.y1 + 2);
    f->mouseMove(overBox);
    EXPECT_EQ(globCursorId, 3);
    auto away = mouseAt(box.x2 + 100, box.y1 + 2);
    f->mouseMove(away);
    EXPECT_EQ(globCursorId, -1);
    EXPECT_EQ(offers.size(), 2u);
}

TEST_F(TextArrayTest, DeletingASelectionLaysARightAlignedTextOutAgain) {
    auto f = makeField(TextArrayOptions().setTextAlign(1));
    edit(*f, "abcdef");
    // Right alignment sets the text against the box's right edge. Removing abc moves the start
    // right, to the box's right edge minus the new text width minus 3.
    const float before = f->getTextPosition().x;
    f->setCaret(0);
    for (int i = 0; i < 3; ++i) press(*f, kit::key::Right, kit::mod::Shift);
    press(*f, kit::key::Backspace);
    EXPECT_EQ(f->getText(), "def");
    EXPECT_GT(f->getTextPosition().x, before);
    EXPECT_FLOAT_EQ(f->getTextPosition().x, f->getBox().x2 - f->text.size.x - 3);
    press(*f, kit::key::Delete);  // caret at 0: removes "d"
    EXPECT_EQ(f->getText(), "ef");
}

TEST_F(TextArrayTest, LabelSpaceDependsOnHowTheLabelWasSet) {
    auto built = makeField();
    // With no label the box starts at the left bound; setLabel, even with an empty string,
    // reserves 10 points before the box.
    EXPECT_FLOAT_EQ(built->getBox().x1, built->getBounds().x1);
    built->setLabel("");
    EXPECT_FLOAT_EQ(built->getBox().x1, built->getBounds().x1 + 10);
}

TEST_F(TextArrayTest, AnEmptyFieldPlacesItsCaretAsIfItHeldAZero) {
    auto f = makeField(TextArrayOptions().setTextAlign(2).setSize(100, 20));
    // The field is empty, yet centring uses the width of 0 at font size 13, and caret index 0 sits
    // at that text position.
    EXPECT_FLOAT_EQ(f->getTextPosition().x, f->getBox().x1 + (100 - Draw::measureText("0", 13).x) / 2);
    EXPECT_FLOAT_EQ(f->caretX(0), f->getTextPosition().x);
}

TEST_F(TextArrayTest, TabMovesThroughTheGroupEndingEachEditOnce) {
    auto group = FocusGroup::create();
    // The group holds shared pointers, so each field moves out of its unique_ptr into a
    // shared_ptr.
    auto first =
        std::shared_ptr<RecordingField>(makeField(TextArrayOptions().setFocusGroup(group)).release());
    auto second =
        std::shared_ptr<RecordingField>(makeField(TextArrayOptions().setFocusGroup(group)).release());
    group->add(first);
    group->add(second);
    second->text.setText("xyz");
    edit(*first, "1");
    type(*first, "2");
    // Tab commits 12 and ends the edit once. It then starts editing the next field in the group,
    // which takes the focus with all its text selected and the caret at the end, 3.
    press(*first, kit::key::Tab);
    EXPECT_EQ(first->log, (std::vector<std::string>{"commit:12", "editEnd"}));
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(globFocusedId, second->getFocusId());
    EXPECT_EQ(second->getSelectionEnd(), 3);
    EXPECT_EQ(second->getCaret(), 3);

    // Shift+Tab walks the group backwards to the first field.
    press(*second, kit::key::Tab, kit::mod::Shift);
    EXPECT_TRUE(first->isEditing());
}

TEST_F(TextArrayTest, TabOutsideAnyGroupOnlyEndsTheEdit) {
    auto f = makeField();
    edit(*f, "a");
    // Without a group Tab only ends the edit; a was not changed, so the log holds editEnd alone.
    press(*f, kit::key::Tab);
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(f->log, (std::vector<std::string>{"editEnd"}));
}

TEST_F(TextArrayTest, KeysReachOnlyAnEditingField) {
    auto f = makeField();
    auto e = key('a', 'a');
    // The field never started editing, so the key stays unhandled and nothing is typed.
    f->keyDown(e);
    EXPECT_FALSE(e.handled());
    EXPECT_EQ(f->getText(), "");
}

using TextArrayDrawTest = test::DrawFixture;

TEST_F(TextArrayDrawTest, SelectionIsFilledBehindTheSelectedCharactersOnly) {
    globFocusedId = -1;
    globBlink = false;
    kit::Rect parent{0, 0, 256, 256};
    TextArray f(&parent, &parent, {10, 10}, TextArrayOptions().setSize(150, 30));
    // Wide letters leave room to sample pixels between caret positions; Shift+Right from 2 selects
    // only the third W.
    f.text.setText("WWWW");
    f.updateLayout();
    f.startEditing();
    f.setCaret(2);
    auto shiftRight = kit::KeyEvent(kit::key::Right, 0, kit::mod::Shift);
    f.keyDown(shiftRight);
    f.draw();
    const kit::Surface s = render();
    // y + 2 is one pixel below the integer text position, in the gap under the glyphs where only
    // the selection fill colours a pixel.
    const int y = static_cast<int>(f.getTextPosition().y) - 1;
    const int inside = static_cast<int>((f.caretX(2) + f.caretX(3)) / 2);
    // One pixel left of caret 1 lies under the unselected second W, so its blue channel stays low.
    const int before = static_cast<int>(f.caretX(1) - 1);
    const auto sel = s.pixel(inside, y + 2);
    EXPECT_GT(sel[2], 150);  // selection blue, where no glyph covers the baseline gap
    const auto plain = s.pixel(before, y + 2);
    EXPECT_LT(plain[2], 60);
    // Clears the focus that startEditing took, so later tests start unfocused.
    globFocusedId = -1;
}

// The clipboard needs the video subsystem, which the GL fixture's window brings.
using TextArrayClipboardTest = test::GlFixture;

TEST_F(TextArrayClipboardTest, CopyAndPasteKeepTheLastCharactersThatFit) {
    globFocusedId = -1;
    kit::Rect parent{0, 0, 400, 100};
    TextArray f(&parent, &parent, {0, 0}, TextArrayOptions());
    f.text.setText("hello");
    f.updateLayout();
    f.startEditing();
    // From caret 1, two Shift+Right presses select el, which Ctrl+C puts on the clipboard.
    f.setCaret(1);
    for (int i = 0; i < 2; ++i) {
        auto shiftRight = kit::KeyEvent(kit::key::Right, 0, kit::mod::Shift);
        f.keyDown(shiftRight);
    }
    auto copy = kit::KeyEvent('c', 'c', kit::mod::Ctrl);
    f.keyDown(copy);
    EXPECT_EQ(kit::clipboardText(), "el");

    f.text.setText("");
    f.updateLayout();
    f.setCaret(0);
    // Twenty characters pasted into an empty field with the default maximum of 12 keep only the
    // last twelve, i to t, and the caret ends after them at 12.
    kit::setClipboardText("abcdefghijklmnopqrst");
    auto paste = kit::KeyEvent('v', 'v', kit::mod::Ctrl);
    f.keyDown(paste);
    EXPECT_EQ(f.getText(), "ijklmnopqrst");
    EXPECT_EQ(f.getCaret(), 12);
    globFocusedId = -1;
}

}  // namespace
}  // namespace bw
