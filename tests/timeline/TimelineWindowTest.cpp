// The timeline window: its three rows, zoom (actions and Alt/Ctrl+wheel), paging, Home/End, keeping
// things in view, the track list it sets up, and the ruler's ticks on screen.

#include "timeline/TimelineWindow.h"

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "support/OffscreenRender.h"
#include "timeline/Composition.h"
#include "timeline/TimeRuler.h"
#include "timeline/TimelineWindowFixture.h"
#include "ui/UiComponent.h"
#include "utils/Utils.h"

#include <memory>

namespace bw {
namespace {

using kit::MouseEvent;
using kit::Rect;

class TimelineWindowTest : public test::TimelineWindowFixture {
protected:
    void prepare() override {
        globShowEnd = 600000;  // ten minutes: room to scroll
        rect = {250, 472, 1280, 776};
    }
    void SetUp() override {
        TimelineWindowFixture::SetUp();
        frame();
    }

    // Lets the bars' animations finish.
    void settle() {
        for (int i = 0; i < 60; ++i) window->update();
    }
    float offset() const { return window->getScrollOffset().x; }
    float viewWidth() const { return window->getView().width(); }
    void moveTo(kit::vec2 p) {
        MouseEvent e(kit::Button::None, {int(p.x), int(p.y)}, 0);
        window->mouseMove(e);
    }
};

TEST_F(TimelineWindowTest, RowsAndTheTrackListSetUpOnThem) {
    EXPECT_EQ(window->getView(), (Rect{250, 472, 1264, 760}));
    EXPECT_EQ(window->getRulerRect(), (Rect{250, 472, 1264, 507}));
    EXPECT_EQ(window->getTrackAreaRect(), (Rect{250, 508, 1264, 709}));
    EXPECT_EQ(window->getMusicRect(), (Rect{250, 710, 1264, 760}));
    EXPECT_TRUE(trackList->isSetUp());
    EXPECT_EQ(trackList->getArea(), &window->getContentRect());
    EXPECT_EQ(trackList->getViewport(), &window->getTrackAreaRect());

    // Low enough that fewer than 80 points would be left for the tracks: the track area keeps 80,
    // the music row shrinks.
    rect = {0, 0, 500, 150};
    window->resize();
    EXPECT_EQ(window->getTrackAreaRect(), (Rect{0, 36, 484, 116}));
    EXPECT_EQ(window->getMusicRect(), (Rect{0, 117, 484, 134}));
}

TEST_F(TimelineWindowTest, CollapsedWindowIgnoresEverything) {
    rect = {250, 472, 260, 776};  // 10 points wide
    window->resize();
    EXPECT_TRUE(window->isCollapsed());
    pushAction(ACTION_ZOOM_IN);
    window->update();
    EXPECT_TRUE(globActionQueue.contains(ACTION_ZOOM_IN));
    EXPECT_FLOAT_EQ(globZoom, 0.1f);
    rect = {250, 472, 1280, 776};
    window->resize();
    window->update();
    EXPECT_FALSE(globActionQueue.contains(ACTION_ZOOM_IN));
}

TEST_F(TimelineWindowTest, ZoomActionsStopAtTheLimits) {
    const float fit = window->getComposition().fitZoom();
    // The show plus 400 points fits the area at the fit zoom.
    EXPECT_NEAR(fit, (1014.0f - 400) / 600001.0f, 1e-7);
    for (int i = 0; i < 40; ++i) {
        pushAction(ACTION_ZOOM_IN);
        window->update();
    }
    EXPECT_FLOAT_EQ(globZoom, ZOOM_MAX);
    for (int i = 0; i < 60; ++i) {
        pushAction(ACTION_ZOOM_OUT);
        window->update();
    }
    EXPECT_FLOAT_EQ(globZoom, fit);
    // Already below the fit zoom (the show got shorter): zoom-out leaves it.
    setZoom(fit);
    globShowEnd = 1000;
    const float below = globZoom;
    ASSERT_LT(below, window->getComposition().fitZoom());
    window->zoomTo(globZoom * TimelineWindow::ZOOM_OUT_FACTOR);
    EXPECT_FLOAT_EQ(globZoom, below);
    // Zooming in asks for 1.8 times.
    globShowEnd = 600000;
    setZoom(0.1f);
    window->zoomTo(globZoom * TimelineWindow::ZOOM_IN_FACTOR);
    EXPECT_FLOAT_EQ(globZoom, 0.18f);
}

TEST_F(TimelineWindowTest, ZoomKeepsAVisiblePlayheadNearItsPlaceAndCentresAHiddenOne) {
    globPlayhead = 2000;  // 200 points into the view
    window->zoomTo(0.2f);
    frame();
    // n = 400, p = 200: offset = 0.6 (400 - 200) + 0.4 (400 - W / 2).
    const float W = viewWidth();
    EXPECT_NEAR(offset(), std::max(0.0f, 0.6f * 200 + 0.4f * (400 - W / 2)), 0.5f);

    globPlayhead = 300000;  // far out of view: centred
    window->zoomTo(0.1f);
    frame();
    EXPECT_NEAR(offset(), 30000 - W / 2, 0.5f);
}

TEST_F(TimelineWindowTest, AltOrCtrlWheelKeepsTheTimeUnderThePointer) {
    window->horizontalBar.setOffset(5000);
    frame();
    const kit::vec2 p{700, 600};
    for (unsigned modifier : {kit::mod::Alt, kit::mod::Ctrl}) {
        moveTo(p);
        const int32_t before = globMouseTime;
        for (float wheel : {1.0f, 1.0f, -1.0f}) {
            const float zoom = globZoom;
            MouseEvent e(kit::Button::None, {int(p.x), int(p.y)}, modifier, wheel);
            window->mouseWheel(e);
            frame();
            EXPECT_NEAR(globZoom, zoom * (1 + 0.4f * wheel), 1e-6f);
            moveTo(p);
            EXPECT_NEAR(globMouseTime, before, 1.0f / globZoom + 1) << "wheel " << wheel;
        }
    }
    // The plain wheel scrolls in time instead, and leaves the zoom.
    const float zoom = globZoom;
    const float o = offset();
    MouseEvent plain(kit::Button::None, {700, 600}, 0, -1);
    window->mouseWheel(plain);
    settle();
    EXPECT_FLOAT_EQ(globZoom, zoom);
    EXPECT_NEAR(offset(), o + 100, 0.5f);
}

TEST_F(TimelineWindowTest, HomeAndEndTwice) {
    const float W = viewWidth();
    globShowStart = 50000;
    globShowEnd = 400000;
    globPlayhead = 100000;
    pushAction(ACTION_GO_TO_SHOW_START);
    settle();
    EXPECT_EQ(globPlayhead, 50000);
    EXPECT_NEAR(offset(), 5000 - W / 2, 1);
    pushAction(ACTION_GO_TO_SHOW_START);
    settle();
    EXPECT_NEAR(offset(), 0, 1);

    pushAction(ACTION_GO_TO_SHOW_END);
    settle();
    EXPECT_EQ(globPlayhead, 400000);
    EXPECT_NEAR(offset(), std::min(40000 - W / 2, 40400 - W), 1);
    pushAction(ACTION_GO_TO_SHOW_END);
    settle();
    const Rect content = window->getContentRect();
    EXPECT_NEAR(offset(), content.width() - W, 1);
    // The content reaches only 400 points past the show end, so centring the end mark stops at the
    // end of the content.
    EXPECT_NEAR(content.width(), 40000 + 400, 1);
}

TEST_F(TimelineWindowTest, PageDownWhileStoppedAndWhilePlaying) {
    const float W = viewWidth();
    globShowStart = 10000;
    globShowEnd = 300000;
    // Stopped: the playhead lands in the middle of the new page, within the show.
    pushAction(ACTION_PAGE_RIGHT);
    settle();
    EXPECT_NEAR(offset(), W, 1);
    EXPECT_EQ(globPlayhead, utils::pxToMs(1.5f * W, globZoom));
    pushAction(ACTION_PAGE_LEFT);
    settle();
    EXPECT_NEAR(offset(), 0, 1);
    EXPECT_EQ(globPlayhead, 10000);  // -0.5 W before the show start: held at the start
    // Playing: the view pages, the playhead stays.
    globPlaying = true;
    globPlayhead = 1234;
    pushAction(ACTION_PAGE_RIGHT);
    settle();
    EXPECT_NEAR(offset(), W, 1);
    EXPECT_EQ(globPlayhead, 1234);
    globPlaying = false;
    // Near the show end the playhead is held at the end.
    globShowEnd = 12000;
    pushAction(ACTION_PAGE_RIGHT);
    window->update();
    EXPECT_EQ(globPlayhead, 12000);
}

TEST_F(TimelineWindowTest, ScrollToPlayheadAndShowStart) {
    const float W = viewWidth();
    globPlayhead = 100000;
    pushAction(ACTION_SCROLL_TO_PLAYHEAD);
    settle();
    EXPECT_NEAR(offset(), 10000 - 50, 1);
    globShowStart = 200000;
    pushAction(ACTION_CENTER_SHOW_START);
    settle();
    EXPECT_NEAR(offset(), 20000 - W / 2, 1);
}

TEST_F(TimelineWindowTest, KeysReachTheTrackListThroughItsUpdate) {
    globTracksCollapsed = false;
    pushAction(ACTION_TOGGLE_COLLAPSED);
    window->update();
    EXPECT_TRUE(globTracksCollapsed);
    globTracksCollapsed = false;
}

TEST_F(TimelineWindowTest, ActiveElementAndCurrentTrackComeIntoView) {
    for (int i = 0; i < 5; ++i) {
        trackList->addGroup();
        trackList->addTrack();
    }
    trackList->relayout();
    frame();
    ASSERT_GT(window->getContentRect().height(), window->getTrackAreaRect().height());
    const auto inView = [this] {
        const Rect t = trackList->getTracks().back()->getRect();
        const Rect a = window->getTrackAreaRect();
        return t.y1 >= a.y1 - 0.5f && t.y2 <= a.y2 + 0.5f;
    };
    ASSERT_FALSE(inView());
    trackList->setCurrentTrack(static_cast<int32_t>(trackList->getTrackCount()) - 1);

    // After an undo or redo the current track is scrolled fully into view.
    history->pushNow();
    history->requestUndo();
    history->requestRedo();
    history->update();
    settle();
    EXPECT_TRUE(inView());

    // A key move of an element (action 59): an element right of the view ends 10 points inside its
    // right edge; one left of it starts 10 points inside its left edge.
    const float W = viewWidth();
    auto element = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
    element->setTimes(200000, 210000);
    trackList->getTracks().back()->insertElement(element);
    trackList->selectElement(element);
    pushAction(ACTION_SCROLL_TO_ACTIVE_ELEMENT);
    settle();
    const int32_t V = utils::pxToMs(W, globZoom);
    EXPECT_NEAR(offset(), (200000 - V + 10000) * 0.1f + 10, 1);
    element->setTimes(5000, 6000);
    pushAction(ACTION_SCROLL_TO_ACTIVE_ELEMENT);
    settle();
    EXPECT_NEAR(offset(), 500 - 10, 1);
}

TEST_F(TimelineWindowTest, DraggingThePlayheadPastTheEdgeScrollsWhileThePointerRests) {
    const Rect area = window->getTrackAreaRect();
    const Rect ruler = window->getRulerRect();
    MouseEvent down(kit::Button::Left, {int(ruler.x1 + 100), int(ruler.y1 + 10)}, kit::mod::Left);
    moveTo({ruler.x1 + 100, ruler.y1 + 10});
    window->mouseDown(down);
    // 30 points beyond the right edge of the track area shrunk by 10: 30 points per frame.
    const kit::vec2 beyond{area.x2 - 10 + 30, ruler.y1 + 10};
    MouseEvent drag(kit::Button::Left, {int(beyond.x), int(beyond.y)}, kit::mod::Left);
    window->mouseDrag(drag);
    ASSERT_TRUE(window->isEdgeScrolling());
    EXPECT_FLOAT_EQ(window->getEdgeScrollSpeed().x, 30);
    const float before = offset();
    window->update();
    window->update();
    window->update();
    EXPECT_NEAR(offset(), before + 90, 0.5f);
    // The playhead keeps following the time under the resting pointer as the content moves (the
    // content takes each new offset at the start of the next frame).
    EXPECT_EQ(globPlayhead, utils::pxToMs(beyond.x - (area.x1 - (before + 60)), globZoom));
    MouseEvent up(kit::Button::Left, {int(beyond.x), int(beyond.y)}, 0);
    window->mouseUp(up);
    EXPECT_FALSE(window->isEdgeScrolling());
}

TEST_F(TimelineWindowTest, AnIdleFrameRendersNoRowAgain) {
    for (int r = 0; r < 12; ++r) {
        trackList->addGroup();
        const auto track = trackList->addTrack();
        for (int i = 0; i < 20; ++i) {
            auto e = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
            e->setTimes(i * 1000, i * 1000 + 800);
            track->insertElement(e);
        }
    }
    trackList->deselectAllElements();
    // More rows than fit: the content is taller than the track area.
    for (int i = 0; i < 5; ++i) {
        window->update();
        window->draw();
    }
    ASSERT_GT(window->getContentRect().height(), window->getTrackAreaRect().height());
    window->update();
    EXPECT_FALSE(window->getComposition().needsRedraw());
    EXPECT_FALSE(window->getRuler().needsRedraw());
}

TEST_F(TimelineWindowTest, RulerTicksLandWhereTheArithmeticSays) {
    window->horizontalBar.setOffset(1234);
    frame();
    const kit::Surface s = test::renderOffscreen({1280, 800}, {0, 0, 0}, [&] { window->draw(); });
    if (const char* out = std::getenv("BW_DUMP")) kit::writeImage(out, s);
    const Rect ruler = window->getRulerRect();
    const float contentLeft = window->getContentRect().x1;
    const auto ticks = TimeRuler::computeTicks(ruler.x1, window->getView().width(), contentLeft, globZoom);
    // White lines over the blue band and the magenta show strip: green tells them apart. A 1-point
    // line centred on x lights one of the two pixels it touches.
    auto brightest = [&](float x, float y) {
        int best = 0;
        for (int dx : {-1, 0}) best = std::max<int>(best, s.pixel(int(std::floor(x)) + dx, int(y))[1]);
        return best;
    };
    int checked = 0;
    for (const auto& tick : ticks) {
        if (tick.x < ruler.x1 + 2 || tick.x > ruler.x2 - 2) continue;
        // Majors reach up to y 24 of the ruler, minors only to 30; both down to its bottom.
        EXPECT_GT(brightest(tick.x, ruler.y1 + 32), 200) << tick.time;
        if (tick.major)
            EXPECT_GT(brightest(tick.x, ruler.y1 + 26), 200) << tick.time;
        else
            EXPECT_LT(brightest(tick.x, ruler.y1 + 26), 130) << tick.time;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    // Halfway between two minor ticks the band is its accent blue.
    const float between = ticks[40].x + 5;
    EXPECT_EQ(s.pixel(int(between), int(ruler.y1 + 28))[0], 0);
    EXPECT_NEAR(s.pixel(int(between), int(ruler.y1 + 28))[2], 203, 2);
}

}  // namespace
}  // namespace bw
