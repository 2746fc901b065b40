// The main window: its layout at the working size and below the minimum, the three splitters, the
// routing of input through the dialogs to the windows, the dialog actions, and what it draws.

#include "gui/Gui.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/GlFbo.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "panels/TrackOptions.h"
#include "support/Actions.h"
#include "support/GlFixture.h"
#include "support/OffscreenRender.h"
#include "timeline/TimelineWindow.h"
#include "ui/Cursor.h"
#include "ui/Dialog.h"
#include "ui/UiComponent.h"
#include "utils/Utils.h"

#include <memory>

namespace bw {
namespace {

using kit::MouseEvent;
using kit::Rect;

class GuiTest : public test::GuiWidgetFixture {
protected:
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        globCursorId = -1;
        globPlayhead = 0;
        globShowStart = 0;
        globShowEnd = 0;
        globZoom = 0.01f;
        trackList = std::make_shared<TrackList>();
        history = std::make_shared<History>();
        gui = std::make_unique<Gui>();
        gui->setup(nullptr, trackList, nullptr, nullptr, nullptr, history, nullptr, nullptr);
        history->setup(trackList);
    }

    void TearDown() override {
        gui.reset();
        GuiWidgetFixture::TearDown();
        globCursorId = -1;
    }

    void resizeWindow(kit::ivec2 size) {
        windowSize.set(size);
        gui->resize();
    }

    // Pointer events as the application delivers them (a drag carries the held left button).
    void move(float x, float y) {
        MouseEvent e(kit::Button::None, {int(x), int(y)}, 0);
        gui->mouseMove(e);
    }
    bool press(float x, float y, kit::Button button = kit::Button::Left) {
        MouseEvent e(button, {int(x), int(y)}, button == kit::Button::Left ? kit::mod::Left : 0u);
        gui->mouseDown(e);
        return e.handled();
    }
    void drag(float x, float y) {
        MouseEvent e(kit::Button::Left, {int(x), int(y)}, kit::mod::Left);
        gui->mouseDrag(e);
    }
    void release(float x, float y) {
        MouseEvent e(kit::Button::Left, {int(x), int(y)}, 0);
        gui->mouseUp(e);
    }
    void doubleClick(float x, float y) {
        MouseEvent e(kit::Button::Left, {int(x), int(y)}, kit::mod::Left);
        gui->mouseDoubleClick(e);
    }
    // Grabs a splitter where the pointer is and drags it to the point.
    void dragSplitter(kit::vec2 from, kit::vec2 to) {
        move(from.x, from.y);
        press(from.x, from.y);
        drag(to.x, to.y);
        release(to.x, to.y);
    }
    void settle() {
        for (int i = 0; i < 100 && gui->isAnimating(); ++i) gui->update();
    }

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<Gui> gui;
};

TEST_F(GuiTest, LayoutAtTheWorkingSizeAndBelowTheMinimum) {
    struct Case {
        kit::ivec2 size;
        std::array<Rect, GUI_WINDOW_COUNT> rects;
    };
    const Case cases[] = {
        {{1280, 800},
         {Rect{0, 0, 1280, 28},
          {0, 29, 400, 444},
          {400, 29, 1280, 444},
          {0, 445, 244, 472},
          {244, 445, 1280, 472},
          {0, 472, 250, 776},
          {250, 472, 1280, 776},
          {0, 776, 1280, 800}}},
        // Laid out as if it were 800 x 600; the right and bottom parts are cut off.
        {{640, 480},
         {Rect{0, 0, 800, 28},
          {0, 29, 400, 244},
          {400, 29, 800, 244},
          {0, 245, 244, 272},
          {244, 245, 800, 272},
          {0, 272, 250, 576},
          {250, 272, 800, 576},
          {0, 576, 800, 600}}},
    };
    for (const Case& c : cases) {
        resizeWindow(c.size);
        for (size_t i = 0; i < GUI_WINDOW_COUNT; ++i)
            EXPECT_EQ(gui->getWindowRect(static_cast<GuiWindow>(i)), c.rects[i])
                << c.size.x << " window " << i;
    }
    resizeWindow({1280, 800});
    EXPECT_EQ(gui->getLibrarySplitterRect(), (Rect{398, 29, 402, 444}));
    EXPECT_EQ(gui->getLowerSplitterRect(), (Rect{0, 442, 1280, 446}));
    EXPECT_EQ(gui->getOptionsSplitterRect(), (Rect{248, 507, 252, 776}));
    EXPECT_EQ(gui->getLibraryTabRect(), (Rect{0, 206.5f, 10, 266.5f}));
    // The timeline window lays its rows out inside its rectangle.
    EXPECT_EQ(gui->getTimelineWindow()->getTrackAreaRect(), (Rect{250, 508, 1264, 709}));
    EXPECT_TRUE(trackList->isSetUp());
}

TEST_F(GuiTest, LibrarySplitterCollapsesEitherSideAndComesBackThroughItsTab) {
    move(400, 200);
    EXPECT_TRUE(gui->isOverLibrarySplitter());
    EXPECT_EQ(globCursorId, 0);
    press(400, 200);
    drag(20, 200);
    EXPECT_TRUE(gui->isLibrarySnapped());
    EXPECT_EQ(gui->getLibraryWidth(), 20);
    release(20, 200);
    settle();
    EXPECT_EQ(gui->getLibraryWidth(), 0);
    EXPECT_TRUE(gui->isLibraryTabShown());

    // The tab brings the column back, animated.
    move(5, 236);
    EXPECT_EQ(gui->getLibraryTabColor(), COLOR_PANEL_LIGHT);
    press(5, 236);
    release(5, 236);
    EXPECT_TRUE(gui->isAnimating());
    settle();
    EXPECT_EQ(gui->getLibraryWidth(), 400);

    // Dragged 10 points from the right edge, the preview collapses and stays so across resizes.
    dragSplitter({400, 200}, {1270, 200});
    settle();
    EXPECT_EQ(gui->getLibraryWidth(), 1280);
    resizeWindow({1000, 800});
    EXPECT_EQ(gui->getLibraryWidth(), 1000);
    EXPECT_EQ(gui->getWindowRect(GuiWindow::Preview).width(), 0);
}

TEST_F(GuiTest, SnappedLibraryDragFollowsThePointerAgainAwayFromTheEdges) {
    move(400, 200);
    press(400, 200);
    drag(20, 200);
    EXPECT_TRUE(gui->isLibrarySnapped());
    drag(500, 200);  // more than 200 points from both edges
    EXPECT_FALSE(gui->isLibrarySnapped());
    EXPECT_FALSE(gui->isAnimating());
    drag(600, 200);
    EXPECT_EQ(gui->getLibraryWidth(), 600);
    release(600, 200);
    EXPECT_EQ(gui->getLibraryWidth(), 600);
}

TEST_F(GuiTest, ShrinkingTheWindowKeepsTheLibraryColumnInside) {
    dragSplitter({400, 200}, {1000, 200});
    ASSERT_EQ(gui->getLibraryWidth(), 1000);
    resizeWindow({900, 700});
    const Rect preview = gui->getWindowRect(GuiWindow::Preview);
    EXPECT_EQ(gui->getLibraryWidth(), 900);
    EXPECT_GE(preview.width(), 0);
    EXPECT_LE(gui->getLibrarySplitterRect().x1, 900);
    // The preview window keeps a usable buffer (none of negative size).
    const auto& buffer = gui->getWindow(GuiWindow::Preview)->getBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_GE(buffer->width(), 1);
    EXPECT_GE(buffer->height(), 1);
}

TEST_F(GuiTest, OptionsSplitterReleaseRules) {
    struct Case {
        float pressX, dragX;
        float widthAfterDrag, widthAfterRelease;
    };
    const Case cases[] = {
        {250, 300, 250, 250},  // right of 250 the width stays
        {250, 225, 225, 10},   // 25 points left of the press: collapses to a strip
        {250, 235, 235, 250},  // 15 points left: springs back
    };
    for (const Case& c : cases) {
        dragSplitter({c.pressX, 600}, {c.dragX, 600});
        EXPECT_EQ(gui->getOptionsWidth(), c.widthAfterDrag) << c.dragX;
        settle();
        EXPECT_EQ(gui->getOptionsWidth(), c.widthAfterRelease) << c.dragX;
        gui->setup(nullptr, trackList, nullptr, nullptr, nullptr, history, nullptr, nullptr);
    }
}

TEST_F(GuiTest, DoubleClicksOnSplitters) {
    move(250, 600);
    doubleClick(250, 600);
    settle();
    EXPECT_EQ(gui->getOptionsWidth(), 0);
    EXPECT_TRUE(gui->isOptionsTabShown());
    move(0, 600);
    ASSERT_TRUE(gui->isOverOptionsSplitter());
    doubleClick(0, 600);
    settle();
    EXPECT_EQ(gui->getOptionsWidth(), 250);

    dragSplitter({400, 200}, {600, 200});
    move(600, 200);
    doubleClick(600, 200);
    settle();
    EXPECT_EQ(gui->getLibraryWidth(), 400);

    dragSplitter({700, 444}, {700, 300});
    EXPECT_EQ(gui->getLowerHeight(), 500);
    move(700, 300);
    doubleClick(700, 300);
    settle();
    EXPECT_EQ(gui->getLowerHeight(), 356);
}

TEST_F(GuiTest, LowerSplitterStopsAtTheMenuBarAndAtTheBars) {
    dragSplitter({700, 444}, {700, 5});
    settle();
    EXPECT_EQ(gui->getLowerHeight(), 800 - 28);
    EXPECT_LE(gui->getWindowRect(GuiWindow::Preview).height(), 0);

    gui->setup(nullptr, trackList, nullptr, nullptr, nullptr, history, nullptr, nullptr);
    dragSplitter({700, 444}, {700, 799});
    settle();
    EXPECT_EQ(gui->getLowerHeight(), 27 + 24);  // the tools bar and the status bar
}

TEST_F(GuiTest, PointerImagesOverTheSplitters) {
    move(400, 443);  // where the library splitter meets the lower one
    EXPECT_EQ(globCursorId, 2);
    move(700, 444);
    EXPECT_EQ(globCursorId, 1);
    move(700, 200);
    EXPECT_EQ(globCursorId, -1);
    globCursorId = 3;  // someone else's pointer now: the Gui leaves it alone
    move(710, 200);
    EXPECT_EQ(globCursorId, 3);
}

TEST_F(GuiTest, APressOnASplitterReachesTheWindowsHandled) {
    // The options splitter lies on the timeline's left edge; a press there must not move the
    // playhead through the ruler or the rows.
    globPlayhead = 777;
    move(250, 600);
    EXPECT_TRUE(press(250, 600, kit::Button::Right));
    release(250, 600);
    EXPECT_EQ(globPlayhead, 777);
}

TEST_F(GuiTest, DialogActionsOpenTheirDialogsAndAnOpenDialogTakesTheEvents) {
    pushAction(ACTION_OPEN_UPLOAD_DIALOG);
    pushAction(ACTION_OPEN_ABOUT);
    pushAction(ACTION_OPEN_ABOUT);
    gui->update();
    EXPECT_TRUE(gui->getDialog(GuiDialog::Upload)->isOpen());
    EXPECT_TRUE(gui->getDialog(GuiDialog::About)->isOpen());
    EXPECT_FALSE(gui->getDialog(GuiDialog::Service)->isOpen());
    EXPECT_TRUE(globActionQueue.contains(ACTION_OPEN_ABOUT));  // one per frame
    gui->update();
    EXPECT_FALSE(globActionQueue.contains(ACTION_OPEN_ABOUT));
    // About is nearest the front, so it gets the events first.
    EXPECT_EQ(Dialog::getStack().front(), gui->getDialog(GuiDialog::About));
    // The upload dialog is wide and fixed; About takes its minimum size.
    EXPECT_EQ(gui->getDialog(GuiDialog::Upload)->getRect().width(), 871);
    EXPECT_EQ(gui->getDialog(GuiDialog::About)->getRect().height(), 295);

    // Behind an open dialog nothing reacts: a press in the ruler leaves the playhead.
    const Rect ruler = gui->getTimelineWindow()->getRulerRect();
    globPlayhead = 500;
    move(ruler.x1 + 300, ruler.y1 + 10);
    EXPECT_TRUE(press(ruler.x1 + 300, ruler.y1 + 10));
    EXPECT_EQ(globPlayhead, 500);
}

TEST_F(GuiTest, WhileADialogIsOpenTheStatusLineShowsOverTheStatusBar) {
    // Drawn after the dialogs, at the status bar: white text there, and none of it under the dialog.
    auto fbo = kit::gl::Fbo::create(1280, 800);
    pushAction(ACTION_OPEN_ABOUT);
    globStatusMessageQueue.drain();
    postStatusMessage("Saved show.bwp");
    kit::Surface s;
    {
        kit::gl::ScopedFbo bind(*fbo);
        Draw::pushViewport({1280, 800}, {0, 0});
        gui->update();
        gui->draw();
        Draw::flush();
        Draw::popViewport();
        s = fbo->texture()->read();
    }
    ASSERT_TRUE(gui->getDialog(GuiDialog::About)->isOpen());
    const auto whiteIn = [&s](const Rect& r) {
        int white = 0;
        for (int y = int(r.y1); y < int(r.y2); ++y)
            for (int x = int(r.x1); x < int(r.x2); ++x)
                if (const auto px = s.pixel(x, y); px[0] > 200 && px[1] > 200 && px[2] > 200) ++white;
        return white;
    };
    const Rect bar = gui->getWindowRect(GuiWindow::StatusBar);
    EXPECT_GT(whiteIn({bar.x1, bar.y1, bar.x1 + 240, bar.y2}), 20);
    const Rect dialog = gui->getDialog(GuiDialog::About)->getRect();
    EXPECT_EQ(whiteIn({dialog.x1, dialog.y2, dialog.x1 + 240, dialog.y2 + 28}), 0);
}

TEST_F(GuiTest, SwitchingTheLibraryTabTakesTheTooltipAway) {
    // As a dropped picture switches to the image library while a tile of the effects offered its name.
    Cursor& cursor = Cursor::getInstance();
    libraryTabListeners.raise(1);
    cursor.setTooltipAtMouse("Rainbow");
    libraryTabListeners.raise(1);  // no switch: the tooltip stays
    EXPECT_NE(cursor.tooltipState(), Cursor::TOOLTIP_NONE);
    libraryTabListeners.raise(0);
    EXPECT_EQ(cursor.tooltipState(), Cursor::TOOLTIP_NONE);
    EXPECT_EQ(globLibraryId, 0);
}

TEST_F(GuiTest, TheCustomPropPanelFitsTheOptionsWindowAtTheWorkingSize) {
    // Every control, "Reset" the lowest, within reach at 1280 x 800 without scrolling.
    trackList->newTrack(DeviceType(3));
    trackList->activateGroup(trackList->getGroups()[0], true);
    selectedKindListeners.raise(ElementType::CustomTrack);
    for (int i = 0; i < 3; ++i) gui->update();
    const auto& panel = gui->getWindow(GuiWindow::Options)->getActiveContent();
    ASSERT_TRUE(panel);
    ASSERT_NE(dynamic_cast<const TrackCustomOptions*>(panel.get()), nullptr);
    const Rect options = gui->getWindowRect(GuiWindow::Options);
    ASSERT_GE(panel->getComponents().size(), 8u);
    for (const auto& c : panel->getComponents()) {
        EXPECT_GE(c->getBounds().y1, options.y1);
        EXPECT_LE(c->getBounds().y2, options.y2) << "a control ends below the options window";
    }
}

TEST_F(GuiTest, AFailureToldInFullAlsoReachesTheOpenDialogInFront) {
    struct Recorder : Dialog {
        using Dialog::Dialog;
        void showNotice(const std::string& text) override { notices.push_back(text); }
        std::vector<std::string> notices;
    };
    auto front = std::make_shared<Recorder>(DialogOptions());
    auto behind = std::make_shared<Recorder>(DialogOptions());
    Dialog::pushToStack(behind);
    Dialog::pushToStack(front);
    behind->open();
    globStatusMessageQueue.drain();
    postStatusMessage("Saved show.bwp");  // the Parts' texts stay on the status line
    gui->update();
    EXPECT_TRUE(behind->notices.empty());

    // A failure and its reason, posted together, arrive as one text at the open dialog in front.
    front->open();
    statustext::postWithReason(statustext::propBusy("Hostile"), "erasing was not done.");
    gui->update();
    const std::vector<std::string> told{"Hostile is busy: erasing was not done."};
    EXPECT_EQ(front->notices, told);
    EXPECT_TRUE(behind->notices.empty());
    gui->update();  // told once
    EXPECT_EQ(front->notices, told);
    front->setRemoveFromStack(true);
    behind->setRemoveFromStack(true);
}

TEST_F(GuiTest, WithoutDialogsAPressInTheRulerMovesThePlayhead) {
    const Rect ruler = gui->getTimelineWindow()->getRulerRect();
    gui->update();
    move(ruler.x1 + 300, ruler.y1 + 10);
    press(ruler.x1 + 300, ruler.y1 + 10);
    EXPECT_EQ(globPlayhead, utils::pxToMs(300, globZoom));
}

TEST_F(GuiTest, EachWindowFillsItsRectangle) {
    // Anything left red was not covered.
    const kit::Surface s = test::renderOffscreen({1280, 800}, {1, 0, 0}, [&] {
        gui->update();
        gui->draw();
    });
    auto grey = [](const kit::Color& c) { return static_cast<int>(c.r * 255 + 0.5f); };
    struct Probe {
        GuiWindow window;
        int expected;  // grey level of the window's panel
    };
    // The library and options windows hold their panels (the image library, the image panel), which
    // have tests of their own; the windows still plain are probed here.
    const Probe probes[] = {
        {GuiWindow::Menu, grey(COLOR_PANEL)},         {GuiWindow::Preview, 0},
        {GuiWindow::LibraryTools, grey(COLOR_PANEL)}, {GuiWindow::TimelineTools, grey(COLOR_PANEL)},
        {GuiWindow::StatusBar, grey(COLOR_PANEL)},
    };
    for (const Probe& p : probes) {
        const Rect r = gui->getWindowRect(p.window);
        // Corners (inset past the separator lines and the library's scroll bar strip) and the centre.
        for (kit::vec2 at : {kit::vec2{r.x1 + 2, r.y1 + 3}, kit::vec2{r.x2 - 20, r.y2 - 3}, r.center()}) {
            const auto px = s.pixel(int(at.x), int(at.y));
            EXPECT_NEAR(px[0], p.expected, 2)
                << "window " << size_t(p.window) << " at " << at.x << "," << at.y;
            EXPECT_EQ(px[0], px[1]) << "window " << size_t(p.window);
        }
    }
    // The accent line in the row between the library column and the tools bars.
    const auto line = s.pixel(200, 444);
    EXPECT_EQ(line[0], 0);
    EXPECT_NEAR(line[2], 203, 2);
    // The timeline: the ruler's black strip over its blue handle band, the track area below.
    const Rect ruler = gui->getTimelineWindow()->getRulerRect();
    EXPECT_EQ(s.pixel(int(ruler.x1) + 100, int(ruler.y1) + 5)[2], 0);
    EXPECT_NEAR(s.pixel(int(ruler.x1) + 3, int(ruler.y1) + 28)[2], 203, 2);
    // No red inside any window: each fills its whole rectangle.
    int red = 0;
    for (size_t i = 0; i < GUI_WINDOW_COUNT && red <= 3; ++i) {
        const Rect r = gui->getWindowRect(static_cast<GuiWindow>(i));
        for (int y = int(r.y1); y < int(r.y2); ++y)
            for (int x = int(r.x1); x < int(r.x2); ++x) {
                const auto px = s.pixel(x, y);
                if (px[0] > 200 && px[1] < 50 && px[2] < 50 && ++red <= 3)
                    ADD_FAILURE() << "window " << i << " leaves " << x << "," << y << " uncovered";
            }
    }
    EXPECT_EQ(red, 0);
}

}  // namespace
}  // namespace bw
