// Moving elements with the mouse: the hold before small drags change times, Ctrl presses, moving
// a block across rows (also past the last row), copies and cancels, and the clipboard with paste,
// duplicate and the cancel of a paste. Each gesture is one undo step.

#include "ElementToolsTestSupport.h"

#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/ImgElement.h"
#include "model/KxSolidElement.h"
#include "support/TempDir.h"

#include <fstream>

namespace bw::test {
namespace {

constexpr int KEY_ESCAPE = 27;

class ElementMouseMovingTest : public ElementToolsTest {};

TEST_F(ElementMouseMovingTest, SmallQuickDragsKeepTheirTimes) {
    addTracks(2);
    struct Case {
        int dx;          // px travelled to the right
        double seconds;  // since the drag started
        int32_t shift;   // ms the element moved
    };
    // 100 ms per 10 px at this zoom; the hold needs both: under 10 px and under 0.3 s.
    for (const Case& c : {Case{5, 0.1, 0}, Case{9, 0.29, 0}, Case{5, 0.31, 50}, Case{10, 0.1, 100}}) {
        auto e = addElement(0, 3000, 4000, true);
        settle();
        press(at(3500, 0));
        drag(at(3500, 0));  // starts the move at the press point
        ASSERT_TRUE(moving().isActive());
        now += c.seconds;
        drag(at(3500, 0) + kit::ivec2(c.dx, 0));
        release(at(3500, 0) + kit::ivec2(c.dx, 0));
        ASSERT_EQ(spans(0).size(), 1u);
        EXPECT_EQ(spans(0)[0], Span(3000 + c.shift, 4000 + c.shift)) << c.dx << " px " << c.seconds << " s";
        track(0)->selectAllElements();
        trackList->deleteSelectedElements(true);
    }
}

TEST_F(ElementMouseMovingTest, AnElementDraggedToTheRightEdgePassesUnderTheScrollBar) {
    addTracks(2);
    auto e = std::dynamic_pointer_cast<KxSolidElement>(addElement(0, 3000, 4000, true));
    e->setColor({0, 1, 0});
    settle();
    const kit::Rect bar = window->verticalBar.barRect;
    ASSERT_GT(bar.width(), 0);
    press(at(3500, 0));
    drag(at(3500, 0));
    now += 1;
    // The element's middle 20 px left of the bar: its right half lies over the bar's strip.
    drag({int(bar.x1) - 20, y(0)});
    for (int i = 0; i < 40; ++i) frame();  // the dragged row eases into place
    const kit::Surface s = drawWithOverlay();
    const auto greenIn = [&s](int x1, int x2) {
        int n = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = x1; x < x2; ++x)
                if (const auto p = s.pixel(x, y); p[1] > 150 && p[0] < 80 && p[2] < 80) ++n;
        return n;
    };
    EXPECT_GT(greenIn(int(bar.x1) - 15, int(bar.x1)), 0);
    EXPECT_EQ(greenIn(int(bar.x1), int(bar.x2)), 0);
    release({int(bar.x1) - 20, y(0)});
}

TEST_F(ElementMouseMovingTest, CtrlPressOnAnUnselectedElementDoesNotArmWhileSomethingIsSelected) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000, true);
    auto b = addElement(0, 5000, 6000, false);
    press(at(5500, 0), MOD_CTRL);
    EXPECT_FALSE(moving().isPressed());
    release(at(5500, 0), MOD_CTRL);
    press(at(1500, 0), MOD_CTRL);  // the selected one may be dragged with Ctrl
    EXPECT_TRUE(moving().isPressed());
    release(at(1500, 0), MOD_CTRL);
    b->selected = false;
    a->selected = false;
    press(at(5500, 0));
    EXPECT_TRUE(moving().isPressed());
    release(at(5500, 0));
}

TEST_F(ElementMouseMovingTest, BlockKeepsItsRowDistanceAndRowsPastTheLastAreDropped) {
    struct Case {
        size_t tracks;
        std::vector<size_t> landed;  // rows holding an element afterwards
    };
    for (const Case& c : {Case{8, {5, 7}}, Case{6, {5}}}) {
        SCOPED_TRACE(c.tracks);
        TearDown();
        SetUp();
        globTracksCollapsed = true;
        addTracks(c.tracks);
        auto a = addElement(2, 1000, 2000, true);
        auto b = addElement(4, 1500, 2500, true);
        settle();
        const int32_t steps = history->getUndoCount();
        press(at(1200, 2));
        drag(at(1200, 3));
        now += 1;
        drag(at(1700, 5));  // 500 ms later, three rows down
        if (c.tracks == 6) {
            // The second group hangs below the last row as a free 40 px row, with its shadow.
            const MovingGroup& g = moving().getGroups()[4];
            EXPECT_EQ(g.mode, MovingGroup::MODE_BELOW);
            EXPECT_FLOAT_EQ(g.targetHeight, 40);
            EXPECT_LT(g.targetOpacity, 1);
        }
        release(at(1700, 5));
        for (size_t i = 0; i < c.tracks; ++i) {
            const bool expected = std::find(c.landed.begin(), c.landed.end(), i) != c.landed.end();
            EXPECT_EQ(!spans(i).empty(), expected) << "row " << i;
        }
        EXPECT_EQ(spans(5), (std::vector<Span>{{1500, 2500}}));
        if (c.tracks == 8) {
            EXPECT_EQ(spans(7), (std::vector<Span>{{2000, 3000}}));
        }
        // One gesture, one step: undo brings both back to their rows and times.
        EXPECT_EQ(history->getUndoCount(), steps + 1);
        undo();
        EXPECT_EQ(spans(2), (std::vector<Span>{{1000, 2000}}));
        EXPECT_EQ(spans(4), (std::vector<Span>{{1500, 2500}}));
        EXPECT_TRUE(spans(5).empty());
    }
}

TEST_F(ElementMouseMovingTest, CtrlCopiesAndEscapeRestores) {
    addTracks(2);
    auto a = addElement(0, 1000, 2000, true);
    a->active = true;
    settle();
    // Released with Ctrl: the original stays and a copy lands on the second row.
    press(at(1500, 0), MOD_CTRL);
    drag(at(1500, 1), MOD_CTRL);
    now += 1;
    drag(at(4500, 1), MOD_CTRL);
    EXPECT_EQ(moving().getCopySnapTimes(), (std::vector<int32_t>{1000, 2000}));
    release(at(4500, 1), MOD_CTRL);
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}}));
    EXPECT_EQ(spans(1), (std::vector<Span>{{4000, 5000}}));
    // A move puts copies in place of the taken elements; only the new copy is selected.
    a = track(0)->getElements()[0];
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(track(1)->getElements()[0]->selected);

    // Escape with Ctrl held: the original back, no copy.
    select({a});
    press(at(1500, 0), MOD_CTRL);
    drag(at(1500, 1), MOD_CTRL);
    now += 1;
    drag(at(8500, 1), MOD_CTRL);
    EXPECT_TRUE(spans(0).empty());
    EXPECT_TRUE(keyDown(KEY_ESCAPE, MOD_CTRL).handled());
    release(at(8500, 1), MOD_CTRL);
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}}));
    EXPECT_EQ(spans(1), (std::vector<Span>{{4000, 5000}}));

    // Escape without Ctrl: the moved element returns to its row and time.
    select({track(0)->getElements()[0]});
    press(at(1500, 0));
    drag(at(1500, 1));
    now += 1;
    drag(at(8500, 1));
    EXPECT_TRUE(keyDown(KEY_ESCAPE).handled());
    EXPECT_FALSE(moving().isActive());
    release(at(8500, 1));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}}));
    EXPECT_EQ(spans(1), (std::vector<Span>{{4000, 5000}}));
}

TEST_F(ElementMouseMovingTest, ShiftKeepsTheTimesAndTurnsTheLinesOrange) {
    addTracks(2);
    addElement(0, 1000, 2000, true);
    press(at(1500, 0));
    drag(at(1500, 0));
    now += 1;
    drag(at(3500, 1));
    keyDown(0, MOD_SHIFT);
    EXPECT_EQ(moving().getStartLineColor().target, ElementMouseMoving::LINE_SHIFT);
    EXPECT_EQ(moving().getMoveTime(), 1500);  // back to its grab time at once
    keyUp(0);
    EXPECT_EQ(moving().getStartLineColor().target, ElementMouseMoving::LINE_COLOR);
    keyDown(0, MOD_SHIFT);
    release(at(3500, 1), MOD_SHIFT);
    EXPECT_EQ(spans(1), (std::vector<Span>{{1000, 2000}}));
}

TEST_F(ElementMouseMovingTest, PasteFollowsThePointerAndTheNextClickDropsIt) {
    addTracks(3);
    auto a = addElement(0, 1000, 2000, true);
    auto b = addElement(1, 1500, 2500, true);
    a->active = true;
    settle();
    const int32_t steps = history->getUndoCount();
    keyDown('c', MOD_CTRL);
    keyUp('c');
    EXPECT_EQ(moving().getClipboard().size(), 3u);
    // The pointer away from the anchor: the anchor's centre is grabbed.
    move(at(10000, 1));
    keyDown('v', MOD_CTRL);
    keyUp('v', MOD_CTRL);
    EXPECT_TRUE(moving().isPasting());
    EXPECT_FALSE(a->selected);
    move(at(20000, 1));
    const auto click = press(at(20000, 1));
    EXPECT_TRUE(click.handled());  // no other tool acts on the click that drops
    release(at(20000, 1));
    EXPECT_FALSE(moving().isActive());
    // The anchor's centre (1500) came under the pointer on row 1, and the second row follows.
    EXPECT_EQ(spans(1), (std::vector<Span>{{1500, 2500}, {19500, 20500}}));
    EXPECT_EQ(spans(2), (std::vector<Span>{{20000, 21000}}));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}}));
    EXPECT_EQ(history->getUndoCount(), steps + 1);

    // The clipboard kept its own copies: a second paste adds again, also when the click that drops
    // it lands on an element and the pointer travels a little before the release.
    move(at(1800, 1));
    keyDown('v', MOD_CTRL);
    press(at(1800, 1));
    drag(at(1830, 1));
    release(at(1830, 1));
    EXPECT_EQ(spans(2), (std::vector<Span>{{1830, 2830}, {20000, 21000}}));
    EXPECT_EQ(spans(1).front(), Span(1330, 2330));
}

TEST_F(ElementMouseMovingTest, DuplicateOverTheAnchorKeepsTheGrabPointAndEscapeWithCtrlDiscards) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000, true);
    a->active = true;
    settle();
    move(at(1200, 0));
    keyDown('d', MOD_CTRL);
    ASSERT_TRUE(moving().isPasting());
    move(at(5200, 0));
    EXPECT_EQ(moving().getGroups()[0].timeOffset, 4000);  // grabbed where the pointer was
    EXPECT_TRUE(keyDown(KEY_ESCAPE, MOD_CTRL).handled());
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}}));

    // The pointer away from the anchor: its centre comes under the pointer.
    select({a});
    keyDown('d', MOD_CTRL);
    press(at(5200, 0));
    release(at(5200, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}, {4700, 5700}}));
}

// Cancelling a paste after Ctrl was released used to drop the block where it was copied from,
// overwriting what lies there now.
TEST_F(ElementMouseMovingTest, CancelledPasteInsertsNothingAfterCtrlWasReleased) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000, true);
    a->active = true;
    keyDown('c', MOD_CTRL);
    track(0)->selectAllElements();
    trackList->deleteSelectedElements(true);
    auto current = addElement(0, 500, 2500, false);
    settle();
    const int32_t steps = history->getUndoCount();

    struct Case {
        int key;
        bool releaseCtrl;
    };
    for (const Case& c : {Case{'v', true}, Case{'d', true}, Case{'v', false}}) {
        move(at(9000, 0));
        if (c.key == 'd') select({current});
        keyDown(c.key, MOD_CTRL);
        ASSERT_TRUE(moving().isPasting());
        if (c.releaseCtrl) keyUp(c.key);  // Ctrl up: the copy mode is gone
        EXPECT_TRUE(keyDown(KEY_ESCAPE).handled());
        keyUp(KEY_ESCAPE);
        EXPECT_FALSE(moving().isActive());
        ASSERT_EQ(track(0)->getElements().size(), 1u) << char(c.key);
        EXPECT_EQ(track(0)->getElements()[0], current);
        EXPECT_EQ(spans(0), (std::vector<Span>{{500, 2500}}));
    }
    EXPECT_EQ(history->getUndoCount(), steps);
}

TEST_F(ElementMouseMovingTest, CopyWithoutSelectionEmptiesTheClipboard) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000, true);
    keyDown('c', MOD_CTRL);
    ASSERT_FALSE(moving().getClipboard().empty());
    a->selected = false;
    pushAction(ACTION_COPY);
    frame();
    EXPECT_TRUE(moving().getClipboard().empty());
    a->selected = true;
    pushAction(ACTION_PASTE);
    frame();
    EXPECT_FALSE(moving().isActive());
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(spans(0).size(), 1u);
}

TEST_F(ElementMouseMovingTest, CutThenPaste) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000, true);
    settle();
    const int32_t steps = history->getUndoCount();
    pushAction(ACTION_CUT);
    frame();
    settle();
    EXPECT_TRUE(spans(0).empty());
    EXPECT_EQ(history->getUndoCount(), steps + 1);
    move(at(7500, 0));
    pushAction(ACTION_PASTE);
    frame();
    press(at(7500, 0));
    release(at(7500, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{7000, 8000}}));
    EXPECT_EQ(history->getUndoCount(), steps + 2);
}

TEST_F(ElementMouseMovingTest, ACutImageKeepsItsPictureUntilPasted) {
    TempDir dir;
    const auto savedTmp = globTmpDir;
    globTmpDir = dir / "tmp";
    const auto file = dir / "picture.png";
    std::ofstream(file) << "picture";
    auto surface = std::make_shared<kit::Surface>(8, 4, false);
    surface->fill({200, 20, 10, 255});
    ImageStore& store = trackList->getImageStore();
    const int32_t id =
        store.addImage(file, kit::readImageFile(file), ImageFingerprint::compute(*surface), surface, nullptr);
    const auto inStore = [&] {
        const auto& entries = store.getEntries();
        return std::any_of(entries.begin(), entries.end(),
                           [id](const ImageStoreEntry& e) { return e.id == id; });
    };
    addTracks(1);
    auto img = std::make_shared<ImgElement>(id, 1.0f, 0.0f, false, &store);
    img->startTime = 1000;
    img->endTime = 2000;
    track(0)->insertElement(img);

    pushAction(ACTION_CUT);
    frame();
    trackList->removeUnusedImages();
    EXPECT_TRUE(spans(0).empty());
    EXPECT_TRUE(inStore());
    move(at(4500, 0));
    pushAction(ACTION_PASTE);
    frame();
    press(at(4500, 0));
    release(at(4500, 0));
    ASSERT_EQ(spans(0), (std::vector<Span>{{4000, 5000}}));
    EXPECT_EQ(track(0)->getElements()[0]->getImageId(), id);
    EXPECT_TRUE(inStore());
    globTmpDir = savedTmp;
}

}  // namespace
}  // namespace bw::test
