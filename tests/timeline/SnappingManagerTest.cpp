// Snapping: the 6 px distance, ties between equally near points, marks before nearer element edges,
// hidden markers (no snap point for a drag, yet an edge lying exactly on one counts as snapped), the
// pointer resting near the show end, and the pixels of the snapped edge lines of a moved block.

#include "ElementToolsTestSupport.h"

#include "kit/GlFbo.h"
#include "kit/Surface.h"
#include "timeline/TimeRuler.h"

namespace bw::test {
namespace {

class SnappingManagerTest : public ElementToolsTest {
protected:
    // Drags the end edge of a selected element at endTime to the pointer x and releases there.
    void resizeEndTo(int32_t endTime, size_t row, int px) {
        press(at(endTime, row));
        drag({px, y(row)});
        lastSnapTimes = window->getRuler().getSnapTimes();
        lastRulerColor = window->getRuler().getHighlightColor().target;
        release({px, y(row)});
    }
    // Grabs the block at grabTime on row 0 and drags it, past the hold, to the pointer x.
    void moveBlockTo(int32_t grabTime, int px) {
        press(at(grabTime, 0));
        drag(at(grabTime, 0));
        now += 1;
        drag({px, y(0)});
    }
    std::vector<int32_t> lastSnapTimes;
    kit::ColorA lastRulerColor;
};

TEST_F(SnappingManagerTest, AResizedEdgeSnapsWithinSixPixels) {
    addTracks(2);
    addElement(1, 3000, 4000);
    struct Case {
        int dx;  // px left of the other element's start
        int32_t end;
    };
    for (const Case& c : {Case{6, 3000}, Case{7, 2930}, Case{-6, 3000}}) {
        track(0)->selectAllElements();
        trackList->deleteSelectedElements(true);
        addElement(0, 1000, 2000, true);
        resizeEndTo(2000, 0, x(3000) - c.dx);
        EXPECT_EQ(spans(0), (std::vector<Span>{{1000, c.end}})) << c.dx;
        const bool snapped = c.end == 3000;
        EXPECT_EQ(lastSnapTimes, snapped ? std::vector<int32_t>{3000} : std::vector<int32_t>{});
        EXPECT_EQ(lastRulerColor, snapped ? SnappingManager::SNAPPED_COLOR : SnappingManager::PLAIN_COLOR);
    }
}

TEST_F(SnappingManagerTest, TiesGoToTheFirstListedPoint) {
    struct Case {
        std::string name;
        std::vector<Span> row0, row1;
        int32_t expected;
    };
    // The dragged end goes to 3000; every candidate lies 4 px (40 ms) away.
    const Case cases[] = {
        {"earlier row first", {{3040, 4000}}, {{2000, 2960}}, 3040},
        {"earlier row first, mirrored", {{2000, 2960}}, {{3040, 4000}}, 2960},
        {"start before end", {{2960, 3040}}, {}, 2960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addTracks(3);
        for (const Span& s : c.row0) addElement(0, s.first, s.second);
        for (const Span& s : c.row1) addElement(1, s.first, s.second);
        addElement(2, 500, 1000, true);
        resizeEndTo(1000, 2, x(3000));
        EXPECT_EQ(spans(2), (std::vector<Span>{{500, c.expected}}));
    }
}

TEST_F(SnappingManagerTest, MarksComeBeforeNearerElementEdges) {
    addTracks(2);
    globPlayhead = 5050;
    addElement(1, 5010, 6000);
    addElement(0, 1000, 2000, true);
    resizeEndTo(2000, 0, x(5000));  // the element edge is 1 px away, the playhead 5 px
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 5050}}));
    // While the ruler drags the playhead it is no snap point.
    globSnapPlayhead = false;
    resizeEndTo(5050, 0, x(5000));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 5010}}));
}

TEST_F(SnappingManagerTest, HiddenMarkersDoNotPullButAnEdgeOnOneCountsAsSnapped) {
    addTracks(2);
    globMarkersVisible = false;
    globMarkers.push_back({3500, 3500, false, true});
    globMarkers.push_back({4000, 4000, false, true});
    addElement(1, 2500, 3000);
    addElement(0, 500, 1000, true);

    // Near the hidden marker at 4000 only: no snap.
    moveBlockTo(750, x(4280));
    EXPECT_EQ(moving().getStartLineColor().target, ElementMouseMoving::LINE_COLOR);
    release({x(4280), y(0)});
    EXPECT_EQ(spans(0), (std::vector<Span>{{4030, 4530}}));

    // The start 2 px from the element end at 3000: it snaps, and the end lies on the hidden marker.
    moveBlockTo(4280, x(3270));
    EXPECT_EQ(moving().getStartLineColor().target, ElementMouseMoving::LINE_SNAPPED);
    EXPECT_EQ(moving().getEndLineColor().target, ElementMouseMoving::LINE_SNAPPED);
    EXPECT_EQ(window->getRuler().getSnapTimes(), (std::vector<int32_t>{3000, 3500}));
    release({x(3270), y(0)});
    EXPECT_EQ(spans(0), (std::vector<Span>{{3000, 3500}}));
    EXPECT_TRUE(window->getRuler().getSnapTimes().empty());
}

TEST_F(SnappingManagerTest, APointerRestingNearTheShowEndReportsIt) {
    addTracks(1);
    globShowEnd = 20000;
    struct Case {
        int dx;
        int32_t time;
    };
    for (const Case& c : {Case{4, 20000}, Case{-6, 20000}, Case{7, 20070}}) {
        move({x(20000) + c.dx, y(0)});
        EXPECT_EQ(globMouseTime, c.time) << c.dx;
    }
}

TEST_F(SnappingManagerTest, SnappedEdgeLinesAreMagentaAtTheirTimes) {
    addTracks(2);
    addElement(1, 5000, 6000);
    addElement(0, 1000, 2000, true);
    moveBlockTo(1500, x(6520));  // start on 6000, end at 7000 on nothing
    ASSERT_EQ(moving().getStartLineColor().target, ElementMouseMoving::LINE_SNAPPED);
    for (int i = 0; i < 30; ++i) frame();

    const kit::Surface s = drawOverlay();
    // Below the rows, where only the lines are drawn: magenta at half strength over black at the
    // start's x, plain white at 0.3 at the end's, nothing beside them.
    const int lineY = int(track(1)->getRect().y2) + 20;
    const auto column = [&](int32_t time) {
        const int cx = x(time);
        auto a = s.pixel(cx - 1, lineY);
        auto b = s.pixel(cx, lineY);
        return a[0] + a[1] + a[2] > b[0] + b[1] + b[2] ? a : b;
    };
    const auto start = column(6000);
    EXPECT_NEAR(start[0], 127, 6);
    EXPECT_LT(start[1], 6);
    EXPECT_NEAR(start[2], 102, 6);
    const auto end = column(7000);
    EXPECT_NEAR(end[0], 77, 6);
    EXPECT_NEAR(end[1], 77, 6);
    EXPECT_NEAR(end[2], 77, 6);
    for (int dx : {-4, 3}) EXPECT_EQ(s.pixel(x(6000) + dx, lineY)[0], 0) << dx;
    release({x(6520), y(0)});
}

}  // namespace
}  // namespace bw::test
