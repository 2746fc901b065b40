// The image panel: default mode, the setters with their side effects (lock, spacing, vertical
// repeat and keep-original), what is applied where and which events and marks follow, the section
// resets, the defaults of elements new from the library, and the informative texts.

#include "PanelFixture.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "model/ImgElement.h"
#include "model/KxSolidElement.h"
#include "panels/ImgOptions.h"
#include "panels/ImgThumbnail.h"
#include "support/TempDir.h"
#include "ui/Accordion.h"
#include "ui/Draw.h"
#include "ui/Fader.h"
#include "ui/TextArrayNumeric.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bw::test {
namespace {

namespace fs = std::filesystem;

struct ImgOptionsTest : PanelFixture {
    void SetUp() override {
        PanelFixture::SetUp();
        savedTmp = globTmpDir;
        globTmpDir = tmp.path();
        list->newTrack(DeviceType(136));
        track = list->getTracks(true).back();
        list->setCurrentTrack(1);
        resetPrototype();
    }
    void TearDown() override {
        resetPrototype();
        globTmpDir = savedTmp;
        PanelFixture::TearDown();
    }
    static void resetPrototype() {
        const auto p = ImgElement::getDefault();
        p->resetSizing();
        p->resetAdjustments();
        p->resetTransformations();
    }
    // A picture of the size in the project's store, its id.
    int32_t picture(const std::string& name, int w, int h) {
        kit::Surface s(w, h, false);
        s.fill({200, 100, 50, 255});
        kit::writeImage(tmp / name, s);
        return list->getImageStore().loadImage(tmp / name);
    }
    std::shared_ptr<ImgElement> image(int32_t id, int32_t start, bool selected, bool active = false) {
        return put(std::make_shared<ImgElement>(id, 1.0f, 0.0f, false, &list->getImageStore()), start,
                   start + 1000, selected, active);
    }

    TempDir tmp;
    fs::path savedTmp;
};

// With no active element the panel is in default mode: it edits the shared prototype, and the same
// value also reaches the selected but inactive image. The edit raises one element-changed event
// with true, but no timeline or preview redraw.
TEST_F(ImgOptionsTest, DefaultModeShowsOnlyTheTitleAndSizingAndEditsThePrototype) {
    const int32_t id = picture("a.png", 40, 20);
    auto selected = image(id, 0, true);
    auto changed = recordElementChanged();
    auto panel = showPanel<ImgOptions>();
    panel->update();

    EXPECT_TRUE(panel->isDefaultMode());
    EXPECT_EQ(panel->getTitle(), "Image: Set default values");
    // In default mode the hoop "Repeat V" fader stays visible, the column-rate text is empty and
    // sections 1 and 2 are hidden, leaving only the title and "Sizing".
    EXPECT_FALSE(panel->getHoopRepeatVFader()->isHidden());
    EXPECT_TRUE(panel->getColumnRateText().empty());
    EXPECT_TRUE(panel->getSections()[1]->isHidden());
    EXPECT_TRUE(panel->getSections()[2]->isHidden());

    // A setter field written directly and then update() stands in for the user moving the scale
    // control.
    panel->editedScale = 2.5;
    panel->update();
    EXPECT_DOUBLE_EQ(ImgElement::getDefault()->scale, 2.5);
    EXPECT_DOUBLE_EQ(selected->scale, 2.5);
    // takeRedraw() both reads and clears the list's redraw flag, so false here means this edit
    // asked for none.
    EXPECT_FALSE(list->takeRedraw());
    EXPECT_EQ(previewRedraws, 0);
    EXPECT_EQ(*changed, std::vector<bool>{true});
}

// Two selected images (one of them active), one unselected image and a selected solid colour
// element. An edit reaches only the selected images, raises one event and marks both the timeline
// and the preview for redraw.
TEST_F(ImgOptionsTest, ValuesGoToSelectedImagesOnlyWithTheirEventsAndMarks) {
    const int32_t id = picture("a.png", 40, 20);
    auto shown = image(id, 0, true, true);
    auto second = image(id, 2000, true);
    auto unselected = image(id, 4000, false);
    auto solid = put(std::make_shared<KxSolidElement>(), 6000, 7000, true);
    auto panel = showPanel<ImgOptions>();
    panel->update();
    // Clears the redraw flag that showing the panel may have raised, so the check after the edit
    // sees only that edit's redraw.
    list->takeRedraw();
    // Recording starts after the panel's first update, so the events from loading the values are
    // not counted.
    auto changed = recordElementChanged();

    // The brightness field is a percentage: 150 becomes an adjustment factor of 1.5, while the
    // unselected image keeps its 1.0.
    panel->editedBrightness = 150;
    panel->update();
    for (const auto& e : {shown, second}) EXPECT_FLOAT_EQ(e->getAdjustments().adjBrightness, 1.5f);
    EXPECT_FLOAT_EQ(unselected->getAdjustments().adjBrightness, 1.0f);
    EXPECT_EQ(*changed, std::vector<bool>{true});
    EXPECT_TRUE(list->takeRedraw());
    EXPECT_EQ(previewRedraws, 1);

    panel->editedFlipX = true;
    panel->update();
    EXPECT_TRUE(second->getAdjustments().adjFlipX);
    EXPECT_TRUE(list->takeRedraw());
    // The flip flag still redraws the timeline, but the event list stays at the single entry from
    // the brightness edit.
    EXPECT_EQ(changed->size(), 1u);  // flags raise no event

    // Enter without a change applies the shown scale again to every selected image.
    second->scale = 3;
    // With appliedScale set to -1, the shown scale of 1.0 counts as unapplied and is written
    // again, so the second image's 3 is overwritten.
    panel->appliedScale = -1;  // what Enter in the field does
    panel->update();
    EXPECT_DOUBLE_EQ(second->scale, 1.0);
}

// Uses a tall 40 by 400 picture so the original-size vertical repeat differs from the default of
// 1.
TEST_F(ImgOptionsTest, LockSpacingRepeatVAndKeepOriginalInterplay) {
    const int32_t id = picture("a.png", 40, 400);
    auto shown = image(id, 0, true, true);
    auto panel = showPanel<ImgOptions>();
    panel->update();

    // The lock arrives through the action queue, just as a key press would send it; while sizing
    // is locked the scale fader is disabled.
    pushAction(ACTION_TOGGLE_LOCK_SIZING);
    panel->update();
    EXPECT_TRUE(shown->lockSizing);
    EXPECT_FALSE(panel->getScaleFader()->isEnabled());
    // The repeat count before the spacing change is recorded. With sizing locked, a spacing of 20
    // must leave the repeats unchanged, so the scale is recomputed instead and editedScale is
    // reloaded to match the element.
    const double repeats = shown->getRepeats(track->getDeviceType());
    panel->editedSpacing = 20;
    panel->update();
    EXPECT_NEAR(shown->getRepeats(track->getDeviceType()), repeats, 1e-9);
    EXPECT_DOUBLE_EQ(panel->editedScale, shown->scale);

    // Keep-original sets the vertical repeat to the picture's original scale for the track's
    // device type and disables the "Repeat V" fader.
    pushAction(ACTION_TOGGLE_KEEP_RESOLUTION);
    panel->update();
    EXPECT_TRUE(shown->isKeepOriginalSize());
    EXPECT_DOUBLE_EQ(shown->getAdjustments().adjRepeatV, shown->getOriginalScale(track->getDeviceType()));
    EXPECT_FALSE(panel->getRepeatVFader()->isEnabled());

    // Moving "Repeat V:" switches keep-original off.
    panel->editedRepeatV = 2;
    panel->update();
    EXPECT_FALSE(shown->isKeepOriginalSize());
    // Both the element's flag and the panel's copy of it are cleared, so the toggle shows off on
    // the next frame.
    EXPECT_FALSE(panel->isKeepOriginalSize());
    EXPECT_DOUBLE_EQ(shown->getAdjustments().adjRepeatV, 2);

    // Toggling on and then off again does not restore the earlier value 2. Turning keep-original
    // off resets the vertical repeat to 1.0 and enables the fader again.
    pushAction(ACTION_TOGGLE_KEEP_RESOLUTION);
    panel->update();
    pushAction(ACTION_TOGGLE_KEEP_RESOLUTION);
    panel->update();
    EXPECT_FALSE(shown->isKeepOriginalSize());
    EXPECT_DOUBLE_EQ(shown->getAdjustments().adjRepeatV, 1.0);
    EXPECT_TRUE(panel->getRepeatVFader()->isEnabled());
}

// Doubling the element from 1000 to 2000 long doubles the repeats the panel shows. The element's
// scale stays 1.0, because a length change only reloads the fields and writes nothing back.
TEST_F(ImgOptionsTest, ADurationChangeReloadsScaleAndRepeatsWithoutApplying) {
    const int32_t id = picture("a.png", 40, 20);
    auto shown = image(id, 0, true, true);
    auto panel = showPanel<ImgOptions>();
    panel->update();
    const double before = panel->editedRepeats;
    shown->endTime = 2000;
    panel->update();
    EXPECT_NEAR(panel->editedRepeats, 2 * before, 1e-9);
    EXPECT_DOUBLE_EQ(shown->scale, 1.0);
}

// Both selected images get a mirror, a top offset and a brightness of 2. Only the first two belong
// to the transformations section (1), so its reset button is shown.
TEST_F(ImgOptionsTest, TransformationsResetClearsEverySelectedImage) {
    const int32_t id = picture("a.png", 40, 20);
    auto shown = image(id, 0, true, true);
    auto second = image(id, 2000, true);
    for (const auto& e : {shown, second}) {
        ImgAdjustments a;
        a.adjMirrorY = true;
        a.adjOffsetTop = 0.2f;
        a.adjBrightness = 2;
        e->setAdjustments(a);
    }
    auto panel = showPanel<ImgOptions>();
    panel->update();
    EXPECT_TRUE(panel->isResetShown(1));

    // The reset clears mirror and offset on every selected image but keeps the brightness, which
    // belongs to section 2. After it, section 1's reset button hides, section 2's stays shown and
    // the panel's mirror field is reloaded.
    pushAction(ACTION_RESET_IMAGE_TRANSFORMATIONS);
    panel->update();
    for (const auto& e : {shown, second}) {
        EXPECT_FALSE(e->getAdjustments().adjMirrorY);
        EXPECT_FLOAT_EQ(e->getAdjustments().adjOffsetTop, 0);
        EXPECT_FLOAT_EQ(e->getAdjustments().adjBrightness, 2);  // another section
    }
    EXPECT_FALSE(panel->isResetShown(1));
    EXPECT_TRUE(panel->isResetShown(2));
    EXPECT_FALSE(panel->editedMirrorY);
}

// The prototype gets a scale of 2, a spacing of 5, locked sizing and a vertical repeat of 3. The
// new element has its own horizontal flip and is marked as new from the library.
TEST_F(ImgOptionsTest, ANewElementFromTheLibraryTakesTheDefaultSizingOnly) {
    const int32_t id = picture("a.png", 40, 20);
    const auto prototype = ImgElement::getDefault();
    prototype->scale = 2;
    prototype->spacing = 5;
    prototype->lockSizing = true;
    ImgAdjustments stacked;
    stacked.adjRepeatV = 3;
    prototype->setAdjustments(stacked);
    auto created = image(id, 0, true, true);
    ImgAdjustments flipped;
    flipped.adjFlipX = true;
    created->setAdjustments(flipped);
    ImgThumbnail::markNewFromLibrary(created);

    // On the first update the marked element takes the prototype's scale, spacing, lock and
    // vertical repeat and keeps its flip. The mark is then cleared, so the defaults are copied
    // only once.
    auto panel = showPanel<ImgOptions>();
    panel->update();

    EXPECT_DOUBLE_EQ(created->scale, 2);
    EXPECT_DOUBLE_EQ(created->spacing, 5);
    EXPECT_TRUE(created->lockSizing);
    EXPECT_DOUBLE_EQ(created->getAdjustments().adjRepeatV, 3);
    EXPECT_TRUE(created->getAdjustments().adjFlipX);
    EXPECT_FALSE(ImgThumbnail::isNewFromLibrary(created.get()));
}

// A 400 wide, 120 high picture, whose size text gives the height first: "120 x 400 px".
TEST_F(ImgOptionsTest, TextsShowSizeHeightFirstAndSurviveAMissingImage) {
    const int32_t id = picture("a.png", 400, 120);
    // A name as an opened project may carry it.
    list->getImageStore().getEntries().front().path = tmp / "bl\xc3\xa5.png";
    auto shown = image(id, 0, true, true);
    auto panel = showPanel<ImgOptions>();
    panel->update();
    EXPECT_EQ(panel->getSizeText(), "120 x 400 px");
    // The two non-ASCII bytes of the stored file name are each shown as "?", in the title and in
    // its tooltip alike.
    EXPECT_EQ(panel->getTitle(), "Image: bl??.png");
    EXPECT_EQ(panel->getTitleTooltip(), "bl??.png");
    // Only the unit is checked in the column-rate text, not the rate itself.
    EXPECT_NE(panel->getColumnRateText().find(" px/s"), std::string::npos);

    // A project whose image id is not in the store.
    auto orphan = image(id, 3000, true, true);
    shown->active = false;
    list->getImageStore().clear();
    panel->update();
    EXPECT_EQ(panel->getTitle(), "Image: missing image");
    EXPECT_EQ(panel->getSizeText(), "");
}

// Drawn into a frame buffer: the sections stack under the header, and default mode draws only the
// title and "Sizing". Set BW_PANEL_PICTURES=<folder> to keep the pictures.
TEST_F(ImgOptionsTest, DrawsTheSectionsOfTheModeItIsIn) {
    // Draw::init prepares the renderer and fonts before anything is drawn into the surface.
    Draw::init();
    const int32_t id = picture("a.png", 400, 120);
    auto shown = image(id, 0, true, true);
    // The panel area is 250 by 500, the same size as the surface the lambda renders.
    area = {0, 0, 250, 500};
    auto panel = showPanel<ImgOptions>();
    // Opens the transformations section so its header row has a known position to scan.
    panel->getSections()[1]->setOpen(true, true);
    panel->update();
    auto draw = [&](const std::string& name) {
        kit::Surface s = renderToSurface(250, 500, [&] { panel->draw(); });
        if (const char* folder = std::getenv("BW_PANEL_PICTURES"))
            kit::writeImage(std::filesystem::path(folder) / ("image-options-" + name + ".png"), s);
        return s;
    };
    // Rows holding text or controls: some pixel clearly brighter than the background.
    auto lit = [](const kit::Surface& s, int y1, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y)[0] > 90 ? 1 : 0;
        return n;
    };
    const kit::Surface element = draw("element");
    // The bottom-left pixel is background, whose red channel is 0.08 of full scale, about 20.4,
    // within 2.5.
    EXPECT_NEAR(element.pixel(2, 498)[0], 0.08 * 255, 2.5);
    EXPECT_GT(lit(element, 15, 40), 0);  // the title
    // The "Transformations" header row.
    const int header = static_cast<int>(panel->getSections()[1]->getBounds().y1);
    ASSERT_LT(header + 30, 500);
    EXPECT_GT(lit(element, header, header + 30), 0);

    // Making the image inactive switches the panel to default mode. The same header band must now
    // be dark, because the section is hidden, while the title band stays lit.
    shown->active = false;
    panel->update();
    const kit::Surface defaults = draw("default-mode");
    EXPECT_GT(lit(defaults, 15, 40), 0);
    EXPECT_EQ(lit(defaults, header, header + 30), 0);
}

}  // namespace
}  // namespace bw::test
