// Corner conversion: which corners are hot (kinds, Shift, width at the zoom, the group handle), the
// pointer each announces and its switch with Shift, the element a press makes from the colours that
// meet at the corner, handed to placement at the corner time, and Escape through placement.

#include "timeline/ElementModifCorners.h"

#include <gtest/gtest.h>

#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "timeline/EditingToolFixture.h"

#include <memory>
#include <vector>

namespace bw {
namespace {

// Element colours for the cases; the expectations below show BLACK standing in where a corner has
// no touching neighbour.
const kit::Color RED{1, 0, 0};
const kit::Color GREEN{0, 1, 0};
const kit::Color BLUE{0, 0, 1};
const kit::Color BLACK{0, 0, 0};

// Stands in for element placement: records what it was handed.
class FakePlacement : public TrackEventManager {
public:
    FakePlacement() : TrackEventManager(nullptr) {}
    // Records the call so the Escape check at the end can see that the abandon reached placement.
    bool cancel() override {
        cancelled = true;
        return true;
    }
    std::shared_ptr<AbstractElement> element;
    std::vector<std::shared_ptr<Track>> tracks;
    bool cancelled = false;
};

class ElementModifCornersTest : public test::EditingToolFixture {
protected:
    void SetUp() override {
        EditingToolFixture::SetUp();
        placement = std::make_shared<FakePlacement>();
        // The callback stores what the corner tool hands over and marks placement active, which is
        // the state the Escape check needs.
        tool().setPlacement(
            placement, [this](std::shared_ptr<AbstractElement> e, std::vector<std::shared_ptr<Track>> t) {
                placement->element = std::move(e);
                placement->tracks = std::move(t);
                placement->setActive(true);
            });
    }
    ElementModifCorners& tool() { return toolIn<ElementModifCorners>(ToolSlot::ModifCorners); }
    // Deselects everything so no selection state affects the hot corners, and calls
    // window->update() twice before corner() reads the track and element rects.
    std::shared_ptr<Track> addTrack(std::vector<std::shared_ptr<AbstractElement>> elements) {
        auto track = trackList->newTrack(DeviceType(136));
        for (auto& e : elements) track->insertElement(e);
        trackList->deselectAllElements();
        window->update();
        window->update();
        return track;
    }
    template <class T, class... A>
    static std::shared_ptr<AbstractElement> make(int32_t start, int32_t end, A&&... args) {
        auto e = std::make_shared<T>(std::forward<A>(args)...);
        e->setTimes(start, end);
        return e;
    }
    // Points 2 px inside the element's top-left corner for which == 0 and its top-right corner
    // otherwise; a rect with x1 = 500 and y1 = 40 gives (502, 42) for which == 0.
    kit::ivec2 corner(const std::shared_ptr<Track>& t, const std::shared_ptr<AbstractElement>& e, int which) {
        const kit::Rect r = e->getRect(t->getRect(), t->getOriginX());
        return {int(which == 0 ? r.x1 + 2 : r.x2 - 2), int(r.y1 + 2)};
    }
    bool move(kit::ivec2 p, unsigned mods = 0) {
        kit::MouseEvent e(kit::Button::None, p, mods);
        area().mouseMove(e);
        return e.handled();
    }
    // Hovers first with only the Shift bit of the modifiers, so the tool sees the corner in the
    // same Shift state the press will carry.
    bool press(kit::ivec2 p, unsigned mods = kit::mod::Left) {
        move(p, mods & kit::mod::Shift);
        kit::MouseEvent e(kit::Button::Left, p, mods);
        area().mouseDown(e);
        return e.handled();
    }

    std::shared_ptr<FakePlacement> placement;
};

TEST_F(ElementModifCornersTest, EachKindAnnouncesItsConversionWithAndWithoutShift) {
    struct Case {
        std::shared_ptr<AbstractElement> element;
        // The expected globCursorId without and with Shift; -1 means the tool stays inactive and
        // the id keeps its reset value.
        int plain, shifted;
    };
    const Case cases[] = {
        {make<KxSolidElement>(5000, 7000, RED), 7, 8},
        {make<KxGradientElement>(5000, 7000, RED, BLUE), 6, -1},
        {make<KxFlashElement>(5000, 7000, RED, BLUE, 50, 100), 6, -1},
        {make<KxDotsElement>(5000, 7000, RED, 1.0), 6, 8},
        {make<KxPulseElement>(5000, 7000, RED, 500), 6, 8},
        {make<KxRainbowElement>(5000, 7000, RED, 500), -1, -1},
        {make<ImgElement>(5000, 7000), -1, -1},
    };
    for (const Case& c : cases) {
        const auto t = addTrack({c.element});
        for (int which : {0, 1}) {
            // Reset before each move so an id left over from the previous move cannot satisfy the
            // check.
            globCursorId = -1;
            move(corner(t, c.element, which));
            EXPECT_EQ(tool().isActive(), c.plain != -1) << int(c.element->type);
            EXPECT_EQ(globCursorId, c.plain) << int(c.element->type);
            globCursorId = -1;
            move(corner(t, c.element, which), kit::mod::Shift);
            EXPECT_EQ(tool().isActive(), c.shifted != -1) << int(c.element->type);
            EXPECT_EQ(globCursorId, c.shifted) << int(c.element->type);
        }
        // Moves off the element before the next case adds its own track.
        move({0, 0});
    }

    // Shift pressed and released over a solid's corner switches the pointer.
    trackList->reset();
    const auto solid = make<KxSolidElement>(5000, 7000, RED);
    const auto t = addTrack({solid});
    move(corner(t, solid, 0));
    // Shift pressed with no mouse move switches the pointer from 7 to 8; its release at 358
    // switches it back.
    kit::KeyEvent down(kit::key::Unknown, 0, kit::mod::Shift);
    area().keyDown(down);
    EXPECT_EQ(globCursorId, 8);
    kit::KeyEvent up(kit::key::Unknown, 0, 0);
    area().keyUp(up);
    EXPECT_EQ(globCursorId, 7);
}

TEST_F(ElementModifCornersTest, NarrowElementsAndCornersUnderTheHandleAreNotHot) {
    // 150 ms at 0.1 px/ms is 15 px, too narrow; at zoom 0.2 the same element is 30 px and its
    // corner becomes hot.
    const auto narrow = make<KxSolidElement>(5000, 5150, RED);  // 15 px at 0.1 px/ms
    const auto t = addTrack({narrow});
    move(corner(t, narrow, 0));
    EXPECT_FALSE(tool().isActive());
    globZoom = 0.2f;
    move(corner(t, narrow, 0));
    EXPECT_TRUE(tool().isActive());
    // Restores the zoom so the second element below is laid out at the usual scale.
    globZoom = 0.1f;

    const auto early = make<KxSolidElement>(0, 3000, RED);
    const auto t2 = addTrack({early});
    const kit::ivec2 p = corner(t2, early, 0);
    // An element starting at 0 puts its start corner over the group handle; the assert makes the
    // next check meaningful.
    ASSERT_TRUE(trackList->isOverHandle({float(p.x), float(p.y)}));
    move(p);
    EXPECT_FALSE(tool().isActive());
}

TEST_F(ElementModifCornersTest, APressMakesTheElementFromTheColoursAtTheCorner) {
    // The gradient ends at 6000 where the solid starts, so the solid's start corner joins BLUE and
    // RED.
    const auto left = make<KxGradientElement>(5000, 6000, GREEN, BLUE);
    const auto solid = make<KxSolidElement>(6000, 8000, RED);
    const auto t = addTrack({left, solid, make<KxSolidElement>(9000, 10000, GREEN)});
    ASSERT_TRUE(press(corner(t, solid, 0)));
    auto* gradient = dynamic_cast<KxGradientElement*>(placement->element.get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getColor(), BLUE);  // the neighbour's end colour
    EXPECT_EQ(gradient->getColorEnd(), RED);
    EXPECT_EQ(gradient->startTime, 6000);
    // Start and end are both 6000: the new element is handed to placement with zero length at the
    // corner time.
    EXPECT_EQ(gradient->endTime, 6000);
    EXPECT_EQ(placement->tracks, (std::vector<std::shared_ptr<Track>>{t}));

    // No element after the end corner: from the solid's colour to black.
    ASSERT_TRUE(press(corner(t, solid, 1)));
    gradient = dynamic_cast<KxGradientElement*>(placement->element.get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getColor(), RED);
    EXPECT_EQ(gradient->getColorEnd(), BLACK);
    EXPECT_EQ(gradient->startTime, 8000);

    // With Shift: a flash in the corner's colour and black, ratio 50, period 100.
    ASSERT_TRUE(press(corner(t, solid, 0), kit::mod::Left | kit::mod::Shift));
    auto* flash = dynamic_cast<KxFlashElement*>(placement->element.get());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getStartColor(), RED);
    EXPECT_EQ(flash->getEndColor(), BLACK);
    EXPECT_EQ(flash->getRatio(), 50);
    EXPECT_EQ(flash->getPeriod(), 100);

    // Escape while placement runs abandons it through placement.
    kit::KeyEvent escape(kit::key::Escape, 0, 0);
    // Placement is active from the last press, so Escape must be handled and reach
    // FakePlacement::cancel.
    area().keyDown(escape);
    EXPECT_TRUE(escape.handled());
    EXPECT_TRUE(placement->cancelled);
}

}  // namespace
}  // namespace bw
