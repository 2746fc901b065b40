/*
 * Tests confirm dialogs, from layout and message wrapping through every way of closing them. The
 * factory functions return a dialog already on the shared Dialog stack. The tests drive it in two
 * ways: through the static keyDownAll, updateAll and drawAll on that stack, or through the
 * dialog's own mouseDown and keyDown. They then check its rect, its buttons, which callbacks ran,
 * and what is left on the stack. The fixture empties the stack and resets the global focused id
 * both before and after each test, so no dialog or focus carries over. A last test checks the
 * exact-match rule of the key shortcut listener.
 */
#include "support/DrawTestSupport.h"
#include "support/OffscreenRender.h"
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "ui/Button.h"
#include "ui/ConfirmDialog.h"
#include "ui/KeyShortcutListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;

kit::KeyEvent keyPress(int code, char32_t character, unsigned mods = 0) {
    return kit::KeyEvent(code, character, mods);
}

// Return carries '\r' as its character. The modifier argument lets the shortcut test build Shift
// and Ctrl variants that must not match.
kit::KeyEvent returnKey(unsigned mods = 0) {
    return keyPress(kit::key::Return, '\r', mods);
}

// The dialog's buttons, right to left (the order they were added in).
std::vector<std::shared_ptr<Button>> buttonsOf(const ConfirmDialog& dialog) {
    std::vector<std::shared_ptr<Button>> buttons;
    // Components that are not buttons, such as the message, fail the dynamic cast and are skipped.
    for (const auto& c : dialog.getContent()->getComponents())
        if (auto b = std::dynamic_pointer_cast<Button>(c)) buttons.push_back(b);
    return buttons;
}

void press(Dialog& dialog, float x, float y) {
    // The press goes to the dialog directly, not through the stack. In a 1280 x 800 window, (10,
    // 10) lies outside the centred dialogs these tests open.
    kit::MouseEvent down = mouseAt(x, y, kit::mod::Left);
    dialog.mouseDown(down);
}

void pressButton(ConfirmDialog& dialog, const Button& button) {
    // Pressing the centre of the bounds lands inside the button whatever its width.
    const Rect& b = button.getBounds();
    press(dialog, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
}

struct ConfirmDialogTest : DrawFixture {
    void SetUp() override {
        // The dialog stack and the focused id are globals shared by every test, so both are reset
        // on entry and again on exit.
        DrawFixture::SetUp();
        Dialog::clearStack();
        globFocusedId = -1;
    }
    void TearDown() override {
        Dialog::clearStack();
        globFocusedId = -1;
        DrawFixture::TearDown();
    }
    // Every test starts with a 1280 x 800 window, and the expected centred rects below assume it.
    ScopedWindowSize windowSize{{1280, 800}};
};

TEST_F(ConfirmDialogTest, ConfirmIsAFixedSizeDialogWithButtonsFromTheBottomRight) {
    auto d =
        ConfirmDialog::confirm("Any unsaved changes will be lost.\n\nCreate new project?", "Create", [] {});
    ASSERT_EQ(Dialog::getStack().front(), d);
    EXPECT_TRUE(d->isOpen());
    // A 300 x 150 box centred in 1280 x 800 gives x = (1280 - 300) / 2 = 490 and y = (800 - 150) /
    // 2 = 325.
    EXPECT_EQ(d->getRect(), Rect(490, 325, 790, 475));
    EXPECT_FALSE(d->isCloseButtonShown());
    EXPECT_TRUE(d->isCloseOnOutsideClick());

    const auto buttons = buttonsOf(*d);
    ASSERT_EQ(buttons.size(), 2u);
    const Button& cancel = *buttons[0];
    const Button& create = *buttons[1];
    EXPECT_EQ(cancel.getLabel().text, "Cancel");
    EXPECT_EQ(create.getLabel().text, "Create");
    // Buttons are laid from the bottom-right corner with a 20-point margin and 5 points between
    // neighbours. Cancel was added first, so it is rightmost.
    EXPECT_FLOAT_EQ(cancel.getBounds().x2, 790 - 20);
    EXPECT_FLOAT_EQ(cancel.getBounds().y2, 475 - 20);
    EXPECT_FLOAT_EQ(create.getBounds().x2, cancel.getBounds().x1 - 5);
    EXPECT_FLOAT_EQ(create.getBounds().y2, 475 - 20);
    // The cancel button shows only under the pointer; the other one always.
    EXPECT_EQ(cancel.getCurrentBackground(), kit::ColorA(0.159f, 0.159f, 0.159f, 1));
    EXPECT_EQ(create.getCurrentBackground(), kit::ColorA(0.22f, 0.22f, 0.22f, 1));
    // The buttons width counts a 5-point gap after every button, the last one included.
    EXPECT_FLOAT_EQ(d->getButtonsWidth(), cancel.getWidth() + 5 + create.getWidth() + 5);

    // The size holds whatever the window: larger windows do not stretch it.
    ScopedWindowSize large({2560, 1600});
    d->resize();
    // Re-centred at the same size: (2560 - 300) / 2 = 1130 and (1600 - 150) / 2 = 725.
    EXPECT_EQ(d->getRect(), Rect(1130, 725, 1430, 875));
    EXPECT_FLOAT_EQ(buttonsOf(*d)[0]->getBounds().x2, 1430 - 20);
}

TEST_F(ConfirmDialogTest, ButtonsAreTwentyPointsWiderThanTheirTextButAtLeastSixty) {
    // The empty label tests the 60-point floor. The long label tests that measured width plus 20
    // wins over that floor.
    for (const std::string text : {"", "Ok", "Cancel", "Restore the autosaved project now"}) {
        // Measured at text size 13, the size the expected formula is checked against.
        const float measured = Draw::measureText(text, 13).x;
        EXPECT_FLOAT_EQ(ConfirmDialog::buttonWidth(text), std::max(measured + 20, 60.0f)) << text;
    }
    EXPECT_GT(ConfirmDialog::buttonWidth("Restore the autosaved project now"), 60);
}

// A message longer than the 300 x 150 box is shown whole where the dialog is drawn: the dialog grows
// to hold it, a line too wide for the window is wrapped at blanks, and no pixel of the message lies
// outside the dialog or under its buttons, whose labels stay on one line each.
TEST_F(ConfirmDialogTest, ALongMessageIsShownWholeInsideTheDialogAboveItsButtons) {
    std::string changes =
        "Parts of Summer show.bwp could not be read as they were\nand were changed or left out:\n";
    for (int i = 1; i <= 6; ++i)
        changes += "\n- track " + std::to_string(i) +
                   " \"Left staff\": 2 elements overlapped by a later element, shortened (3 times)";
    changes += "\n...and 4 more (see the log)\n\nSaving keeps the project as it is shown now.";
    std::string runOn;
    // Forty words with no newline, so only wrapping at blanks can make them fit.
    for (int i = 0; i < 40; ++i) runOn += "word" + std::to_string(i) + " ";
    struct Case {
        std::string message;
        std::vector<std::string> buttons;  // right to left
        kit::ivec2 window;
    };
    // The last case has a short message, but its three buttons together are wider than the
    // smallest box, so the width check below still expects growth.
    const Case cases[] = {
        {"The project was changed while the file was being read.\n\nOpen it anyway and lose those changes?",
         {"Cancel", "Open"},
         {1280, 800}},
        {changes, {"Ok"}, {1280, 800}},
        {changes, {"Ok"}, {640, 800}},
        {runOn + "\n\nThe end.", {"Cancel", "Save anyway", "Save under another name..."}, {1280, 800}},
        {"Replace it?", {"Cancel", "Keep both", "Replace the file on disk"}, {1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 30) + " in " + std::to_string(c.window.x));
        // Each case starts from an empty stack, so updateAll and drawAll see only this case's
        // dialog.
        Dialog::clearStack();
        ScopedWindowSize window(c.window);
        auto d = std::make_shared<ConfirmDialog>(c.message);
        // The buttons are added before show and the first updateAll, so the layout read below
        // already accounts for them.
        for (const std::string& text : c.buttons) d->addButton(text, DIALOG_BUTTON_NORMAL, [] {});
        d->show();
        Dialog::updateAll(Dialog::getStack());
        const Rect r = d->getRect();
        EXPECT_GT(r.width(), 300) << "this message needs more than the smallest box";
        EXPECT_GE(r.x1, 0);
        EXPECT_LE(r.x2, c.window.x);

        // Every word, in order; only blanks became line breaks.
        const std::string shown = d->getShownMessage();
        std::string flat = shown, original = c.message;
        // Both strings are normalised the same way: newlines become spaces, runs of spaces
        // collapse to one, and trailing spaces are dropped. For example, "a\n\nb " becomes "a b".
        // If the results are equal, no word was lost or moved.
        for (std::string* t : {&flat, &original}) {
            std::replace(t->begin(), t->end(), '\n', ' ');
            t->erase(std::unique(t->begin(), t->end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                     t->end());
            while (!t->empty() && t->back() == ' ') t->pop_back();
        }
        EXPECT_EQ(flat, original);

        const auto buttons = buttonsOf(*d);
        ASSERT_EQ(buttons.size(), c.buttons.size());
        const float buttonsTop = buttons[0]->getBounds().y1;
        // The frame is drawn over black, and the dark dialog, buttons and shade all stay below 200
        // in red. Any pixel at 200 or more is therefore taken as white text.
        const kit::Surface shot =
            renderOffscreen(c.window, {0, 0, 0}, [] { Dialog::drawAll(Dialog::getStack()); });
        // Text is white; the dialog, its buttons and the shade are dark.
        int textBottom = 0, outside = 0, underButtons = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y)[0] < 200) continue;
                // Rects are tested at the pixel's centre, so a pixel counts as inside when its
                // middle is inside.
                const kit::vec2 at{x + 0.5f, y + 0.5f};
                if (!r.contains(at)) {
                    ++outside;
                } else if (std::none_of(buttons.begin(), buttons.end(),
                                        [&](const auto& b) { return b->getBounds().contains(at); })) {
                    // One past the lowest message row, so it can be compared directly with the
                    // buttons' top edge.
                    textBottom = std::max(textBottom, y + 1);
                    if (at.y >= buttonsTop) ++underButtons;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(underButtons, 0);
        EXPECT_LT(textBottom, buttonsTop);
        // The last line is drawn: the text reaches down to where the measured message ends.
        EXPECT_NEAR(textBottom, r.y1 + 30 + Draw::measureMultilineText(shown, 13).y, 6);
        for (const auto& b : buttons) {
            EXPECT_FLOAT_EQ(b->getHeight(), 20);
            EXPECT_FLOAT_EQ(b->getWidth(), ConfirmDialog::buttonWidth(b->getLabel().text));
            // Every button stays at least 30 in from the dialog's left edge, so a wide button row
            // widens the dialog instead of spilling past it.
            EXPECT_GE(b->getBounds().x1, r.x1 + 30) << b->getLabel().text;
        }
    }
}

// Every way out of a four-argument confirm: which callback runs, and that the dialog closes and
// leaves the stack at the next frame.
TEST_F(ConfirmDialogTest, EveryPathClosesAndRunsAtMostTheMatchingCallbackOnce) {
    // EscapeAction reaches the dialog through the action queue and an update, not through a key
    // event.
    enum Path { Return, Escape, EscapeAction, Outside, ConfirmButton, CancelButton };
    struct Case {
        Path path;
        int confirmed;
        int cancelled;
    } cases[] = {
        {Return, 1, 0},  {Escape, 0, 0},        {EscapeAction, 0, 0},
        {Outside, 0, 0}, {ConfirmButton, 1, 0}, {CancelButton, 0, 1},
    };
    for (const Case& c : cases) {
        Dialog::clearStack();
        int confirmed = 0;
        int cancelled = 0;
        // Each callback clears this flag if the dialog was still open when it ran.
        bool closedBeforeCallback = true;
        // d is declared before the call so the callbacks can capture it by reference and read it
        // once confirm has returned.
        std::shared_ptr<ConfirmDialog> d;
        d = ConfirmDialog::confirm(
            "Restore?", "Restore",
            [&] {
                ++confirmed;
                closedBeforeCallback = closedBeforeCallback && !d->isOpen();
            },
            [&] {
                ++cancelled;
                closedBeforeCallback = closedBeforeCallback && !d->isOpen();
            });
        const auto buttons = buttonsOf(*d);
        // Each path is taken twice. Expecting counts of exactly 0 or 1 proves the second round
        // neither reruns a callback nor reopens the dialog.
        for (int round = 0; round < 2; ++round) {  // the second round must change nothing
            switch (c.path) {
                case Return: {
                    kit::KeyEvent e = returnKey();
                    Dialog::keyDownAll(Dialog::getStack(), e);
                    break;
                }
                case Escape: {
                    kit::KeyEvent e = keyPress(kit::key::Escape, 27);
                    Dialog::keyDownAll(Dialog::getStack(), e);
                    break;
                }
                case EscapeAction:
                    // The action is queued before updateAll, and takeAction follows that update.
                    pushAction(ACTION_ESCAPE);
                    Dialog::updateAll(Dialog::getStack());
                    takeAction(ACTION_ESCAPE);
                    break;
                case Outside:
                    // (10, 10) lies outside the dialog's 490..790 x 325..475 rect.
                    press(*d, 10, 10);
                    break;
                case ConfirmButton:
                    // buttonsOf lists right to left, so index 1 is "Restore" and index 0 is
                    // "Cancel".
                    pressButton(*d, *buttons[1]);
                    break;
                case CancelButton:
                    pressButton(*d, *buttons[0]);
                    break;
            }
        }
        EXPECT_FALSE(d->isOpen()) << c.path;
        EXPECT_EQ(confirmed, c.confirmed) << c.path;
        EXPECT_EQ(cancelled, c.cancelled) << c.path;
        EXPECT_TRUE(closedBeforeCallback) << c.path;
        EXPECT_TRUE(Dialog::getStack().empty()) << c.path;
    }
}

TEST_F(ConfirmDialogTest, BlockingMessageIgnoresPressesOutsideAndHasNoCloseButton) {
    // A blocking message closes on Return but ignores a press outside it. A plain message closes
    // on both.
    auto blocking = ConfirmDialog::showBlockingMessage("Updating firmware");
    EXPECT_FALSE(blocking->isCloseButtonShown());
    press(*blocking, 10, 10);
    EXPECT_TRUE(blocking->isOpen());
    kit::KeyEvent enter = returnKey();
    blocking->keyDown(enter);
    EXPECT_FALSE(blocking->isOpen());

    auto message = ConfirmDialog::showMessage("Project saved");
    EXPECT_TRUE(message->isCloseButtonShown());
    const auto buttons = buttonsOf(*message);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getLabel().text, "Ok");
    press(*message, 10, 10);
    EXPECT_FALSE(message->isOpen());
}

TEST_F(ConfirmDialogTest, AskNumberPassesTheTypedValueAndGivesUpTheKeyboard) {
    std::vector<int> answers;
    auto d = ConfirmDialog::askNumber(
        "Brightness", "Set", [&](int v) { answers.push_back(v); }, 120);
    // askNumber adds a number field prefilled with the initial value, here 120.
    const auto field = d->getNumberField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getText(), "120");
    const auto buttons = buttonsOf(*d);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getLabel().text, "Cancel");
    EXPECT_EQ(buttons[1]->getLabel().text, "Set");

    // A focused field takes the first Return (ending the edit); the second one confirms.
    field->focus();
    // Digits are sent through the dialog's keyDown. The answer turns out to be 75, not 12075, so
    // the typed digits take the place of the prefilled 120.
    for (char ch : std::string("75")) {
        kit::KeyEvent key = keyPress(ch, static_cast<char32_t>(ch));
        d->keyDown(key);
    }
    kit::KeyEvent enter = returnKey();
    d->keyDown(enter);
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(answers.empty());
    enter = returnKey();
    d->keyDown(enter);
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(answers, std::vector<int>{75});
    // Closing gives up the keyboard: the global focused id is back to -1.
    EXPECT_EQ(globFocusedId, -1);

    // Typed and confirmed with the button in the middle of the edit: the typed value counts.
    answers.clear();
    d = ConfirmDialog::askNumber(
        "Brightness", "Set", [&](int v) { answers.push_back(v); }, 120);
    d->getNumberField()->focus();
    for (char ch : std::string("200")) {
        kit::KeyEvent key = keyPress(ch, static_cast<char32_t>(ch));
        d->keyDown(key);
    }
    // The confirm button is pressed while the field is still focused mid-edit. The answer is the
    // typed 200, not the initial 120.
    pressButton(*d, *buttonsOf(*d)[1]);
    EXPECT_EQ(answers, std::vector<int>{200});
    EXPECT_EQ(globFocusedId, -1);

    // Cancel and Escape answer nothing.
    answers.clear();
    d = ConfirmDialog::askNumber(
        "Brightness", "Set", [&](int v) { answers.push_back(v); }, 120);
    // Cancel is pressed on this first dialog, and Escape is sent to a second one. Neither adds an
    // answer.
    pressButton(*d, *buttonsOf(*d)[0]);
    d = ConfirmDialog::askNumber(
        "Brightness", "Set", [&](int v) { answers.push_back(v); }, 120);
    kit::KeyEvent escape = keyPress(kit::key::Escape, 27);
    d->keyDown(escape);
    EXPECT_TRUE(answers.empty());
}

TEST_F(ConfirmDialogTest, ACallbackMayDropTheDialogFromTheStack) {
    int runs = 0;
    // Only a raw pointer is kept, because the returned shared_ptr is a temporary. After this line
    // the stack holds the dialog, and the callback empties that stack while the dialog is handling
    // Return.
    Dialog* d = ConfirmDialog::confirm("Open project?", "Open", [&] {
                    ++runs;
                    Dialog::clearStack();  // the stack held the last reference
                }).get();
    kit::KeyEvent enter = returnKey();
    d->keyDown(enter);  // the dialog must outlive its own event handling
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Dialog::getStack().empty());
}

// A shortcut listener fires only for its exact key with no extra modifiers, and only when the
// event is not yet handled. Firing marks the event handled. Otherwise the handled flag stays as it
// arrived.
TEST(KeyShortcutListenerTest, FiresOnlyForAnUnhandledExactMatch) {
    struct Case {
        const char* name;
        kit::KeyEvent event;
        bool alreadyHandled;
        bool fires;
    } cases[] = {
        {"Return", returnKey(), false, true},
        {"Shift+Return", returnKey(kit::mod::Shift), false, false},
        {"Ctrl+Return", returnKey(kit::mod::Ctrl), false, false},
        {"handled Return", returnKey(), true, false},
        {"Escape", keyPress(kit::key::Escape, 27), false, false},
    };
    KeyShortcut enter;
    // Only the key is set, so any modifier on the event makes the shortcut miss.
    enter.key = kit::key::Return;
    for (Case& c : cases) {
        int calls = 0;
        KeyShortcutListener listener(enter, [&] { ++calls; });
        // An event already marked handled stands for an earlier handler having taken the key,
        // which must keep the listener from firing.
        c.event.setHandled(c.alreadyHandled);
        listener.keyDown(c.event);
        EXPECT_EQ(calls, c.fires ? 1 : 0) << c.name;
        EXPECT_EQ(c.event.handled(), c.fires || c.alreadyHandled) << c.name;
    }

    // Without a function the key is left to others.
    KeyShortcutListener empty(enter, {});
    kit::KeyEvent e = returnKey();
    empty.keyDown(e);
    EXPECT_FALSE(e.handled());
}

}  // namespace
}  // namespace bw::test
