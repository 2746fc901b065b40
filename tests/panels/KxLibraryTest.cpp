/*
 * Tests the colour library: the thumbnail grid's columns and layout at several widths, a click
 * that opens the kind's options panel, the pick event from a press and the element a picked
 * thumbnail creates, dragging with a fade-in, thumbnails following defaults edited in a panel,
 * label shortening with a tooltip, and the library toolbar's tab actions. The fixture builds a
 * library over a shared view rectangle and collects every pick event in a vector held through a
 * weak pointer.
 */
#include "panels/KxLibrary.h"

#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "panels/KxFlashOptions.h"
#include "panels/LibraryTools.h"
#include "panels/OptionsWindow.h"
#include "panels/PanelFixture.h"
#include "ui/TooltipRequest.h"
#include "support/WidgetTestSupport.h"
#include "utils/Geometry.h"

namespace bw::test {
namespace {

class KxLibraryTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Draw::init();  // label measuring
        library = std::make_shared<KxLibrary>(&libraryArea, &libraryView, list);
        library->show();
        // The listener captures only a weak pointer, so it stops recording once the fixture's
        // vector is released.
        std::weak_ptr<std::vector<LibraryPick>> weak = picks;
        libraryPickListeners.add([weak](const LibraryPick& pick) {
            if (auto p = weak.lock()) p->push_back(pick);
        });
    }

    // Where the thumbnail's picture is, a few points in.
    static kit::vec2 inside(const Thumbnail& t) { return t.getPosition() + kit::vec2{10, 10}; }
    // Returns the first thumbnail of the kind, or an empty pointer when there is none.
    std::shared_ptr<Thumbnail> thumbnail(ElementType kind) const {
        for (const auto& t : library->getThumbnails())
            if (t->getKind() == kind) return t;
        return {};
    }

    void press(kit::vec2 at, unsigned mods = kit::mod::Left) {
        kit::MouseEvent e = mouseAt(at.x, at.y, mods);
        library->mouseDown(e);
    }
    void release(kit::vec2 at) {
        kit::MouseEvent e = mouseAt(at.x, at.y);
        library->mouseUp(e);
    }

    kit::Rect libraryView{10, 20, 260, 520};
    // The area starts as a copy of the view, and the library then sets its height on resize.
    kit::Rect libraryArea = libraryView;
    std::shared_ptr<KxLibrary> library;
    std::shared_ptr<std::vector<LibraryPick>> picks = std::make_shared<std::vector<LibraryPick>>();
};

// Thumbnails are 80 wide, each centred in a cell of width / columns, with rows 130 apart and 15
// from the top. At width 250 the cells are 125 wide: the offset is (125 - 80) / 2 = 22.5, the
// second thumbnail sits at 147.5, and three rows give 390. At width 50 the single column gives an
// offset of -15 and six rows give 780.
TEST_F(KxLibraryTest, GridHasAtLeastOneColumn) {
    struct Case {
        float width;
        int columns;
        float secondX;  // of the second thumbnail, from the area's left edge
        float height;
    };
    const std::vector<Case> cases = {
        {250, 2, 147.5f, 390}, {620, 6, 620.0f / 6 + (620.0f / 6 - 80) / 2, 130}, {50, 1, -15, 780}};
    for (const Case& c : cases) {
        libraryView.x2 = libraryView.x1 + c.width;
        libraryArea = libraryView;
        library->resize();
        const auto& t = library->getThumbnails();
        EXPECT_EQ(library->getColumns(), c.columns) << c.width;
        EXPECT_FLOAT_EQ(t[1]->getPosition().x - libraryArea.x1, c.secondX) << c.width;
        EXPECT_FLOAT_EQ(libraryArea.height(), c.height) << c.width;
        EXPECT_EQ(library->getSize(), kit::vec2(c.width, c.height));
    }
    libraryView.x2 = libraryView.x1 + 250;
    libraryArea = libraryView;
    library->resize();
    const auto& t = library->getThumbnails();
    EXPECT_EQ(t[0]->getPosition() - libraryArea.upperLeft(), kit::vec2(22.5f, 15));
    EXPECT_EQ(t[2]->getPosition() - libraryArea.upperLeft(), kit::vec2(22.5f, 145));
    const std::vector<std::string> labels = {"Solid", "Gradient", "Rainbow", "Flash", "Dots", "Pulse"};
    // The thumbnails come in this fixed order of kinds.
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(t[i]->getLabel(), labels[i]);
}

TEST_F(KxLibraryTest, AClickOpensThePanelOfTheKindAndClearsTheSelection) {
    // The options window is sized for a 1000 by 800 window, and its panel is shown through a
    // listener that forwards the selected kind.
    ScopedWindowSize windowSize({1000, 800});
    kit::Rect optionsRect{0, 0, 250, 400};
    auto window = std::make_shared<OptionsWindow>(&optionsRect, list, previewRedraw);
    std::weak_ptr<OptionsWindow> weak = window;
    selectedKindListeners.add([weak](ElementType kind) {
        if (auto w = weak.lock()) w->showPanel(kind);
    });
    auto gradient = thumbnail(ElementType::Gradient);
    // A press and release inside the gradient thumbnail count as a click. The click queues a clear
    // of the track selection, shows panel key 3 and leaves the thumbnail unpressed.
    press(inside(*gradient));
    release(inside(*gradient));
    EXPECT_TRUE(globActionQueue.contains(ACTION_CLEAR_TRACK_SELECTION));
    EXPECT_EQ(globOptionsPanelKey, 3);
    EXPECT_TRUE(window->getPanel(3)->isActive());
    EXPECT_FALSE(gradient->isPressed());
}

TEST_F(KxLibraryTest, TheRightButtonPressesNothing) {
    auto solid = thumbnail(ElementType::Solid);
    // A right-button press neither presses the thumbnail nor raises a pick.
    press(inside(*solid), kit::mod::Right);
    EXPECT_FALSE(solid->isPressed());
    EXPECT_TRUE(picks->empty());
}

// The drop itself belongs to the timeline's drag tool: it gets the pressed thumbnail from the pick
// event and asks it for the element to place.
TEST_F(KxLibraryTest, APressPicksTheThumbnailThatCreatesItsKindWithTheDefaultsValues) {
    // Each thumbnail raises exactly one pick on a press, and that pick creates an element of its
    // own kind.
    for (const auto& t : library->getThumbnails()) {
        picks->clear();
        press(inside(*t));
        ASSERT_EQ(picks->size(), 1u);
        EXPECT_EQ(picks->front(), t->pick());
        const auto element = Thumbnail::makeElement(picks->front(), list->getImageStore());
        ASSERT_TRUE(element);
        EXPECT_EQ(element->type, t->getKind());
        // Releasing at (0, 0), outside the thumbnail, ends the press without a click. That is why
        // no action is queued after the loop.
        release({0, 0});  // over the timeline: no click
        EXPECT_FALSE(t->isPressed());
    }
    EXPECT_TRUE(globActionQueue.empty());
}

TEST_F(KxLibraryTest, ADraggedThumbnailFollowsTheTimelineAndFadesIn) {
    auto solid = thumbnail(ElementType::Solid);
    press(inside(*solid));
    // The dragged position is read from the globals at call time. Its x is the mouse time of 1234
    // converted at the current zoom plus the timeline's left edge of 40, and its y is the mouse's
    // 240.
    kit::MouseEvent drag = mouseAt(600, 240, kit::mod::Left);
    library->mouseDrag(drag);
    globMouseTime = 1234;
    globTimelineLeft = 40;
    EXPECT_EQ(solid->draggedPosition(), kit::vec2(utils::msToPx(1234, globZoom) + 40, 240));
    // Thirty updates bring the fade to 0.7, and after the release one update drops it to 0.
    for (int i = 0; i < 30; ++i) library->update();
    EXPECT_NEAR(solid->getFade(), 0.7f, 1e-4);
    release({600, 240});
    library->update();
    EXPECT_EQ(solid->getFade(), 0);
    // The timeline offset is global, so it is put back for the tests that follow.
    globTimelineLeft = 0;
}

TEST_F(KxLibraryTest, ThumbnailsFollowTheDefaultsEditedInTheirPanel) {
    auto panel = showPanel<KxFlashOptions>();
    // Called once so the later checks see only the redraw caused by this edit.
    library->needsRedraw();
    panel->editedStart = {1, 0, 0};
    panel->editedEnd = {0, 1, 0};
    panel->editedRatio = 20;
    panel->editedPeriod = 400;
    // With no element shown, the flash panel writes its fields into the prototype. The library
    // then asks for a redraw, and its flash thumbnail creates an element with those values. A
    // second update finds nothing new.
    panel->update();
    library->update();
    EXPECT_TRUE(library->needsRedraw());
    auto flash = std::dynamic_pointer_cast<KxFlashElement>(
        thumbnail(ElementType::Flash)->createElement(list->getImageStore()));
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->getStartColor(), (kit::Color{1, 0, 0}));
    EXPECT_EQ(flash->getEndColor(), (kit::Color{0, 1, 0}));
    EXPECT_EQ(flash->getRatio(), 20);
    EXPECT_EQ(flash->getPeriod(), 400);
    library->update();
    EXPECT_FALSE(library->needsRedraw());
}

// A thumbnail with a given label and no picture, which creates no element, used only to test label
// layout and tooltips.
class NamedThumbnail : public Thumbnail {
public:
    NamedThumbnail(const std::string& label, const kit::Rect* clip)
        : Thumbnail(ElementType::Image, label, clip) {}
    std::shared_ptr<AbstractElement> createElement(ImageStore&) override { return {}; }

protected:
    void drawPicture(const kit::Rect&) override {}
};

TEST_F(KxLibraryTest, OnlyAShortenedLabelOffersItsFullTextAsTooltip) {
    auto offers = std::make_shared<std::vector<std::string>>();
    // The sink records each tooltip text offered, and it is cleared before the checks so no later
    // tooltip reaches this vector.
    TooltipRequest::setSink([offers](const std::string& text, const kit::Rect&) { offers->push_back(text); });
    const std::string longName = "A rather long picture name.png";
    NamedThumbnail shortened(longName, &libraryView);
    NamedThumbnail fitting("Dots", &libraryView);
    for (NamedThumbnail* t : {&shortened, &fitting}) {
        t->setPosition(libraryView.upperLeft());
        t->layoutLabel();
        // Moves over the label row, 88 points below the thumbnail's top-left corner.
        kit::MouseEvent move = mouseAt(libraryView.x1 + 5, libraryView.y1 + 88);
        t->mouseMove(move);
    }
    TooltipRequest::setSink({});
    // Only the name that had to be shortened offers a tooltip. Its drawn label ends in "..." and
    // fits within 80 points at text size 13, while "Dots" is drawn unchanged.
    EXPECT_EQ(*offers, std::vector<std::string>{longName});
    EXPECT_TRUE(shortened.getDrawnLabel().ends_with("..."));
    EXPECT_LE(Draw::measureText(shortened.getDrawnLabel(), 13).x, 80);
    EXPECT_EQ(fitting.getDrawnLabel(), "Dots");
}

TEST_F(KxLibraryTest, TabActionsRaiseTheLibraryIndex) {
    kit::Rect bar{0, 0, 200, 20};
    LibraryTools tools(&bar, &bar);
    auto raised = std::make_shared<std::vector<int32_t>>();
    std::weak_ptr<std::vector<int32_t>> weak = raised;
    libraryTabListeners.add([weak](int32_t i) {
        if (auto r = weak.lock()) r->push_back(i);
    });
    pushAction(ACTION_SHOW_COLOR_LIBRARY);
    pushAction(ACTION_SHOW_IMAGE_LIBRARY);
    // The toolbar raises index 0 for the colour library and 1 for the image library, in queue
    // order, and takes both actions out of the queue.
    tools.update();
    EXPECT_EQ(*raised, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(globActionQueue.empty());
}

}  // namespace
}  // namespace bw::test
