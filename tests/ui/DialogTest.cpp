/*
 * Tests Dialog's size and centring, the shared stack of dialogs, open and close hooks, event
 * handling, the close button, Escape, hover and drawing. The dialog stack, the global action queue
 * and globCursorId are shared by every dialog, so both fixtures clear them before and after each
 * test. Dialogs are mostly created with make_shared, because show() and the stack need shared
 * ownership. Draw tests render into the DrawFixture buffer and read pixels back, including the
 * darkened backdrop.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "support/Actions.h"
#include "ui/Dialog.h"
#include "ui/SimpleWindow.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

// Counts the onOpen and onClose calls. With oneUse set, onClose sets removeFromStack, and the
// stack test shows that closing then drops the dialog from the stack.
class TestDialog : public Dialog {
public:
    using Dialog::Dialog;
    void onOpen() override { ++opened; }
    void onClose() override {
        ++closed;
        if (oneUse) removeFromStack = true;
    }
    int opened = 0;
    int closed = 0;
    bool oneUse = false;
};

// The static stack and the global action queue outlive a test, so a dialog or an action left over
// would leak into the next test.
struct DialogTest : ::testing::Test {
    void SetUp() override {
        Dialog::clearStack();
        clearActions();
        globCursorId = -1;
    }
    void TearDown() override {
        Dialog::clearStack();
        clearActions();
        globCursorId = -1;
    }

    // Must go through make_shared, because show() on a dialog not owned by a shared_ptr throws
    // std::bad_weak_ptr (see the unowned case below).
    std::shared_ptr<TestDialog> openDialog(const DialogOptions& options = {}) {
        auto d = std::make_shared<TestDialog>(options);
        d->show();
        return d;
    }

    ScopedWindowSize windowSize{{1280, 800}};
};

// The minimum size wins even over the window. In the 700 x 800 case, a fixed width of 871 gives x1
// = (700 - 871) / 2 = -85.5, rounded to -86, and x2 = 785, so the dialog runs past both sides.
TEST_F(DialogTest, RectIsCentredWithTheMinimumWinning) {
    struct Case {
        kit::ivec2 window;
        DialogOptions options;
        Rect expected;
    } cases[] = {
        {{1280, 800}, {}, {320, 200, 960, 600}},
        {{600, 400}, {}, {100, 50, 500, 350}},
        {{700, 800}, DialogOptions().setMinSize({871, 500}).setFixedWidth(true), {-86, 150, 785, 650}},
        {{1280, 800}, DialogOptions().setMinSize({800, 500}).setSize({0, 0}), {240, 150, 1040, 650}},
        {{1280, 800}, DialogOptions().setMinSize({300, 200}).setFixedHeight(true), {320, 300, 960, 500}},
        {{1281, 801},
         DialogOptions().setSize({33, 33}),
         {429, 251, 852, 551}},  // 422.73 -> 423, 250.5 -> 251
    };
    for (const Case& c : cases) {
        // The scoped size replaces the fixture's 1280 x 800 only for this case, while the dialog
        // is built and measured.
        ScopedWindowSize size(c.window);
        TestDialog d(c.options);
        EXPECT_EQ(d.getRect(), c.expected) << c.window.x << " x " << c.window.y;
    }
}

TEST_F(DialogTest, StackIsNewestFirstAndDropsOneUseDialogs) {
    auto a = std::make_shared<TestDialog>();
    auto b = std::make_shared<TestDialog>();
    auto c = std::make_shared<TestDialog>();
    // Each push goes to the front, so after pushing a, b, c the stack reads c, b, a.
    for (const auto& d : {a, b, c}) Dialog::pushToStack(d);
    EXPECT_EQ(Dialog::getStack(), (DialogList{c, b, a}));

    b->oneUse = true;
    b->open();
    b->close();
    EXPECT_EQ(Dialog::getStack(), (DialogList{c, a}));

    auto d = openDialog();
    EXPECT_EQ(Dialog::getStack().front(), d);
    EXPECT_TRUE(d->isOpen());

    // show() takes shared ownership of itself, which fails on a stack object.
    TestDialog unowned;
    EXPECT_THROW(unowned.show(), std::bad_weak_ptr);
}

// The rect is computed at open from the window size of that moment and stays after the scoped size
// ends. The close button is 20 wide, 12 from the right (500 - 12 = 488) and 10 from the top (50 +
// 10 = 60).
TEST_F(DialogTest, OpeningResetsThePointerAndLaysOut) {
    auto d = std::make_shared<TestDialog>();
    Dialog::pushToStack(d);
    globCursorId = 3;
    {
        ScopedWindowSize smaller({600, 400});
        d->open();
        EXPECT_EQ(d->getRect(), Rect(100, 50, 500, 350));
    }
    EXPECT_EQ(globCursorId, -1);
    EXPECT_EQ(d->opened, 1);
    EXPECT_EQ(d->getCloseButton().getBounds(), Rect(468, 60, 488, 80));

    d->close();
    EXPECT_EQ(d->closed, 1);
    d->open();
    EXPECT_EQ(d->opened, 2);
}

// While open, all six mouse handlers and keyDown mark the event handled, even far from the dialog.
// keyUp is left unhandled.
TEST_F(DialogTest, AnOpenDialogSwallowsEveryMouseEventAndKeyPress) {
    auto d = openDialog();
    using Handler = void (Dialog::*)(kit::MouseEvent&);
    for (Handler h : {&Dialog::mouseMove, &Dialog::mouseDrag, &Dialog::mouseDown, &Dialog::mouseUp,
                      &Dialog::mouseWheel, &Dialog::mouseDoubleClick}) {
        kit::MouseEvent e = mouseAt(500, 400, kit::mod::Left);
        (d.get()->*h)(e);
        EXPECT_TRUE(e.handled());
    }
    kit::KeyEvent press(kit::key::Return, '\r', 0);
    d->keyDown(press);
    EXPECT_TRUE(press.handled());
    kit::KeyEvent release(kit::key::Return, '\r', 0);
    d->keyUp(release);
    EXPECT_FALSE(release.handled());  // releases pass
    EXPECT_TRUE(d->isOpen());

    // Once closed, a press and an Escape key pass through unhandled, and onClose is not called a
    // second time.
    d->close();
    kit::MouseEvent e = mouseAt(10, 10, kit::mod::Left);
    d->mouseDown(e);
    kit::KeyEvent escape(kit::key::Escape, 27, 0);
    d->keyDown(escape);
    EXPECT_FALSE(e.handled());
    EXPECT_FALSE(escape.handled());
    EXPECT_EQ(d->closed, 1);
}

// The close button's press is taken by the dialog, not the button, so no action reaches the queue.
// closed ends at 2: one close from the edge press and one from outside2.
TEST_F(DialogTest, PressesOnTheCloseButtonOrOutsideClose) {
    auto d = openDialog();  // rect (320, 200, 960, 600), close button (928, 210, 948, 230)
    kit::MouseEvent inside = mouseAt(500, 400, kit::mod::Left);
    d->mouseDown(inside);
    EXPECT_TRUE(d->isOpen());

    kit::MouseEvent edge = mouseAt(948, 230, kit::mod::Left);  // edges count as inside
    d->mouseDown(edge);
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(edge.handled());
    EXPECT_TRUE(globActionQueue.empty());  // the button itself never got the press

    d->open();
    d->setCloseOnOutsideClick(false);
    kit::MouseEvent outside = mouseAt(100, 100, kit::mod::Left);
    d->mouseDown(outside);
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(outside.handled());

    d->setCloseOnOutsideClick(true);
    d->setCloseButtonShown(false);
    // With the button hidden, a press on its old spot is just a press inside the dialog.
    kit::MouseEvent onHiddenButton = mouseAt(930, 215, kit::mod::Left);
    d->mouseDown(onHiddenButton);
    EXPECT_TRUE(d->isOpen());
    kit::MouseEvent outside2 = mouseAt(100, 100, kit::mod::Left);
    d->mouseDown(outside2);
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(d->closed, 2);
}

// ACTION_ESCAPE through updateAll closes only the front open dialog and consumes the action. The
// closed dialog between the two is skipped. The Escape key through keyDownAll closes every open
// dialog.
TEST_F(DialogTest, EscapeActionClosesOneDialogAndEscapeKeyClosesAll) {
    auto back = openDialog();
    auto closedOne = std::make_shared<TestDialog>();
    Dialog::pushToStack(closedOne);
    auto front = openDialog();

    pushAction(ACTION_ESCAPE);
    Dialog::updateAll(Dialog::getStack());
    EXPECT_FALSE(front->isOpen());
    EXPECT_TRUE(back->isOpen());
    EXPECT_TRUE(globActionQueue.empty());

    // A closed dialog leaves the action for someone else.
    back->close();
    pushAction(ACTION_ESCAPE);
    Dialog::updateAll(Dialog::getStack());
    EXPECT_TRUE(globActionQueue.contains(ACTION_ESCAPE));
    clearActions();

    front->open();
    back->open();
    kit::KeyEvent escape(kit::key::Escape, 27, 0);
    Dialog::keyDownAll(Dialog::getStack(), escape);
    EXPECT_TRUE(escape.handled());
    EXPECT_FALSE(front->isOpen());
    EXPECT_FALSE(back->isOpen());
    // closedOne was never opened, so closing everything does not call its onClose.
    EXPECT_EQ(closedOne->closed, 0);
}

// Hovering the close button lightens it to 0.44 and resets the pointer id. Reopening clears the
// hover, back to 0.22.
TEST_F(DialogTest, CloseButtonHoverIsDroppedOnOpen) {
    auto d = openDialog();
    kit::MouseEvent over = mouseAt(930, 215);
    globCursorId = 3;
    d->mouseMove(over);
    EXPECT_TRUE(d->getCloseButton().isHovered());
    EXPECT_EQ(d->getCloseButton().getCurrentColor(), kit::ColorA(0.44f, 0.44f, 0.44f, 1));
    EXPECT_EQ(globCursorId, -1);

    d->close();
    d->open();
    EXPECT_FALSE(d->getCloseButton().isHovered());
    EXPECT_EQ(d->getCloseButton().getCurrentColor(), kit::ColorA(0.22f, 0.22f, 0.22f, 1));
}

// A dialog with one window over its inner area.
class WindowDialog : public TestDialog {
public:
    // The window holds a pointer to inner, so changes that resize makes to inner reach the window
    // without a new call.
    WindowDialog() {
        window = std::make_shared<SimpleWindow>(&inner);
        content = std::make_shared<ProbeContent>(window->getAreaRectPointer(), window->getViewRectPointer());
        probe = std::make_shared<ProbeComponent>(content->getAreaRect(), content->getViewportRect(),
                                                 vec2{0, 0}, vec2{40, 40});
        content->add(probe);
        window->addContent(content);
        windows.push_back(window);
    }
    // inner is recomputed from the new rect between updateRect and Dialog::resize, with a 40 top
    // margin and 10 elsewhere. For example, rect (-72, -22, 328, 278) gives inner (-62, 18, 318,
    // 268).
    void resize() override {
        updateRect();
        inner = {rect.x1 + 10, rect.y1 + 40, rect.x2 - 10, rect.y2 - 10};
        Dialog::resize();
    }
    Rect inner{0, 0, 10, 10};
    std::shared_ptr<SimpleWindow> window;
    std::shared_ptr<ProbeContent> content;
    std::shared_ptr<ProbeComponent> probe;
};

struct DialogDrawTest : DrawFixture {
    void SetUp() override {
        DrawFixture::SetUp();
        Dialog::clearStack();
        clearActions();
    }
    void TearDown() override {
        Dialog::clearStack();
        clearActions();
        DrawFixture::TearDown();
    }
    ScopedWindowSize windowSize{{WIDTH, HEIGHT}};
};

// The move at (-60, 20) falls inside inner and reaches the probe. The press at (10, 10) lies
// outside the small dialog, which closes, but inside the big one, which stays open and passes the
// press on to its probe.
TEST_F(DialogDrawTest, WindowsSeeEventsBeforeTheDialogMarksThem) {
    auto d = std::make_shared<WindowDialog>();  // rect (-72, -22, 328, 278) in 256 x 256
    d->setCloseButtonShown(false);
    d->show();
    EXPECT_EQ(d->inner, Rect(-62, 18, 318, 268));

    kit::MouseEvent move = mouseAt(-60, 20);
    d->mouseMove(move);
    EXPECT_EQ(d->probe->log.back(), "move");
    EXPECT_TRUE(move.handled());

    d->setCloseOnOutsideClick(true);
    auto small = std::make_shared<TestDialog>(DialogOptions().setMinSize({100, 100}).setSize({0, 0}));
    small->show();
    kit::MouseEvent press = mouseAt(10, 10, kit::mod::Left);  // outside the small front dialog
    Dialog::mouseDownAll(Dialog::getStack(), press);
    EXPECT_FALSE(small->isOpen());
    EXPECT_TRUE(d->isOpen());  // the press inside the big one does not close it
    EXPECT_EQ(d->probe->log.back(), "down handled");

    // keyUp still reaches the inner window, though the dialog itself never marks key releases.
    kit::KeyEvent release(kit::key::Escape, 27, 0);
    d->keyUp(release);
    EXPECT_EQ(d->probe->log.back(), "keyUp");
}

// The white background outside the dialog is darkened to about 128, the dialog body is about 56,
// and the close button's background matches the body while its icon differs. The last check shows
// that a closed dialog draws nothing.
TEST_F(DialogDrawTest, DrawsOverADarkenedWindow) {
    Draw::fillRect({0, 0, WIDTH, HEIGHT}, {1, 1, 1, 1});
    auto d = std::make_shared<TestDialog>(DialogOptions().setMinSize({100, 60}).setSize({0, 0}));
    d->show();  // rect (78, 98, 178, 158)
    Dialog::drawAll(Dialog::getStack());
    const kit::Surface s = render();
    EXPECT_NEAR(s.pixel(5, 5)[0], 128, 1);
    EXPECT_NEAR(s.pixel(80, 150)[0], 56, 1);
    EXPECT_NEAR(s.pixel(77, 150)[0], 128, 1);
    // The close button sits 12 from the right and 10 from the top: (146, 108, 166, 128).
    EXPECT_NEAR(s.pixel(147, 109)[0], 56, 1);
    EXPECT_NE(s.pixel(156, 118)[0], 56);  // its icon

    d->close();
    Draw::fillRect({0, 0, WIDTH, HEIGHT}, {1, 1, 1, 1});
    Dialog::drawAll(Dialog::getStack());
    EXPECT_EQ(render().pixel(5, 5)[0], 255);  // a closed dialog draws nothing
}

}  // namespace
}  // namespace bw::test
