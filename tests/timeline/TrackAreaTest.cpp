// The track area and its tool chain: content width, the empty-view hint, Escape routing through the
// slots, the selection origin kept valid, track headers (widths, shortening, name editing, selection
// with Ctrl and Shift) and reordering (drop index, arm delay, plain and Ctrl drops), and the pixels
// of the header colours and the drop line.

#include "timeline/Composition.h"

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/KxFlashElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "model/ModelPainter.h"
#include "model/TrackList.h"
#include "support/OffscreenRender.h"
#include "timeline/SelectionOrigin.h"
#include "timeline/TimelinePainter.h"
#include "timeline/TimelineWindow.h"
#include "timeline/TimelineWindowFixture.h"
#include "timeline/TrackEventManager.h"
#include "timeline/TrackHandle.h"
#include "timeline/TrackHandleEditing.h"
#include "timeline/TrackHandleMoving.h"
#include "timeline/TrackHandleSelection.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"
#include "utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using kit::KeyEvent;
using kit::MouseEvent;
using kit::Rect;

constexpr int KEY_ESCAPE = 27;
constexpr int KEY_ENTER = 13;

class TrackAreaTest : public test::TimelineWindowFixture {
protected:
    void SetUp() override {
        TimelineWindowFixture::SetUp();
        moving()->setClock([this] { return now; });
        frame();
    }

    TrackHandleMoving* moving() { return area().getHandleMoving(); }
    // Adds groups of the given type codes, named "g0", "g1", ...
    void addGroups(const std::vector<int32_t>& codes) {
        for (int32_t code : codes) {
            trackList->newTrack(DeviceType(code));
            auto g = trackList->getGroups().back();
            g->setName("g" + std::to_string(trackList->getGroupCount() - 1));
            if (auto* h = handle(*g)) h->updateName();
        }
        trackList->deselectGroups();
        frame();
    }
    static TrackHandle* handle(const TrackGroup& g) { return TrackHandleEditing::handleOf(g); }
    TrackHandle* handle(size_t i) { return handle(*trackList->getGroups()[i]); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& g : trackList->getGroups()) out.push_back(g->getName());
        return out;
    }
    kit::ivec2 onHandle(size_t i) {
        const Rect& b = handle(i)->getBounds();
        return {int(b.x1 + 10), int(b.y1 + 7)};
    }
    MouseEvent mouse(kit::ivec2 p, unsigned mods = 0, kit::Button button = kit::Button::Left) {
        return MouseEvent(button, p, mods);
    }
    void press(kit::ivec2 p, unsigned mods = 0) {
        auto e = mouse(p, mods);
        area().mouseDown(e);
    }
    void drag(kit::ivec2 p, unsigned mods = 1) {
        auto e = mouse(p, mods);
        area().mouseDrag(e);
    }
    bool release(kit::ivec2 p, unsigned mods = 0) {
        auto e = mouse(p, mods);
        area().mouseUp(e);
        return e.handled();
    }
    void click(kit::ivec2 p, unsigned mods = 0) {
        press(p, mods);
        release(p, mods);
    }
    std::vector<bool> selected() {
        std::vector<bool> out;
        for (const auto& g : trackList->getGroups()) out.push_back(g->isSelected());
        return out;
    }

    double now = 100;
};

TEST_F(TrackAreaTest, ContentWidthFollowsShowAndMusic) {
    const float W = window->getTrackAreaRect().width();
    struct Case {
        int32_t music, showEnd;
        float expected;
    };
    const Case cases[] = {
        {0, 0, std::max({W, utils::msToPx(120000, globZoom), 400.0f})},
        {0, 900000, utils::msToPx(900000, globZoom) + 400},
        {600000, 60000, utils::msToPx(720000, globZoom)},
        {0, 1000, utils::msToPx(120000, globZoom)},
    };
    for (const Case& c : cases) {
        globMusicLength = c.music;
        globShowEnd = c.showEnd;
        area().show();
        area().show();  // forgets the previous case's longer show
        frame();
        EXPECT_FLOAT_EQ(window->getContentRect().width(), std::max(c.expected, W))
            << "music " << c.music << " show end " << c.showEnd;
    }
}

TEST_F(TrackAreaTest, HintShowsOnlyWhileTheViewListsNoGroup) {
    EXPECT_TRUE(area().showsHint());
    EXPECT_EQ(area().getHint().getDisplayedText(), "Click \"New track\" to add track(s).");
    addGroups({136});
    EXPECT_FALSE(area().showsHint());
    TrackFilter empty("empty");
    trackList->setActiveView(&trackList->addView(empty));
    frame();
    EXPECT_TRUE(area().showsHint());
    trackList->setActiveView(nullptr);
    EXPECT_FALSE(area().showsHint());
}

// A tool that records the calls it gets and cancels when told to.
class RecordingTool : public TrackEventManager {
public:
    RecordingTool(std::string n, std::vector<std::string>* log, bool busy)
        : TrackEventManager(nullptr), name(std::move(n)), log(log), busy(busy) {}
    void mouseDown(MouseEvent& e) override {
        log->push_back(name + (e.handled() ? ":down-handled" : ":down"));
    }
    bool cancel() override {
        log->push_back(name + ":cancel");
        return busy;
    }
    std::string name;
    std::vector<std::string>* log;
    bool busy;
};

TEST_F(TrackAreaTest, EveryEventReachesTheSlotsInOrderAndEscapeStopsAtTheFirstCancel) {
    std::vector<std::string> log;
    area().setTool(ToolSlot::Snapping, std::make_shared<RecordingTool>("snap", &log, false));
    area().setTool(ToolSlot::Resizing, std::make_shared<RecordingTool>("resize", &log, true));
    area().setTool(ToolSlot::KeyMoving, std::make_shared<RecordingTool>("keys", &log, true));

    auto down = mouse({10, 10});
    down.setHandled(true);
    area().mouseDown(down);
    EXPECT_EQ(log,
              (std::vector<std::string>{"snap:down-handled", "resize:down-handled", "keys:down-handled"}));

    log.clear();
    KeyEvent esc(KEY_ESCAPE, 0, 0);
    area().keyDown(esc);
    EXPECT_TRUE(esc.handled());
    // The first busy tool took the key; the ones after it never ask to cancel.
    EXPECT_EQ(log, (std::vector<std::string>{"snap:cancel", "resize:cancel"}));

    // With no tool busy the key stays unhandled for the keyboard shortcuts.
    area().setTool(ToolSlot::Resizing, nullptr);
    area().setTool(ToolSlot::KeyMoving, nullptr);
    KeyEvent idle(KEY_ESCAPE, 0, 0);
    area().keyDown(idle);
    EXPECT_FALSE(idle.handled());
}

TEST_F(TrackAreaTest, SelectionOriginStaysInsideTheListedTracks) {
    addGroups({136, 136, 136, 136});
    auto& origin = *area().getSelectionOrigin();
    origin.set(3, 500, 0, 1000);
    // Deleting the last groups leaves an index past the track count: clamped at once.
    trackList->getGroups()[2]->setSelected(true);
    trackList->getGroups()[3]->setSelected(true);
    trackList->deleteSelectedGroups();
    frame();
    EXPECT_EQ(origin.getTrackIndex(), 1);
    origin.selectTo(1, 2000);  // must stay in range (was the out-of-range read)

    // A view with one group: the index is clamped on the next frame.
    origin.set(1, 500, 0, 1000);
    TrackFilter one("one");
    one.groups = {trackList->getGroups()[0]};
    trackList->setActiveView(&trackList->addView(one));
    frame();
    EXPECT_EQ(origin.getTrackIndex(), 0);
    EXPECT_TRUE(origin.isSet());

    // Even without a frame in between, range selection clamps before it reads.
    origin.set(7, 500, 0, 1000);
    origin.selectSpanTo(9, 0, 100);
    EXPECT_EQ(origin.getTrackIndex(), 0);
    // No current track: an index of -1 selects nothing.
    auto e = std::make_shared<KxSolidElement>();
    e->startTime = 0;
    e->endTime = 1000;
    trackList->getGroups()[0]->getTrackA()->insertElement(e);
    trackList->deselectAllElements();
    origin.set(0, 500, 0, 1000);
    origin.selectTo(-1, 100);
    origin.selectSpanTo(-1, 0, 100);
    EXPECT_FALSE(e->selected);
    origin.selectTo(0, 100);
    EXPECT_TRUE(e->selected);

    // A view without groups unsets it.
    TrackFilter none("none");
    trackList->setActiveView(&trackList->addView(none));
    frame();
    EXPECT_FALSE(origin.isSet());
    EXPECT_EQ(origin.getTrackIndex(), -1);
}

TEST_F(TrackAreaTest, SelectionOriginFollowsTheActiveElementWhenGroupsChange) {
    addGroups({136, 136, 136});
    auto e = std::make_shared<KxSolidElement>();
    e->startTime = 1000;
    e->endTime = 2001;
    e->active = true;
    trackList->getGroups()[2]->getTrackA()->insertElement(e);
    trackList->modifyGroups([](TrackList::GroupVector& g) { std::swap(g[0], g[2]); });
    auto& origin = *area().getSelectionOrigin();
    EXPECT_EQ(origin.getTrackIndex(), 0);
    EXPECT_EQ(origin.getAnchor(), 1500);
    EXPECT_EQ(origin.getSpanStart(), 1000);
    EXPECT_EQ(origin.getSpanEnd(), 2001);
}

TEST_F(TrackAreaTest, HeaderWidthAndNameShortening) {
    addGroups({136});
    TrackHandle& h = *handle(0);
    EXPECT_FLOAT_EQ(h.fitNameWidthValue(), TrackHandle::MIN_WIDTH);
    auto& g = *trackList->getGroups()[0];
    const std::string longName = "A rather long group name, 36 chars.";
    g.setName(longName);
    h.updateName();
    const float expected = std::trunc(Draw::measureText(longName, 13).x) + 37;
    ASSERT_GT(expected, 100);
    EXPECT_FLOAT_EQ(h.fitNameWidthValue(), expected);
    EXPECT_FLOAT_EQ(h.getBounds().width(), expected);

    struct Case {
        std::string name, shown;
    };
    for (const Case& c : {Case{"exactly twenty chars", "exactly twenty chars"},
                          Case{"twenty-one characters", "twenty-one character..."}}) {
        g.setName(c.name);
        h.updateName();
        h.shortenName();
        EXPECT_EQ(h.getShownName(), c.shown);
        EXPECT_EQ(g.getName(), c.name);
    }
}

TEST_F(TrackAreaTest, NameEditCommitsShortenedAndEscapeDiscards) {
    addGroups({136, 136});
    auto& g = *trackList->getGroups()[0];
    g.setName("twenty-one characters");
    handle(0)->updateName();
    handle(0)->shortenName();
    // A double click shows the full name for editing.
    auto dbl = mouse({int(handle(0)->getNameField().getBox().x1 + 5), onHandle(0).y});
    area().mouseDoubleClick(dbl);
    ASSERT_TRUE(handle(0)->isEditing());
    EXPECT_EQ(handle(0)->getShownName(), "twenty-one characters");
    for (char c : std::string("XY")) {
        KeyEvent k(0, c, 0);
        area().keyDown(k);
    }
    KeyEvent enter(KEY_ENTER, 0, 0);
    area().keyDown(enter);
    EXPECT_FALSE(handle(0)->isEditing());
    EXPECT_EQ(g.getName(), "XY");  // all text was selected, so typing replaced it

    // Escape leaves the name alone and counts as handled.
    dbl.setHandled(false);
    area().mouseDoubleClick(dbl);
    ASSERT_TRUE(handle(0)->isEditing());
    KeyEvent z(0, 'Z', 0);
    area().keyDown(z);
    KeyEvent esc(KEY_ESCAPE, 0, 0);
    area().keyDown(esc);
    EXPECT_TRUE(esc.handled());
    EXPECT_FALSE(handle(0)->isEditing());
    EXPECT_EQ(g.getName(), "XY");
    EXPECT_EQ(handle(0)->getShownName(), "XY");
}

TEST_F(TrackAreaTest, HeaderClicksSelectWithCtrlAndShift) {
    addGroups({136, 136, 136, 136});
    click(onHandle(1));
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(trackList->getGroups()[1]->isCurrent());

    click(onHandle(3), MOD_CTRL);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(trackList->getGroups()[3]->isCurrent());
    click(onHandle(1), MOD_CTRL);
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, false, true}));

    click(onHandle(0), MOD_SHIFT);  // anchor is group 1, the last Ctrl-clicked
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, false, false}));

    // A press in a group's rows only moves the anchor.
    const Rect b = trackList->getGroups()[3]->getBounds();
    press({int(b.x1 + 300), int(b.y1 + 40)});
    release({int(b.x1 + 300), int(b.y1 + 40)});
    click(onHandle(2), MOD_SHIFT);
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, true}));

    // The right button does not select.
    auto right = mouse(onHandle(0), 0, kit::Button::Right);
    area().mouseDown(right);
    EXPECT_FALSE(right.handled());
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, true}));

    // A plain click on one of several selected groups waits for the release.
    press(onHandle(2));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, true}));
    release(onHandle(2));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(TrackAreaTest, DropIndexRules) {
    addGroups({136, 136});
    const auto& groups = trackList->getGroups();
    const float top1 = groups[1]->getBounds().y1;
    const float bottom = groups[1]->getBounds().y2;
    const float x = window->getTrackAreaRect().x1 + 50;
    struct Case {
        float y;
        int32_t expected;
    };
    for (const Case& c : {Case{top1 - 14, 1}, Case{top1 + 14, 1}, Case{top1 + 30, -1},
                          Case{bottom - 14.5f, 2}, Case{bottom - 20, -1}}) {
        moving()->updateDropIndex({x, c.y});
        EXPECT_EQ(moving()->getDropIndex(), c.expected) << c.y - top1;
    }
    // Outside the viewport nothing changes.
    moving()->updateDropIndex({x, top1});
    moving()->updateDropIndex({x, window->getTrackAreaRect().y1 - 5});
    EXPECT_EQ(moving()->getDropIndex(), 1);
}

TEST_F(TrackAreaTest, MoveStartsAfterTheArmDelayWithoutTravel) {
    addGroups({136, 136, 136});
    click(onHandle(0));
    press(onHandle(0));  // selected: armed with 10 px
    drag(onHandle(0) + kit::ivec2(0, 5));
    EXPECT_FALSE(moving()->isMoving());
    now += 0.49;
    drag(onHandle(0) + kit::ivec2(0, 5));
    EXPECT_FALSE(moving()->isMoving());
    now += 0.02;
    drag(onHandle(0) + kit::ivec2(0, 5));
    EXPECT_TRUE(moving()->isMoving());
    EXPECT_EQ(globCursorId, TrackHandleMoving::CURSOR_MOVE);
    drag(onHandle(0) + kit::ivec2(0, 5), 1 | MOD_CTRL);
    EXPECT_EQ(globCursorId, TrackHandleMoving::CURSOR_COPY);
    drag(onHandle(0) + kit::ivec2(0, 5));
    EXPECT_EQ(globCursorId, TrackHandleMoving::CURSOR_MOVE);
    // Dropping just above itself changes nothing, and the release is taken by the move.
    EXPECT_TRUE(release(onHandle(0) + kit::ivec2(0, 5)));
    EXPECT_EQ(names(), (std::vector<std::string>{"g0", "g1", "g2"}));
    EXPECT_EQ(globCursorId, -1);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
}

TEST_F(TrackAreaTest, PlainDropGathersAndCtrlDropCopies) {
    addGroups({136, 136, 136, 136, 136});
    click(onHandle(0));
    click(onHandle(2), MOD_CTRL);
    click(onHandle(4), MOD_CTRL);
    const auto topOf = [&](size_t i) { return int(trackList->getGroups()[i]->getBounds().y1); };
    const int x = onHandle(0).x;
    // Gather the three before group 3 (g3).
    for (int i = 0; i < 3; ++i) history->update();
    const int32_t steps = history->getUndoCount();
    press(onHandle(2));
    drag({x, topOf(3) + 2});
    release({x, topOf(3) + 2});
    EXPECT_EQ(names(), (std::vector<std::string>{"g1", "g0", "g2", "g4", "g3"}));
    for (int i = 0; i < 3; ++i) history->update();
    EXPECT_EQ(history->getUndoCount(), steps + 1);

    // Escape during a move ends it without a change.
    press(onHandle(1));
    drag({x, topOf(0) + 2});
    KeyEvent esc(KEY_ESCAPE, 0, 0);
    area().keyDown(esc);
    EXPECT_TRUE(esc.handled());
    release({x, topOf(0) + 2});
    EXPECT_EQ(names(), (std::vector<std::string>{"g1", "g0", "g2", "g4", "g3"}));
    EXPECT_EQ(globCursorId, -1);

    // Ctrl at the release copies: the originals stay, deselected; the copies come selected.
    click(onHandle(4));
    press(onHandle(4));
    drag({x, topOf(0) + 2}, 1 | MOD_CTRL);
    release({x, topOf(0) + 2}, MOD_CTRL);
    EXPECT_EQ(names(), (std::vector<std::string>{"g3", "g1", "g0", "g2", "g4", "g3"}));
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_NE(trackList->getGroups()[0], trackList->getGroups()[5]);
}

TEST_F(TrackAreaTest, HeaderColoursAndDropLinePixels) {
    addGroups({136, 1, 4, 3, 999});
    struct Case {
        size_t group;
        kit::Color idle;
    };
    // Hover the first header, select the second, make the third current.
    click(onHandle(3));  // current, and armed on the way; nothing moves
    auto hover = mouse(onHandle(0));
    area().mouseMove(hover);
    trackList->getGroups()[1]->setSelected(true);
    trackList->getGroups()[2]->activate();
    trackList->markDirty();

    // Then start a move that shows the drop line above group 4.
    press(onHandle(3));
    const int lineY = int(trackList->getGroups()[4]->getBounds().y1);
    drag({onHandle(3).x, lineY + 3});
    drag({onHandle(3).x, lineY + 3});
    ASSERT_TRUE(moving()->isMoving());
    ASSERT_EQ(moving()->getDropIndex(), 4);
    frame();

    const kit::Surface s = drawWithOverlay();
    if (const char* out = std::getenv("BW_DUMP")) kit::writeImage(out, s);
    auto px = [&](kit::ivec2 p) { return s.pixel(p.x + 60, p.y); };
    auto near = [](auto pixel, kit::Color c) {
        return std::abs(pixel[0] - c.r * 255) < 3 && std::abs(pixel[1] - c.g * 255) < 3 &&
               std::abs(pixel[2] - c.b * 255) < 3;
    };
    // Family 1 hovered, family 2 selected, family 3 and 4 current, unknown idle.
    EXPECT_TRUE(near(px(onHandle(0)), {0, 0.33f, 0.53f}));
    EXPECT_TRUE(near(px(onHandle(1)), {0.50f, 0.02f, 0.49f}));
    EXPECT_TRUE(near(px(onHandle(2)), {0, 0.58f, 0.56f}));
    EXPECT_TRUE(near(px(onHandle(3)), {0.902f, 0.406f, 0}));
    EXPECT_TRUE(near(px({onHandle(4).x, onHandle(4).y + 3}), TrackHandle::IDLE_FILL));
    // The hovered header's code box takes its colour; the others' are black.
    EXPECT_TRUE(near(s.pixel(onHandle(0).x - 8, onHandle(0).y), {0, 0.33f, 0.53f}));
    EXPECT_TRUE(near(s.pixel(onHandle(1).x - 8, onHandle(1).y), {0, 0, 0}));

    // The drop line: 3 px of white at 0.8 centred on the top of group 4, across the area.
    const int x = int(window->getTrackAreaRect().x1 + 400);
    EXPECT_GT(s.pixel(x, lineY)[0], 190);
    EXPECT_GT(s.pixel(x, lineY - 1)[0], 190);
    EXPECT_LT(s.pixel(x, lineY - 3)[0], 150);
    EXPECT_LT(s.pixel(x, lineY + 3)[0], 150);
}

// The rows drawn with the timeline's own painter. A show whose elements in view need more new pattern
// textures than one redraw may make gets them over several redraws: none makes more than its share
// (and the one always made), the elements still without one show the flat pending grey rather than
// nothing, the rows ask to be drawn again until every texture is made, and the settled rows are the
// very pixels of a render whose textures were all made at once.
class TrackAreaTextureTest : public test::TimelineWindowFixture {
protected:
    void prepare() override { globShowEnd = 60000; }
    void SetUp() override {
        TimelineWindowFixture::SetUp();
        setModelPainter(std::make_shared<TimelinePainter>());
    }
    void TearDown() override {
        setModelPainter(nullptr);
        TimelineWindowFixture::TearDown();
    }

    // Eight rows of patterned elements, one a second.
    void buildShow() {
        for (int r = 0; r < 8; ++r) {
            trackList->addGroup();
            const auto track = trackList->addTrack();
            for (int i = 0; i < 12; ++i) {
                std::shared_ptr<AbstractElement> e;
                if ((r + i) % 2 == 0)
                    e = std::make_shared<KxRainbowElement>(kit::Color(1, 0, 0), 300 + 20 * i);
                else
                    e = std::make_shared<KxFlashElement>(kit::Color(0, 0, 1), kit::Color(1, 1, 0), 50,
                                                         200 + 20 * r);
                e->setTimes(i * 1000, i * 1000 + 800);
                track->insertElement(e);
            }
        }
        trackList->deselectAllElements();
        frame();
    }
    // Pixels of the pending grey.
    static int pendingPixels(const kit::Surface& s) {
        const kit::ColorA c = AbstractElement::PENDING_TEXTURE_COLOR;
        int n = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const auto p = s.pixel(x, y);
                if (std::abs(p[0] - c.r * 255) < 2 && std::abs(p[1] - c.g * 255) < 2 &&
                    std::abs(p[2] - c.b * 255) < 2)
                    ++n;
            }
        return n;
    }
};

TEST_F(TrackAreaTextureTest, TexturesComeOverRedrawsWithinTheirShareAndSettleToTheAllAtOnceRender) {
    buildShow();
    std::vector<AbstractElement*> elements;
    for (const auto& t : trackList->getTracks())
        for (const auto& e : t->getElements()) elements.push_back(e.get());
    // The reference: every texture made before the rows are drawn.
    size_t largest = 0;  // bytes of the largest texture
    for (AbstractElement* e : elements) {
        const kit::gl::TextureRef t = e->getTexture();
        ASSERT_TRUE(t);
        largest = std::max(largest, size_t(t->width()) * size_t(t->height()) * 4);
    }
    const kit::Surface allAtOnce = drawWithOverlay();
    // A few edge pixels of the ruler's text have that grey too.
    const int greyAnyway = pendingPixels(allAtOnce);

    // The same show again, its elements new.
    trackList->reset();
    buildShow();
    std::vector<size_t> madePerRedraw;
    kit::Surface shown;
    for (int redraw = 0; redraw < 100; ++redraw) {
        window->update();
        const size_t before = AbstractElement::textureBytes();
        shown = drawWithOverlay();
        const size_t made = AbstractElement::textureBytes() - before;
        if (made == 0) break;
        madePerRedraw.push_back(made);
        if (madePerRedraw.size() == 1) {
            // An element in view covers thousands of pixels.
            EXPECT_GT(pendingPixels(shown), greyAnyway + 1000)
                << "elements waiting for their texture are drawn as such";
        }
    }
    ASSERT_GE(madePerRedraw.size(), 3u) << "the show needs several redraws' share";
    for (size_t made : madePerRedraw) EXPECT_LE(made, AbstractElement::TEXTURE_MAKING_BYTES + largest);
    EXPECT_EQ(shown, allAtOnce);
}

}  // namespace
}  // namespace bw
