// The pointer and tooltip on a fake window (its size, its two mouse signals) and a hand-driven clock:
// switching the system pointer, the tooltip's delay, fades and placement, the widgets' tooltip offers,
// and, with the renderer, what is drawn.

#include "ui/Cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DrawTestSupport.h"
#include "core/Globals.h"
#include "ui/TooltipRequest.h"

namespace bw {
namespace {

struct FakeWindow {
    FakeWindow() = default;
    explicit FakeWindow(kit::ivec2 windowSize) : size(windowSize) {}

    kit::ivec2 size{400, 300};
    Cursor::MouseSignal moved;
    Cursor::MouseSignal dragged;
    double clock = 0;
    std::vector<std::string> pointerCalls;

    std::unique_ptr<Cursor> makeCursor() {
        auto cursor =
            std::make_unique<Cursor>([this] { return size; }, moved, dragged, [this] { return clock; });
        cursor->setup([this] { pointerCalls.push_back("show"); }, [this] { pointerCalls.push_back("hide"); });
        return cursor;
    }
    void move(int x, int y) {
        kit::MouseEvent e(kit::Button::None, {x, y}, 0);
        moved.emit(e);
    }
    void drag(int x, int y) {
        kit::MouseEvent e(kit::Button::Left, {x, y}, 0);
        dragged.emit(e);
    }
};

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        globCursorId = -1;
        cursor = window.makeCursor();
        window.move(50, 50);
    }
    void TearDown() override {
        cursor.reset();
        globCursorId = -1;
    }

    // Frames until the tooltip is fully shown, starting from a set tooltip at the current clock.
    void showTooltip(const std::string& text, const kit::Rect& rect) {
        cursor->setTooltip(text, rect);
        window.clock += 0.31;
        for (int i = 0; i < 5; ++i) cursor->update();
        ASSERT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_SHOWN);
    }

    FakeWindow window;
    std::unique_ptr<Cursor> cursor;
    const kit::Rect button{40, 40, 80, 60};
};

TEST_F(CursorTest, EveryPointerPictureLoadsAtAboutTwiceItsDrawnSize) {
    for (int32_t id = 0; id <= 8; ++id) {
        ASSERT_TRUE(Cursor::hasImage(id)) << id;
        const Cursor::PointerImage& image = Cursor::images().at(id);
        EXPECT_NEAR(image.picture->width(), 2 * image.rect.width(), 2) << image.name;
        EXPECT_NEAR(image.picture->height(), 2 * image.rect.height(), 2) << image.name;
    }
    EXPECT_FALSE(Cursor::hasImage(9));
    EXPECT_FALSE(Cursor::hasImage(-1));
}

TEST_F(CursorTest, SystemPointerFollowsTheCursorId) {
    struct Step {
        int32_t id;
        kit::ivec2 mouse;
        std::vector<std::string> calls;  // pointer calls made by this frame
        bool hidden;
        int32_t idAfter;
    };
    const std::vector<Step> steps = {
        {3, {50, 50}, {"hide"}, true, 3},     // text pointer: hidden once
        {3, {60, 50}, {}, true, 3},           // same id again: nothing
        {0, {60, 50}, {}, true, 0},           // another image: stays hidden, no second hide
        {-1, {60, 50}, {"show"}, false, -1},  // the system pointer back
        {9, {60, 50}, {"show"}, false, 9},    // no image for 9: shown (asked on every change of id)
        {3, {60, 50}, {"hide"}, true, 3},     //
        {3, {400, 50}, {"show"}, false, -1},  // right of the window: the id drops to -1
        {3, {10, 299}, {"hide"}, true, 3},    // last row is still inside
        {3, {10, -1}, {"show"}, false, -1},   // above the window
    };
    for (const Step& s : steps) {
        window.pointerCalls.clear();
        globCursorId = s.id;
        window.move(s.mouse.x, s.mouse.y);
        cursor->update();
        EXPECT_EQ(window.pointerCalls, s.calls) << "id " << s.id;
        EXPECT_EQ(cursor->systemPointerHidden(), s.hidden) << "id " << s.id;
        EXPECT_EQ(globCursorId, s.idAfter) << "id " << s.id;
    }
    // An id without an image coming from an image shows the system pointer again.
    globCursorId = 12;
    window.move(20, 20);
    window.pointerCalls.clear();
    cursor->update();
    EXPECT_EQ(window.pointerCalls, std::vector<std::string>{"show"});
}

TEST_F(CursorTest, TooltipWaitsThenFadesInOverFiveFrames) {
    cursor->setTooltip("Play", button);
    window.clock = 0.3;
    cursor->update();
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_PENDING);
    EXPECT_EQ(cursor->tooltipAlpha(), 0);

    window.clock = 0.31;
    std::vector<float> alphas;
    for (int i = 0; i < 6; ++i) {
        cursor->update();
        alphas.push_back(cursor->tooltipAlpha());
    }
    const std::vector<float> expected{0.2f, 0.4f, 0.6f, 0.8f, 1, 1};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1e-5) << i;
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_SHOWN);
}

TEST_F(CursorTest, RepeatedOffersKeepTheDelayAndOtherOffersRestartIt) {
    cursor->setTooltip("Play", button);
    window.clock = 0.2;
    window.move(60, 50);
    cursor->setTooltip("Play", button);  // a move inside the same button
    window.clock = 0.35;
    cursor->update();
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_FADING_IN);

    struct Offer {
        const char* what;
        std::string text;
        kit::Rect rect;
        bool repeatRestarts;
    };
    for (const Offer& o :
         {Offer{"other text", "Stop", button, false}, Offer{"other rect", "Play", {40, 40, 80, 61}, false},
          Offer{"non-ASCII text", "Pl\xc3\xa4y", button, true}}) {
        cursor->setTooltip("Play", button);
        showTooltip("Play", button);
        const double now = window.clock;
        cursor->setTooltip(o.text, o.rect);
        EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_PENDING) << o.what;
        EXPECT_EQ(cursor->tooltipAlpha(), 0) << o.what;
        // A stored text with "?" never equals the offered one, so the delay restarts every time.
        window.clock = now + 0.2;
        cursor->setTooltip(o.text, o.rect);
        window.clock = now + 0.45;
        cursor->update();
        EXPECT_EQ(cursor->tooltipState(),
                  o.repeatRestarts ? Cursor::TOOLTIP_PENDING : Cursor::TOOLTIP_FADING_IN)
            << o.what;
    }
    EXPECT_EQ(cursor->tooltipText(), "Pl??y");
}

TEST_F(CursorTest, LeavingOrDraggingFadesTheTooltipOut) {
    // Leaving the button while it is shown: five frames down to nothing.
    showTooltip("Play", button);
    window.move(80, 60);  // the edge still counts as inside
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_SHOWN);
    window.move(81, 60);
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_FADING_OUT);
    int frames = 0;
    while (cursor->tooltipState() != Cursor::TOOLTIP_NONE && frames < 10) {
        cursor->update();
        ++frames;
    }
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_EQ(cursor->tooltipText(), "");
    EXPECT_EQ(cursor->tooltipAlpha(), 0);

    // Leaving before the delay: dropped at the next frame, never visible.
    window.move(50, 50);
    cursor->setTooltip("Play", button);
    window.move(100, 100);
    cursor->update();
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_NONE);

    // A drag, even inside the button, fades a shown tooltip and moves the mouse.
    window.move(50, 50);
    showTooltip("Play", button);
    window.drag(55, 50);
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_FADING_OUT);
    EXPECT_EQ(cursor->mousePos(), kit::vec2(55, 50));
}

TEST_F(CursorTest, EmptyTooltipRemovesAShownOne) {
    showTooltip("Play", button);
    cursor->setTooltip("", {0, 0, 10, 10});
    EXPECT_EQ(cursor->tooltipText(), "");
    EXPECT_EQ(cursor->tooltipAlpha(), 0);
    // Moving out of the rectangle of an empty tooltip does not start a fade.
    window.move(200, 200);
    EXPECT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_PENDING);
}

TEST_F(CursorTest, TooltipBoxHangsBelowThePointerAndStaysInTheWindow) {
    const kit::vec2 text = Draw::measureMultilineText("Play", 13);
    const float w = text.x + 10;
    const float h = text.y + 6;
    struct Case {
        const char* what;
        kit::ivec2 mouse;
        kit::Rect box;
    };
    const std::vector<Case> cases = {
        {"plain", {50, 50}, {50, 70, 50 + w, 70 + h}},
        {"near the bottom", {50, 295}, {50, 285 - h, 50 + w, 285}},
        {"near the right", {395, 50}, {400 - w, 70, 400, 70 + h}},
        {"bottom-right corner", {399, 299}, {400 - w, 289 - h, 400, 289}},
    };
    for (const Case& c : cases) {
        window.move(c.mouse.x, c.mouse.y);
        cursor->setTooltipAtMouse("Play");
        EXPECT_EQ(cursor->tooltipHotRect(), kit::Rect(-5, -5, 5, 5).offset(kit::vec2(c.mouse)));
        window.clock += 1;
        cursor->update();
        ASSERT_EQ(cursor->tooltipState(), Cursor::TOOLTIP_FADING_IN) << c.what;
        const kit::Rect& b = cursor->tooltipBox();
        EXPECT_NEAR(b.x1, c.box.x1, 1e-3) << c.what;
        EXPECT_NEAR(b.y1, c.box.y1, 1e-3) << c.what;
        EXPECT_NEAR(b.x2, c.box.x2, 1e-3) << c.what;
        EXPECT_NEAR(b.y2, c.box.y2, 1e-3) << c.what;
    }
    // A text of two lines is measured as two lines.
    window.move(50, 50);
    cursor->setTooltipAtMouse("one\ntwo");
    window.clock += 1;
    cursor->update();
    EXPECT_GT(cursor->tooltipBox().height(), h + 5);
}

TEST_F(CursorTest, WidgetOffersReachTheCursorUntilItIsGone) {
    TooltipRequest::offer("From a widget", button);
    EXPECT_EQ(cursor->tooltipText(), "From a widget");
    EXPECT_EQ(cursor->tooltipHotRect(), button);
    cursor.reset();
    TooltipRequest::offer("After", button);  // no receiver left: must not touch the freed cursor
}

// ---------------------------------------------------------------- drawing

class CursorDrawTest : public test::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        globCursorId = -1;
        cursor = window.makeCursor();
    }
    void TearDown() override {
        cursor.reset();
        globCursorId = -1;
        DrawFixture::TearDown();
    }

    FakeWindow window{kit::ivec2{256, 256}};
    std::unique_ptr<Cursor> cursor;
};

TEST_F(CursorDrawTest, DrawsThePointerImageCentredAtTheMouse) {
    window.move(100, 100);
    globCursorId = 3;  // the text beam, 9 x 18 around the mouse
    cursor->update();
    cursor->draw();
    const kit::Area area = litBounds(render());
    EXPECT_GE(area.x1, 95);
    EXPECT_LE(area.x2, 105);
    EXPECT_GE(area.y1, 91);
    EXPECT_LE(area.y2, 109);
    EXPECT_GT(area.width(), 3);
    EXPECT_GT(area.height(), 12);
}

TEST_F(CursorDrawTest, DrawsNothingForTheSystemPointerOrAnIdWithoutImage) {
    window.move(100, 100);
    for (int32_t id : {-1, 9}) {
        globCursorId = id;
        cursor->update();
        cursor->draw();
    }
    const kit::Area area = litBounds(render());
    EXPECT_TRUE(area.width() <= 0 && area.height() <= 0);
}

TEST_F(CursorDrawTest, DrawsAShownTooltipAsABoxWithText) {
    Draw::clear({0.5f, 0.5f, 0.5f});
    window.move(20, 20);
    cursor->setTooltip("Tip", {10, 10, 30, 30});
    window.clock = 1;
    for (int i = 0; i < 6; ++i) cursor->update();
    cursor->draw();
    const kit::Surface s = render();
    const kit::Rect& b = cursor->tooltipBox();
    EXPECT_EQ(b.x1, 20);
    EXPECT_EQ(b.y1, 40);
    // Near-black background inside, white text pixels near the left, the shadow darkening the grey
    // below right.
    const auto inside = s.pixel(static_cast<int>(b.x2) - 2, static_cast<int>(b.y1) + 2);
    EXPECT_NEAR(inside[0], 0.08 * 255, 3);
    bool white = false;
    for (int y = static_cast<int>(b.y1); y < static_cast<int>(b.y2); ++y)
        for (int x = static_cast<int>(b.x1) + 5; x < static_cast<int>(b.x1) + 15; ++x)
            white = white || s.pixel(x, y)[0] > 200;
    EXPECT_TRUE(white);
    EXPECT_LT(s.pixel(static_cast<int>(b.x2) + 1, static_cast<int>(b.y2) + 2)[0], 110);
    EXPECT_GT(s.pixel(static_cast<int>(b.x2) + 5, static_cast<int>(b.y2) + 6)[0], 120);
}

}  // namespace
}  // namespace bw
