// Dragging a library thumbnail onto the tracks: the drop zones around the line between channels A
// and B and the rows' outer edges, the outline of the targets, what the tools bar reads during the
// drag, the hand-over to the placement, and drags that end without a drop; and tiles of the real
// effect and image libraries dropped onto tracks.

#include "timeline/ElementFromLib.h"

#include "ElementToolFixture.h"
#include "kit/Image.h"
#include "panels/ImageLibrary.h"
#include "panels/ImgOptions.h"
#include "panels/KxLibrary.h"
#include "panels/Thumbnail.h"
#include "project/Settings.h"
#include "timeline/ElementPlacement.h"

#include <functional>

namespace bw {
namespace {

// A library tile whose element is whatever the test says.
class FakeThumbnail : public Thumbnail {
public:
    using Maker = std::function<std::shared_ptr<AbstractElement>(ImageStore&)>;
    explicit FakeThumbnail(Maker m) : Thumbnail(ElementType::Solid, "fake", nullptr), maker(std::move(m)) {}
    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override { return maker(store); }

protected:
    void drawPicture(const kit::Rect&) override {}

private:
    Maker maker;
};

class ElementFromLibTest : public test::ElementToolFixture {
protected:
    void SetUp() override {
        ElementToolFixture::SetUp();
        // As the libraries install it.
        ElementFromLib::setElementMaker(&Thumbnail::makeElement);
    }
    std::shared_ptr<ElementFromLib> fromLib() { return tool<ElementFromLib>(ToolSlot::FromLib); }
    std::shared_ptr<ElementPlacement> placement() { return tool<ElementPlacement>(ToolSlot::Placement); }
    std::shared_ptr<FakeThumbnail> pickSolid() {
        auto thumbnail =
            std::make_shared<FakeThumbnail>([](ImageStore&) { return std::make_shared<KxSolidElement>(); });
        libraryPickListeners.raise(thumbnail->pick());
        picked = thumbnail;  // the library would keep its tile
        return thumbnail;
    }
    std::shared_ptr<FakeThumbnail> picked;
};

TEST_F(ElementFromLibTest, DropZonesAroundTheChannelLineAndTheOuterEdges) {
    addGroups({2, 136});  // an A/B row (tracks 0 and 1), then a one-track row (track 2)
    const float line = track(0)->getRect().y2;
    ASSERT_FLOAT_EQ(track(1)->getRect().y1, line);
    const float top = group(0)->getBounds().y1;
    const float bottom = group(0)->getBounds().y2;
    const float x = window->getTrackAreaRect().x1 + 300;
    struct Case {
        float y;
        std::vector<size_t> targets;
    };
    const Case cases[] = {
        {line - 20, {0}},
        {line - 4, {0}},
        {line - 3, {0, 1}},
        {line, {0, 1}},
        {line + 3, {0, 1}},
        {line + 4, {1}},
        {top + 2, {}},
        {top + 3, {0}},
        {bottom - 2, {}},
        {bottom - 3, {1}},
        {track(2)->getRect().y1 + 40, {2}},
    };
    const auto tracks = trackList->getTracks();
    for (const Case& c : cases) {
        fromLib()->findTargetTracks({x, c.y});
        TrackList::TrackVector expected;
        for (size_t i : c.targets) expected.push_back(tracks[i]);
        EXPECT_EQ(fromLib()->getTargetTracks(), expected) << "y " << c.y - line << " from the line";
    }
    // Outside the visible track area nothing is a target, even on a row's height.
    fromLib()->findTargetTracks({window->getTrackAreaRect().x1 - 1, line});
    EXPECT_TRUE(fromLib()->getTargetTracks().empty());

    // The outline covers both channels, cut to the visible area.
    fromLib()->findTargetTracks({x, line});
    kit::Rect outline;
    ASSERT_TRUE(fromLib()->getTargetOutline(outline));
    const kit::Rect& viewport = window->getTrackAreaRect();
    EXPECT_EQ(outline, kit::Rect(viewport.x1, track(0)->getRect().y1, viewport.x2, track(1)->getRect().y2));
}

TEST_F(ElementFromLibTest, ReleaseOverTracksHandsAZeroLengthElementToThePlacement) {
    addGroups({2, 136});
    auto thumbnail = pickSolid();
    EXPECT_TRUE(fromLib()->isActive());
    EXPECT_EQ(fromLib()->getPick(), thumbnail->pick());

    // Left of time 0 the bar's start reads 0; the duration reads 0 throughout.
    EXPECT_TRUE(drag({int(window->getTrackAreaRect().x1) - 40, int(track(2)->getRect().y1 + 40)}));
    EXPECT_EQ(trackList->getSelectionStart(), 0);
    const kit::ivec2 line{at(0, 2500).x, int(track(0)->getRect().y2)};
    EXPECT_TRUE(drag(line));
    EXPECT_EQ(trackList->getSelectionStart(), 2500);
    EXPECT_EQ(trackList->getActiveElementDuration(), 0);
    // Escape does not end the drag.
    EXPECT_FALSE(key(kit::key::Escape, 0));
    EXPECT_TRUE(fromLib()->isActive());

    EXPECT_TRUE(release(line));
    EXPECT_FALSE(fromLib()->isActive());
    EXPECT_EQ(fromLib()->getPick().tileId, 0u);
    ASSERT_TRUE(placement()->isActive());
    const auto& element = fromLib()->getNewElement();
    EXPECT_EQ(placement()->getTemplate(), element);
    EXPECT_EQ(element->startTime, 2500);
    EXPECT_EQ(element->endTime, 2500);
    EXPECT_EQ(placement()->getTargetTracks(), (TrackList::TrackVector{track(0), track(1)}));

    // Drawn out and dropped: one element on each channel.
    move(at(1, 4000));
    press(at(1, 4000));
    for (size_t i : {0, 1}) {
        ASSERT_EQ(track(i)->getElementCount(), 1);
        EXPECT_EQ(track(i)->getElements()[0]->startTime, 2500);
        EXPECT_EQ(track(i)->getElements()[0]->endTime, 4000);
    }
    EXPECT_EQ(track(2)->getElementCount(), 0);
}

TEST_F(ElementFromLibTest, DragsThatFindNoTrackOrNoElementMakeNothing) {
    addGroups({136});
    const float edge = group(0)->getBounds().y1 + 2;
    const kit::ivec2 nearEdge{at(0, 1000).x, int(edge)};
    int made = 0;
    auto unreadable = std::make_shared<FakeThumbnail>([&made](ImageStore&) {
        ++made;
        return std::shared_ptr<AbstractElement>();
    });
    struct Case {
        const char* what;
        std::vector<kit::ivec2> drags;
        std::shared_ptr<Thumbnail> thumbnail;
    };
    const Case cases[] = {
        {"press and release on the thumbnail", {}, nullptr},
        {"released within 3 px of the outer edge", {at(0, 1000), nearEdge}, nullptr},
        {"the file can no longer be read", {at(0, 1000)}, unreadable},
    };
    for (const Case& c : cases) {
        if (c.thumbnail) {
            libraryPickListeners.raise(c.thumbnail->pick());
        } else {
            pickSolid();
        }
        for (const auto& p : c.drags) drag(p);
        release(c.drags.empty() ? kit::ivec2{10, 10} : c.drags.back());
        EXPECT_FALSE(fromLib()->isActive()) << c.what;
        EXPECT_FALSE(placement()->isActive()) << c.what;
        EXPECT_EQ(track(0)->getElementCount(), 0) << c.what;
    }
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// The whole road from a real library tile to an element on a track: the library announces the
// pressed tile, the drop tool follows the drag and makes the element, the placement draws it out,
// and the image panel sizes a new picture for the prop it lands on.
class LibraryDropTest : public test::ElementToolFixture {
protected:
    void SetUp() override {
        ElementToolFixture::SetUp();
        savedLibrary = globLibraryDir;
        globLibraryDir = dir / "library";
        std::filesystem::create_directories(globLibraryDir);
        kit::Surface picture(12, 6, false);
        picture.fill({200, 40, 90, 255});
        kit::writeImage(globLibraryDir / "sun.png", picture);
    }
    void TearDown() override {
        ElementToolFixture::TearDown();
        globLibraryDir = savedLibrary;
    }

    // Presses the tile, drags it onto the track and releases it there; then draws the element out
    // to `end` and clicks.
    void dropTile(Library& library, const Thumbnail& tile, size_t trackIndex, int32_t start, int32_t end) {
        const kit::vec2 onTile = tile.getPosition() + kit::vec2{10, 10};
        auto down = mouse(kit::ivec2(onTile), kit::mod::Left);
        library.mouseDown(down);
        drag(at(trackIndex, start / 2));
        drag(at(trackIndex, start));
        auto up = mouse(at(trackIndex, start));
        library.mouseUp(up);
        area().mouseUp(up);
        ASSERT_TRUE(tool<ElementPlacement>(ToolSlot::Placement)->isActive());
        frames();
        move(at(trackIndex, end));
        frames();
        click(at(trackIndex, end));
    }
    // A frame of the panels that take part.
    void frames() {
        for (auto& f : perFrame) f();
        frame();
    }

    std::filesystem::path savedLibrary;
    kit::Rect libraryView{10, 220, 240, 700};
    kit::Rect libraryArea = libraryView;
    kit::Rect panelArea{10, 20, 240, 200};
    std::vector<std::function<void()>> perFrame;
};

TEST_F(LibraryDropTest, EffectAndImageTilesBecomeElementsOnTheTrack) {
    addGroups({136, 6});  // a poi, then a hoop
    auto effects = std::make_shared<KxLibrary>(&libraryArea, &libraryView, trackList);
    effects->show();
    std::shared_ptr<Thumbnail> gradientTile;
    for (const auto& t : effects->getThumbnails())
        if (t->getKind() == ElementType::Gradient) gradientTile = t;
    ASSERT_TRUE(gradientTile);
    dropTile(*effects, *gradientTile, 0, 1000, 3000);
    ASSERT_EQ(track(0)->getElementCount(), 1);
    const auto& gradient = track(0)->getElements()[0];
    EXPECT_TRUE(gradient->isType(ElementType::Gradient));
    EXPECT_EQ(gradient->startTime, 1000);
    EXPECT_EQ(gradient->endTime, 3000);
    EXPECT_TRUE(gradient->selected);

    auto settings = std::make_shared<Settings>();
    auto images = std::make_shared<ImageLibrary>(&libraryArea, &libraryView, trackList, settings);
    images->show();
    images->waitForLoader();
    images->update();
    ASSERT_EQ(images->getThumbnails().size(), 1u);
    auto panel = std::make_shared<ImgOptions>(&panelArea, &panelArea, trackList, [] {});
    panel->show();
    perFrame.push_back([panel] { panel->update(); });
    dropTile(*images, *images->getThumbnails()[0], 1, 2000, 4500);
    ASSERT_EQ(track(1)->getElementCount(), 1);
    const auto picture = std::dynamic_pointer_cast<ImgElement>(track(1)->getElements()[0]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->startTime, 2000);
    EXPECT_EQ(picture->endTime, 4500);
    EXPECT_TRUE(storeHas(picture->getImageId()));
    // The panel took the new picture's defaults for the prop it was dropped on: a hoop's repeat.
    EXPECT_DOUBLE_EQ(picture->getAdjustments().adjRepeatV, 3.0);
    EXPECT_EQ(track(0)->getElementCount(), 1);
}

}  // namespace
}  // namespace bw
