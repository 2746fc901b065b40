// Scrolling by itself while a drag rests past an edge of the track area: for each of the six tools that
// ask for it, the view moves by the pointer's distance past the edge every frame, along the axes that
// tool edits, while the tool keeps working on the content under the resting pointer; the release ends
// it. Every gesture goes through the timeline window as the main window hands it the events.

#include <gtest/gtest.h>

#include "model/KxSolidElement.h"
#include "timeline/ElementPlacement.h"
#include "timeline/ElementToolFixture.h"
#include "timeline/TrackHandle.h"
#include "timeline/TrackHandleEditing.h"
#include "timeline/TrackHandleMoving.h"

#include <ostream>
#include <string>
#include <vector>

namespace bw::test {
namespace {

enum class Tool { HandleMoving, Placement, Resizing, VerticalResizing, MouseMoving, AreaSelection };
enum class Edge { Left, Right, Up, Down };

struct Case {
    Tool tool;
    Edge edge;
    bool scrolls;  // the tool edits along this axis
};

std::string nameOf(const Case& c) {
    static const char* const tools[] = {"HandleMoving",     "Placement",   "Resizing",
                                        "VerticalResizing", "MouseMoving", "AreaSelection"};
    static const char* const edges[] = {"Left", "Right", "Up", "Down"};
    return std::string(tools[size_t(c.tool)]) + edges[size_t(c.edge)];
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << nameOf(c);
}

class TrackAreaEdgeScrollTest : public ElementToolFixture, public testing::WithParamInterface<Case> {
protected:
    // The pointer rests this far past the band 10 px inside the area's edge: px per frame.
    static constexpr int SPEED = 25;
    static constexpr int FRAMES = 5;
    // Where the element under test sits: track 4, from 24 s to 26 s, in the middle of the view.
    static constexpr size_t ROW = 4;
    static constexpr int32_t START = 24000, END = 26000;

    void SetUp() override {
        ElementToolFixture::SetUp();
        addGroups(std::vector<int32_t>(14, 136));
        // Room to scroll every way: the view shows 20 s to 30 s and tracks 3 to 9 of 14.
        window->horizontalBar.setOffset(2000);
        window->verticalBar.setOffset(300);
        frame();
    }

    kit::MouseEvent event(kit::ivec2 p, bool held) {
        return kit::MouseEvent(kit::Button::Left, p, held ? kit::mod::Left : 0u);
    }
    void wMove(kit::ivec2 p) {
        kit::MouseEvent e(kit::Button::None, p, 0);
        window->mouseMove(e);
    }
    void wPress(kit::ivec2 p) {
        wMove(p);
        auto e = event(p, true);
        window->mouseDown(e);
    }
    void wDrag(kit::ivec2 p) {
        auto e = event(p, true);
        window->mouseDrag(e);
    }
    void wRelease(kit::ivec2 p) {
        auto e = event(p, false);
        window->mouseUp(e);
    }

    // The point SPEED px past the shrunk area's edge, level with `from` along that edge.
    kit::ivec2 beyond(Edge edge, kit::ivec2 from) const {
        const kit::Rect a = window->getTrackAreaRect();
        const float m = TimelineWindow::EDGE_MARGIN;
        switch (edge) {
            case Edge::Left:
                return {int(a.x1 + m) - SPEED, from.y};
            case Edge::Right:
                return {int(a.x2 - m) + SPEED, from.y};
            case Edge::Up:
                return {from.x, int(a.y1 + m) - SPEED};
            case Edge::Down:
                break;
        }
        return {from.x, int(a.y2 - m) + SPEED};
    }
    // The listed track whose row holds y (rows go on beyond the visible area), or -1.
    int trackAt(float y) {
        const auto tracks = trackList->getTracks();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (y >= tracks[i]->getRect().y1 && y <= tracks[i]->getRect().y2) return int(i);
        return -1;
    }
    // The time under a window x with the content where it is now.
    int32_t timeAt(float x) { return utils::pxToMs(x - window->getContentRect().x1, globZoom); }
    std::vector<std::pair<int32_t, int32_t>> spansOf(size_t row) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& e : track(row)->getElements()) out.emplace_back(e->startTime, e->endTime);
        return out;
    }
    static bool holds(const std::vector<std::pair<int32_t, int32_t>>& spans, int32_t s, int32_t e) {
        for (const auto& span : spans)
            if (span.first == s && span.second == e) return true;
        return false;
    }
    TrackHandleMoving& handleMoving() { return *area().getHandleMoving(); }
    kit::ivec2 onHandle(size_t group) {
        const kit::Rect& b = TrackHandleEditing::handleOf(*trackList->getGroups()[group])->getBounds();
        return {int(b.x1 + 10), int(b.y1 + 7)};
    }
};

TEST_P(TrackAreaEdgeScrollTest, ScrollsAtTheDistanceWhileTheToolFollowsAndStopsOnRelease) {
    const Case c = GetParam();
    const bool horizontal = c.edge == Edge::Left || c.edge == Edge::Right;
    const int sign = c.edge == Edge::Left || c.edge == Edge::Up ? -1 : 1;
    const kit::Rect a0 = window->getTrackAreaRect();
    const float x0 = window->getContentRect().x1;
    const auto row0 = [&](size_t i) { return track(i)->getRect(); };
    std::shared_ptr<AbstractElement> element;
    std::shared_ptr<AbstractElement> near, far;  // for the band: reached by scrolling, and not
    int32_t pressTime = 0;
    kit::ivec2 hold;         // where the gesture is under way, inside the area
    bool heldButton = true;  // a placement from the library follows the pointer without a button

    // Starting the gesture at a point inside the area.
    switch (c.tool) {
        case Tool::HandleMoving:
            hold = onHandle(ROW) + kit::ivec2(0, 30);
            wPress(onHandle(ROW));
            wDrag(hold);
            ASSERT_TRUE(handleMoving().isMoving());
            break;
        case Tool::Placement: {
            auto templ = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
            templ->startTime = templ->endTime = 25000;
            tool<ElementPlacement>(ToolSlot::Placement)->startPlacement(templ, {track(ROW)});
            heldButton = false;
            // Drawn out to the right of the drop time, so that every copy has a length.
            hold = at(ROW, 27000);
            wMove(hold);
            break;
        }
        case Tool::Resizing:
            element = put(ROW, START, END);
            wMove(at(ROW, END) - kit::ivec2(2, 0));
            wPress(at(ROW, END) - kit::ivec2(2, 0));
            hold = at(ROW, 27000);
            wDrag(hold);
            break;
        case Tool::VerticalResizing: {
            element = put(ROW, START, END);
            trackList->selectElement(element);
            frame();
            const float edgeY = sign < 0 && !horizontal ? row0(ROW).y1 + 2 : row0(ROW).y2 - 2;
            const kit::ivec2 edge{at(ROW, 25000).x, int(edgeY)};
            wPress(edge);
            pressTime = globMouseTime;
            // Sideways the copies need a row below to show their stagger.
            hold = horizontal ? at(ROW + 2, 25000) : at(ROW + sign, 25000);
            wDrag(hold);
            break;
        }
        case Tool::MouseMoving:
            element = put(ROW, START, END);
            wPress(at(ROW, 25000));
            pressTime = globMouseTime;
            hold = horizontal ? at(ROW, 25500) : at(ROW + sign, 25000);
            wDrag(hold);
            break;
        case Tool::AreaSelection: {
            // The band starts on an empty place of the element's row.
            const int32_t fromTime = sign > 0 ? 22000 : 28000;
            const kit::ivec2 from = at(ROW, fromTime);
            wPress(from);
            hold = from + (horizontal ? kit::ivec2(sign * 50, 0) : kit::ivec2(0, sign * 30));
            wDrag(hold);
            // Out of the band's reach without scrolling: one element just beyond, one far beyond.
            const kit::ivec2 edge = beyond(c.edge, hold);
            if (horizontal) {
                const int32_t t = timeAt(float(edge.x));
                near = sign > 0 ? put(ROW, t + 300, t + 1300) : put(ROW, t - 1300, t - 300);
                far = sign > 0 ? put(ROW, t + 3000, t + 4000) : put(ROW, t - 4000, t - 3000);
            } else {
                // The first row wholly past the pointer, and the one after the next.
                int first = sign > 0 ? 0 : int(trackList->getTracks().size()) - 1;
                while (sign > 0 ? row0(size_t(first)).y1 <= edge.y : row0(size_t(first)).y2 >= edge.y)
                    first += sign;
                near = put(size_t(first), fromTime - 1000, fromTime + 1000);
                far = put(size_t(first + 2 * sign), fromTime - 1000, fromTime + 1000);
            }
            break;
        }
    }

    // Past the edge: scrolling starts where the tool edits along that axis.
    const kit::ivec2 p = beyond(c.edge, hold);
    if (heldButton)
        wDrag(p);
    else
        wMove(p);
    ASSERT_EQ(window->isEdgeScrolling(), c.scrolls);
    const kit::vec2 offset0 = window->getScrollOffset();
    const int under0 = trackAt(float(p.y));
    std::vector<float> groupTops0;
    for (const auto& g : trackList->getGroups()) groupTops0.push_back(g->getBounds().y1);
    int dropIndex = -1;  // the farthest place the track reordering offered while scrolling
    for (int i = 0; i < FRAMES; ++i) {
        window->update();
        const int d = handleMoving().getDropIndex();
        if (d >= 0 && (dropIndex < 0 || (sign > 0 ? d > dropIndex : d < dropIndex))) dropIndex = d;
    }
    const kit::vec2 moved = window->getScrollOffset() - offset0;
    const float expected = c.scrolls ? float(sign * SPEED * FRAMES) : 0.f;
    EXPECT_FLOAT_EQ(horizontal ? moved.x : moved.y, expected);
    EXPECT_FLOAT_EQ(horizontal ? moved.y : moved.x, 0);
    if (!c.scrolls) {
        wRelease(p);
        return;
    }
    // The tools read the time under the resting pointer from the scrolled content.
    const int32_t t = globMouseTime;
    EXPECT_EQ(t, timeAt(float(p.x)));
    // The content the tools saw last had moved by all frames but the last one.
    if (horizontal) {
        EXPECT_NEAR(t - utils::pxToMs(float(p.x) - x0, globZoom),
                    sign * utils::pxToMs(float(SPEED * (FRAMES - 1)), globZoom), 1);
    }
    // The row under the resting pointer, before and after the rows scrolled past it.
    const int under = trackAt(float(p.y));

    // The release (for a placement, the press that drops it) ends the scrolling.
    if (!heldButton) {
        auto e = event(p, true);
        window->mouseDown(e);
    }
    wRelease(p);
    EXPECT_FALSE(window->isEdgeScrolling());
    const kit::vec2 released = window->getScrollOffset();
    frame();
    EXPECT_EQ(window->getScrollOffset(), released);

    // What the tool made of the content it reached while scrolling.
    switch (c.tool) {
        case Tool::HandleMoving:
            // The drop line went to a group whose top the resting pointer could not reach before the
            // rows scrolled (the pointer counts as lying on the area's edge, 15 px of reach).
            ASSERT_GE(dropIndex, 0);
            if (sign > 0)
                EXPECT_GT(groupTops0[size_t(dropIndex)], a0.y2 + TrackHandleMoving::DROP_DISTANCE);
            else
                EXPECT_LT(groupTops0[size_t(dropIndex)], a0.y1 - TrackHandleMoving::DROP_DISTANCE);
            EXPECT_FALSE(handleMoving().isActive());
            break;
        case Tool::Placement:
            if (horizontal) {
                EXPECT_TRUE(holds(spansOf(ROW), std::min(25000, t), std::max(25000, t)));
            } else {
                ASSERT_GE(under, 0);
                const int lo = std::min<int>(int(ROW), under), hi = std::max<int>(int(ROW), under);
                for (int i = lo; i <= hi; ++i) EXPECT_TRUE(holds(spansOf(size_t(i)), 25000, t)) << i;
                EXPECT_GE(sign * (under - under0), 1);
            }
            break;
        case Tool::Resizing:
            EXPECT_TRUE(holds(spansOf(ROW), std::min(START, t), std::max(START, t)));
            break;
        case Tool::VerticalResizing:
            if (horizontal) {
                EXPECT_TRUE(holds(spansOf(ROW + 1), START + (t - pressTime), END + (t - pressTime)));
            } else {
                // Every row the pointer has fully crossed got a copy; the one under it none.
                ASSERT_GE(under, 0);
                for (int i = int(ROW) + sign; i != under; i += sign)
                    EXPECT_TRUE(holds(spansOf(size_t(i)), START, END)) << i;
                EXPECT_TRUE(spansOf(size_t(under)).empty());
                EXPECT_GE(sign * (under - under0), 1);
            }
            break;
        case Tool::MouseMoving:
            if (horizontal) {
                EXPECT_TRUE(holds(spansOf(ROW), START + (t - pressTime), END + (t - pressTime)));
            } else {
                ASSERT_GE(under, 0);
                EXPECT_TRUE(holds(spansOf(size_t(under)), START + (t - pressTime), END + (t - pressTime)));
                EXPECT_TRUE(spansOf(ROW).empty());
                EXPECT_GE(sign * (under - under0), 1);
            }
            break;
        case Tool::AreaSelection:
            EXPECT_TRUE(near->selected);
            EXPECT_FALSE(far->selected);
            break;
    }
}

const Case CASES[] = {
    {Tool::HandleMoving, Edge::Up, true},       {Tool::HandleMoving, Edge::Down, true},
    {Tool::HandleMoving, Edge::Left, false},    {Tool::HandleMoving, Edge::Right, false},
    {Tool::Resizing, Edge::Left, true},         {Tool::Resizing, Edge::Right, true},
    {Tool::Resizing, Edge::Up, false},          {Tool::Resizing, Edge::Down, false},
    {Tool::Placement, Edge::Left, true},        {Tool::Placement, Edge::Right, true},
    {Tool::Placement, Edge::Up, true},          {Tool::Placement, Edge::Down, true},
    {Tool::VerticalResizing, Edge::Left, true}, {Tool::VerticalResizing, Edge::Right, true},
    {Tool::VerticalResizing, Edge::Up, true},   {Tool::VerticalResizing, Edge::Down, true},
    {Tool::MouseMoving, Edge::Left, true},      {Tool::MouseMoving, Edge::Right, true},
    {Tool::MouseMoving, Edge::Up, true},        {Tool::MouseMoving, Edge::Down, true},
    {Tool::AreaSelection, Edge::Left, true},    {Tool::AreaSelection, Edge::Right, true},
    {Tool::AreaSelection, Edge::Up, true},      {Tool::AreaSelection, Edge::Down, true},
};

INSTANTIATE_TEST_SUITE_P(SixTools, TrackAreaEdgeScrollTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return nameOf(info.param); });

}  // namespace
}  // namespace bw::test
