// What the track area's editing tools report to the track list as held out of the show while a
// gesture lasts: exactly the elements they took out of their tracks, per source track at their old
// times, as copies the gesture no longer touches; nothing for elements that were never in the show
// (a paste, a new element drawn out), nothing before a resize drag has moved, and nothing once the
// gesture ended by a drop, a commit or Escape.

#include "ElementToolsTestSupport.h"

#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "timeline/ElementKeyMoving.h"
#include "timeline/ElementVerticalResizing.h"

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

namespace bw::test {
namespace {

// An element as a save writes it: times and kind.
using Shape = std::tuple<int32_t, int32_t, ElementType>;
using Shapes = std::vector<Shape>;

Shapes shapesOf(const ElementVector& elements) {
    Shapes out;
    for (const auto& e : elements) out.emplace_back(e->startTime, e->endTime, e->type);
    return out;
}

class HeldElementsTest : public ElementToolsTest {
protected:
    // Four rows. Row 0: a selected solid at 1000-2000, an unselected flash at 3000-4000, a selected
    // gradient at 5000-6000; row 1: a selected flash at 3000-4000; rows 2 and 3 empty.
    void buildShow() {
        addTracks(4);
        solid = put<KxSolidElement>(0, 1000, 2000, true);
        put<KxFlashElement>(0, 3000, 4000, false);
        put<KxGradientElement>(0, 5000, 6000, true);
        put<KxFlashElement>(1, 3000, 4000, true);
        solid->active = true;
        settle();
        frame();
    }
    template <typename Kind>
    std::shared_ptr<AbstractElement> put(size_t trackIndex, int32_t start, int32_t end, bool selected) {
        auto e = std::make_shared<Kind>();
        e->setTimes(start, end);
        track(trackIndex)->insertElement(e);
        e->selected = selected;
        return e;
    }
    using Held = std::vector<std::pair<size_t, Shapes>>;

    // The listed track's index; the track count for a track that is not listed.
    size_t indexOf(const std::shared_ptr<Track>& t) {
        const auto tracks = trackList->getTracks();
        return static_cast<size_t>(std::find(tracks.begin(), tracks.end(), t) - tracks.begin());
    }
    // Records as (track index, shapes in the order given).
    Held describe(const std::vector<TrackElements>& records) {
        Held out;
        for (const TrackElements& r : records) out.emplace_back(indexOf(r.track), shapesOf(r.elements));
        return out;
    }
    // Each track's elements with what is held for it added, in time order.
    std::vector<Shapes> showWithHeld() {
        std::vector<Shapes> out;
        for (const auto& t : trackList->getTracks()) out.push_back(shapesOf(t->getElements()));
        for (const auto& [index, held] : describe(trackList->heldElements())) {
            if (index >= out.size()) {
                ADD_FAILURE() << "held for a track that is not listed";
                continue;
            }
            out[index].insert(out[index].end(), held.begin(), held.end());
        }
        for (Shapes& s : out) std::sort(s.begin(), s.end());
        return out;
    }
    bool inAnyTrack(const ElementPtr& e) {
        for (const auto& t : trackList->getTracks()) {
            const auto& elements = t->getElements();
            if (std::find(elements.begin(), elements.end(), e) != elements.end()) return true;
        }
        return false;
    }
    kit::ivec2 bottomEdge(size_t trackIndex, int32_t time) {
        return {x(time), int(track(trackIndex)->getRect().y2) - 2};
    }
    // The row headers cover the start of the rows: the corner at an element's end is clear of them.
    kit::ivec2 topRightCorner(size_t trackIndex, int32_t time) {
        return {x(time) - 2, int(track(trackIndex)->getRect().y1) + 2};
    }

    std::shared_ptr<AbstractElement> solid;
};

TEST_F(HeldElementsTest, GesturesReportWhatTheyTookOutUntilTheyEnd) {
    const Shape solidAt{1000, 2000, ElementType::Solid};
    const Shape gradientAt{5000, 6000, ElementType::Gradient};
    const Shape flashAt{3000, 4000, ElementType::Flash};
    const Held selection{{0, {solidAt, gradientAt}}, {1, {flashAt}}};
    struct Case {
        std::string name;
        std::function<void()> start;  // drives the gesture into the state in which a save may come
        std::function<void()> end;
        Held held;
    };
    const auto dragBlock = [this](unsigned mods) {
        press(at(1500, 0), mods);
        drag(at(1500, 0), mods);
        now += 1;  // past the hold: the block follows the pointer
        drag(at(8500, 1), mods);
    };
    const auto copyThenPaste = [this](const std::function<void()>& between) {
        keyDown('c', MOD_CTRL);
        between();
        keyDown('v', MOD_CTRL);
        ASSERT_TRUE(moving().isPasting());
    };
    const auto resizeEnd = [this] {
        press(at(2000, 0));
        drag(at(2600, 0));
        drag(at(2500, 0));
    };
    const auto stretch = [this] {
        press(bottomEdge(0, 1500));
        ASSERT_TRUE(tool<ElementVerticalResizing>(ToolSlot::VerticalResizing).isActive());
        drag(at(1500, 3));
    };
    // The point is found when the case runs: the rows are made for each case.
    const auto releaseAt = [this](int32_t time, size_t row, unsigned mods = 0) {
        return [this, time, row, mods] { release(at(time, row), mods); };
    };
    const auto escape = [this] {
        EXPECT_TRUE(keyDown(kit::key::Escape).handled());
        release(at(8500, 1));
    };
    const Case cases[] = {
        {"mouse move, dropped", [&] { dragBlock(0); }, releaseAt(8500, 1), selection},
        {"mouse move, Escape", [&] { dragBlock(0); }, escape, selection},
        // A copy drag draws the originals in place, but they are out of the tracks until the drop.
        {"mouse copy with Ctrl, dropped", [&] { dragBlock(MOD_CTRL); }, releaseAt(8500, 1, MOD_CTRL),
         selection},
        // The paste takes the dragged block's place; the dragged originals stay out until Escape.
        {"paste during a mouse move, Escape", [&] { copyThenPaste([&] { dragBlock(0); }); }, escape,
         selection},
        {"paste following the pointer", [&] { copyThenPaste([this] { move(at(8500, 2)); }); }, escape, {}},
        {"resize of an end edge, released", resizeEnd, releaseAt(2500, 0), selection},
        {"resize of an end edge, Escape", resizeEnd, escape, selection},
        {"resize pressed but not dragged", [this] { press(at(2000, 0)); }, releaseAt(2000, 0), {}},
        {"vertical stretch, released", stretch, releaseAt(1500, 3), selection},
        {"vertical stretch, Escape", stretch, escape, selection},
        // The key edit takes only the active element, and changes it in place.
        {"Ctrl+arrow edit, committed by releasing Ctrl",
         [this] {
             trackList->setCurrentTrack(0);
             trackList->deselectAllElements();
             trackList->selectElement(solid);
             keyDown(kit::key::Down, MOD_CTRL);
             keyDown(kit::key::Right, MOD_CTRL);
             const ElementPtr& edited = tool<ElementKeyMoving>(ToolSlot::KeyMoving).getEdited();
             ASSERT_TRUE(edited);
             ASSERT_EQ(edited->startTime, 2000);  // moved to the next point: the report must not follow
         },
         [this] { keyUp(kit::key::Unknown); },
         {{0, {solidAt}}}},
        // A new element drawn out of a corner was never in the show.
        {"element drawn out of a corner",
         [this] {
             press(topRightCorner(0, 2000));
             drag(at(3000, 0));
             ASSERT_TRUE(tool<TrackEventManager>(ToolSlot::Placement).isActive());
         },
         releaseAt(3000, 0),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buildShow();
        const std::vector<Shapes> before = showWithHeld();
        c.start();
        EXPECT_EQ(describe(trackList->heldElements()), c.held);
        EXPECT_EQ(showWithHeld(), before);
        const std::vector<TrackElements> kept = trackList->heldElements();

        c.end();
        EXPECT_TRUE(trackList->heldElements().empty());
        // What a save took meanwhile is its own: the rest of the gesture changed none of it, and none
        // of it went into a track.
        EXPECT_EQ(describe(kept), c.held);
        for (const TrackElements& r : kept) {
            for (const auto& e : r.elements) EXPECT_FALSE(inAnyTrack(e));
        }
    }
}

}  // namespace
}  // namespace bw::test
