/*
 * Tests ScrollableWindow as it shows ProbeContent in a 200 by 200 rect at (10, 20): which scroll
 * bars appear and how they shrink the view, smooth wheel scrolling, a separate offset for each
 * content, scroll resets, a collapsed state, and the pixels it draws. The window reads the
 * fixture's rect through a pointer, so a test changes the rect and then calls resize. Contents get
 * the window's area and view rect pointers, so their children move with the scroll. The window is
 * destroyed in TearDown before the draw fixture is torn down.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "ui/ScrollableWindow.h"

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct ScrollableWindowTest : DrawFixture {
    void SetUp() override {
        DrawFixture::SetUp();
        window = std::make_unique<ScrollableWindow>(&rect);
        // The wheel is set to scroll vertically, which WheelScrollsTheContentSmoothly relies on
        // for an unmodified wheel.
        window->setWheelVertical();
    }
    void TearDown() override {
        window.reset();
        DrawFixture::TearDown();
    }

    std::shared_ptr<ProbeContent> makeContent(vec2 size) {
        // The content is built on the window's live area and view rects, so it must be made after
        // the window exists.
        auto c = std::make_shared<ProbeContent>(window->getAreaRectPointer(), window->getViewRectPointer());
        c->setSize(size);
        return c;
    }

    void frames(int n) {
        // Each update advances scroll animations by one frame.
        for (int i = 0; i < n; ++i) window->update();
    }

    // Gives the draw fixture its WIDTH by HEIGHT window size for the rest of the test.
    ScopedWindowSize windowSize{{WIDTH, HEIGHT}};
    Rect rect{10, 20, 210, 220};  // 200 x 200
    std::unique_ptr<ScrollableWindow> window;
};

TEST_F(ScrollableWindowTest, BarsAppearOnlyForTheAxesThatDoNotFit) {
    struct Case {
        vec2 content;
        bool vertical, horizontal;
        Rect view;
    } cases[] = {
        {{100, 100}, false, false, {10, 20, 210, 220}},
        {{100, 500}, true, false, {10, 20, 194, 220}},
        {{190, 500}, true, true, {10, 20, 194, 204}},  // the vertical strip makes it too wide
        {{500, 100}, false, true, {10, 20, 210, 204}},
    };
    for (const Case& c : cases) {
        // Each case builds its own window so the bar state of one case cannot carry over to the
        // next.
        ScrollableWindow w(&rect);
        auto content = std::make_shared<ProbeContent>(w.getAreaRectPointer(), w.getViewRectPointer());
        content->setSize(c.content);
        w.addContent(content);
        EXPECT_EQ(w.verticalBar.shown, c.vertical) << c.content.x << " x " << c.content.y;
        EXPECT_EQ(w.horizontalBar.shown, c.horizontal) << c.content.x << " x " << c.content.y;
        EXPECT_EQ(w.getViewRect(), c.view) << c.content.x << " x " << c.content.y;
        EXPECT_EQ(w.getAreaRect(), Rect(10, 20, 10 + c.content.x, 20 + c.content.y));
        // The off-screen buffer is sized to the view, not to the content.
        EXPECT_EQ(w.getBuffer()->size(), kit::ivec2(c.view.width(), c.view.height()));
    }
}

TEST_F(ScrollableWindowTest, WheelScrollsTheContentSmoothly) {
    auto content = makeContent({200, 1000});
    auto probe = std::make_shared<ProbeComponent>(content->getAreaRect(), content->getViewportRect(),
                                                  vec2{0, 0}, vec2{10, 10});
    content->add(probe);
    window->addContent(content);

    // The last argument is the wheel amount; -1 is one notch downwards, which settles 100 pixels
    // down.
    kit::MouseEvent wheel = mouseAt(50, 50, 0, -1);  // towards the user: down
    window->mouseWheel(wheel);
    // The window does not mark the wheel handled, and the contents still receive it.
    EXPECT_FALSE(wheel.handled());
    EXPECT_EQ(probe->log, std::vector<std::string>{"wheel"});  // the contents still get it
    frames(60);
    EXPECT_EQ(window->getScrollOffset(), vec2(0, 100));
    EXPECT_EQ(content->getScrollOffset(), vec2(0, 100));
    // The area rect moves up by the offset, so the probe placed at content y 0 now sits at screen
    // y -80.
    EXPECT_EQ(window->getAreaRect().y1, 20 - 100);
    EXPECT_EQ(probe->getPosition().y, 20 - 100);

    // Other contents keep their own offset; switching back restores it.
    auto other = makeContent({100, 100});
    window->addContent(other);
    // A new content becomes the active one and starts at offset 0 with no bar, because 100 by 100
    // fits.
    EXPECT_EQ(window->getScrollOffset(), vec2(0, 0));
    EXPECT_FALSE(window->verticalBar.shown);
    window->setActiveContent(0);
    EXPECT_EQ(window->getScrollOffset(), vec2(0, 100));
    EXPECT_EQ(window->getAreaRect().y1, -80);
    EXPECT_TRUE(window->verticalBar.shown);

    // A pending reset zeroes the offset on the next frame and clears the flag; the area rect
    // catches up one frame later.
    content->setScrollResetPending(true);
    frames(1);
    EXPECT_EQ(window->getScrollOffset(), vec2(0, 0));
    EXPECT_FALSE(content->isScrollResetPending());
    frames(1);
    EXPECT_EQ(window->getAreaRect().y1, 20);
}

TEST_F(ScrollableWindowTest, ShrinkingTheContentDropsTheBarAndItsOffset) {
    auto content = makeContent({200, 1000});
    window->addContent(content);
    // setOffset jumps with no animation, so one frame is enough to move the area rect by 300.
    window->verticalBar.setOffset(300);
    frames(1);
    EXPECT_EQ(window->getAreaRect().y1, 20 - 300);

    // At 150 high the content fits, so the bar hides, the offset goes back to 0 and the view takes
    // the whole rect again.
    content->setSize({200, 150});
    frames(1);
    EXPECT_FALSE(window->verticalBar.shown);
    EXPECT_EQ(window->getScrollOffset().y, 0);
    EXPECT_EQ(window->getAreaRect(), Rect(10, 20, 210, 170));
    EXPECT_EQ(window->getViewRect(), rect);
}

TEST_F(ScrollableWindowTest, DisabledHorizontalBarKeepsXAtZero) {
    window->horizontalBar.disabled = true;
    auto content = makeContent({5000, 100});
    window->addContent(content);
    // Shift with the horizontal bar's wheelShift set would normally scroll sideways, but a
    // disabled bar neither shows nor moves, even for content 5000 wide.
    kit::MouseEvent shiftWheel = mouseAt(50, 50, kit::mod::Shift, -3);
    window->horizontalBar.wheelShift = true;
    window->mouseWheel(shiftWheel);
    frames(30);
    EXPECT_FALSE(window->horizontalBar.shown);
    EXPECT_EQ(window->getScrollOffset(), vec2(0, 0));
    EXPECT_EQ(window->getViewRect(), rect);
}

TEST_F(ScrollableWindowTest, AlwaysShownBarReservesItsStrip) {
    // The strip is reserved while shown stays false, so the view is 184 wide although the content
    // fits.
    window->verticalBar.alwaysShown = true;
    auto content = makeContent({100, 100});
    window->addContent(content);
    EXPECT_FALSE(window->verticalBar.shown);
    EXPECT_EQ(window->getViewRect(), Rect(10, 20, 194, 220));
}

TEST_F(ScrollableWindowTest, ACollapsedWindowIgnoresEverythingUntilResized) {
    auto content = makeContent({100, 500});
    auto probe = std::make_shared<ProbeComponent>(content->getAreaRect(), content->getViewportRect(),
                                                  vec2{0, 0}, vec2{10, 10});
    content->add(probe);
    window->addContent(content);
    const int updates = probe->updates;

    // A rect 1 pixel wide collapses the window; mouse, key, update and draw calls then reach
    // neither the probe nor the content.
    rect = {10, 20, 11, 220};
    window->resize();
    EXPECT_TRUE(window->isCollapsed());
    kit::MouseEvent e = mouseAt(10, 30, kit::mod::Left);
    window->mouseDown(e);
    kit::KeyEvent k(kit::key::Tab, '\t', 0);
    window->keyDown(k);
    window->update();
    const int draws = content->draws;
    window->draw();
    EXPECT_TRUE(probe->log.empty());
    EXPECT_EQ(probe->updates, updates);
    EXPECT_EQ(content->draws, draws);
    // litBounds returns an inverted area when no pixel is lit.
    EXPECT_EQ(litBounds(render()), kit::Area(256, 256, 0, 0));  // nothing lit

    rect = {10, 20, 210, 220};
    // Restoring the size ends the collapse, and the same press now reaches the probe.
    window->resize();
    EXPECT_FALSE(window->isCollapsed());
    window->mouseDown(e);
    EXPECT_EQ(probe->log.size(), 1u);
}

TEST_F(ScrollableWindowTest, DrawsTheScrolledBufferAndTheBar) {
    auto content = makeContent({200, 1000});
    content->setBackgroundColor({0, 0, 1, 1});
    auto probe = std::make_shared<ProbeComponent>(content->getAreaRect(), content->getViewportRect(),
                                                  vec2{0, 150}, vec2{50, 20});
    probe->fill = {1, 0, 0, 1};
    content->add(probe);
    window->addContent(content);
    // Offset 100 moves content y 150 to window y 50; the window's top edge at y 20 puts it at
    // screen y 70.
    window->verticalBar.setOffset(100);
    frames(1);
    window->draw();
    const kit::Surface s = render();
    // The red band at content y 150..170 shows at window y 50..70, that is screen y 70..90.
    EXPECT_EQ(s.pixel(15, 75)[0], 255);
    EXPECT_EQ(s.pixel(15, 69)[2], 255);
    EXPECT_EQ(s.pixel(15, 91)[2], 255);
    // The bar's track strip right of the view, and the thumb inside it.
    EXPECT_EQ(s.pixel(195, 25)[0], static_cast<uint8_t>(0.08f * 255 + 0.5f));
    // The thumb starts below the window top at 20 and the 16-pixel back button, plus thumbPosition
    // along the track.
    const int thumbTop = static_cast<int>(20 + 16 + window->verticalBar.thumbPosition);
    EXPECT_NEAR(s.pixel(202, thumbTop + 5)[0], 0.159f * 255, 1);
}

}  // namespace
}  // namespace bw::test
