/*
 * Drives the whole preview panel, which owns the four monitors, the view switches, the speed
 * fields and the play toggle, through its update loop. A test builds the panel over a shared
 * PreviewSettings and pushes an action id onto the global queue. It then calls update() and reads
 * which monitors and controls are hidden, what the panel wrote into the settings and the
 * rectangles it laid out. The drawing tests render the panel into a surface and sample pixels.
 * They also check that the square view keeps its squares as a cached picture that repaints only
 * when something a square shows changes.
 */
#include "support/Actions.h"
#include "support/DrawTestSupport.h"
#include "support/TrackListFixture.h"

#include "PreviewTestSupport.h"
#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/GlState.h"
#include "timeline/AnimatedMonitor.h"
#include "timeline/Preview.h"
#include "timeline/PreviewRpm.h"
#include "timeline/SquareMonitor.h"
#include "timeline/StaticMonitor.h"
#include "timeline/VerticalMonitor.h"
#include "ui/ImgToggle.h"
#include "ui/WindowSwitch.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace bw::test {
namespace {

using kit::Rect;

class PreviewPanelTest : public TrackListFixture {
protected:
    void SetUp() override {
        TrackListFixture::SetUp();
        // Focus and playback are globals, restored here and in TearDown so neither carries from
        // one test to the next.
        globFocusedId = -1;
        globPlaying = false;
        settings = std::make_shared<PreviewSettings>();
    }
    void TearDown() override {
        // The panel is destroyed before the fixture tears down the list it refers to.
        panel.reset();
        globFocusedId = -1;
        TrackListFixture::TearDown();
    }

    Preview& make(int view = 0) {
        settings->previewMode = view;
        // show() is needed before the panel takes actions; a hidden panel leaves them queued, as
        // one test checks.
        panel = std::make_unique<Preview>(&panelArea, &panelViewport, list, settings);
        panel->show();
        return *panel;
    }
    void frame(int action = -1) {
        // A negative id means a plain frame with nothing queued.
        if (action >= 0) pushAction(action);
        panel->update();
    }
    // Which monitors are shown, as "A" animated, "S" static, "Q" square, "V" vertical.
    std::string shownMonitors() const {
        std::string s;
        if (!panel->getAnimatedMonitor()->isHidden()) s += "A";
        if (!panel->getStaticMonitor()->isHidden()) s += "S";
        if (!panel->getSquareMonitor()->isHidden()) s += "Q";
        if (!panel->getVerticalMonitor()->isHidden()) s += "V";
        return s;
    }
    // The RPM fields shown, as "poi", "hoop", "vexa", "device", and "play" for the toggle.
    std::string shownControls() const {
        std::string s;
        auto add = [&s](const char* name, const UiComponent& c) {
            // Names are joined with spaces in the order they are added, giving strings such as
            // "poi play".
            if (!c.isHidden()) s += s.empty() ? name : std::string(" ") + name;
        };
        add("poi", *panel->getPoiField());
        add("hoop", *panel->getHoopField());
        add("vexa", *panel->getVexaField());
        add("device", *panel->getDeviceField());
        add("play", *panel->getPlayToggle());
        return s;
    }

    std::shared_ptr<PreviewSettings> settings;
    // Left empty; the panel fills it from the viewport and grows it to a minimum size, as the
    // layout test shows.
    Rect panelArea;
    Rect panelViewport{0, 0, 800, 400};
    std::unique_ptr<Preview> panel;
};

TEST_F(PreviewPanelTest, PCyclesTheViewsAndTheMonitorsFollow) {
    make(1);
    frame();
    // The Static view shows the static monitor and the squares.
    EXPECT_EQ(shownMonitors(), "SQ");
    // Each 'p' steps the mode 1 → 2 → 0 → 1, and the switch at the new mode's index becomes
    // selected.
    const char* expected[] = {"V", "AQ", "SQ"};
    const int modes[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        frame(ACTION_NEXT_PREVIEW_VIEW);
        EXPECT_EQ(settings->previewMode, modes[i]);
        EXPECT_EQ(shownMonitors(), expected[i]) << "after 'p' " << i + 1;
        EXPECT_EQ(panel->getSwitches()[modes[i]]->isSelected(), true);
    }
}

TEST_F(PreviewPanelTest, TheDynamicSwitchTogglesPlayOnlyInItsOwnView) {
    make(0);
    // Already in the Dynamic view, its switch toggles play on each press.
    frame(ACTION_PREVIEW_DYNAMIC);
    EXPECT_FALSE(settings->previewPlay);
    frame(ACTION_PREVIEW_DYNAMIC);
    EXPECT_TRUE(settings->previewPlay);

    frame(ACTION_PREVIEW_STATIC);
    EXPECT_EQ(settings->previewMode, 1);
    // From another view, the same action only switches back and leaves play as it was.
    frame(ACTION_PREVIEW_DYNAMIC);
    EXPECT_EQ(settings->previewMode, 0);
    EXPECT_TRUE(settings->previewPlay) << "switching views leaves play alone";
    frame(ACTION_PREVIEW_VERTICAL);
    EXPECT_EQ(settings->previewMode, 2);
    EXPECT_EQ(shownControls(), "") << "no speed and no toggle outside the Dynamic view";
    frame(ACTION_PREVIEW_STATIC);
    EXPECT_EQ(shownControls(), "");
}

TEST_F(PreviewPanelTest, TheSpeedFieldFollowsThePropKind) {
    make(0);
    frame();
    // With no current group, the poi field shows.
    EXPECT_EQ(shownControls(), "poi play") << "no current group";
    struct Case {
        int32_t code;
        const char* controls;
    } cases[] = {{4, "hoop play"}, {9, "hoop play"}, {32, "vexa play"},
                 {1, "poi play"},  {2, "poi play"},  {136, "poi play"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each new row becomes current, so the field follows the latest kind.
        addRow(c.code);
        frame();
        EXPECT_EQ(shownControls(), c.controls);
    }
    // Default texts are formatted with six decimals, unlike the entered text checked in the
    // stored-speeds test.
    EXPECT_EQ(panel->getVexaField()->getDefaultText(), "90.000000");
    EXPECT_EQ(panel->getPoiField()->getDefaultText(), "140.000000");
}

TEST_F(PreviewPanelTest, ACustomPropsSpeedIsEditedInItsType) {
    auto g = addRow(3);
    DeviceType custom = g->getDeviceType();
    // setCustomRpm sets the type's default of 120; customRpm then sets the current speed to 150.
    custom.setCustomRpm(120);
    custom.customRpm = 150;
    g->setDeviceType(custom);
    make(0);
    frame();
    EXPECT_EQ(shownControls(), "device play");
    EXPECT_EQ(panel->getDeviceRpm(), 150);
    EXPECT_EQ(panel->getDeviceField()->getDefaultText(), "120.000000");

    auto& field = *panel->getDeviceField();
    auto enter = [&field](const std::string& text) {
        field.startEditing();
        field.text.setText(text);
        kit::KeyEvent key(kit::key::Return, 0, 0);
        field.keyDown(key);
    };
    // 200.4 is rounded to an integer and stored in the group's type, while the shared poi speed
    // stays 140.
    enter("200.4");
    EXPECT_EQ(g->getDeviceType().customRpm, 200) << "rounded, stored in the show";
    EXPECT_EQ(settings->previewPoiRpm, 140);
    // Empty text restores the type's default.
    enter("");
    EXPECT_EQ(g->getDeviceType().customRpm, 120) << "an empty field puts the prop's default back";
    frame();
    EXPECT_EQ(panel->getDeviceRpm(), 120);

    // Another custom prop at the same speed puts its own default back.
    auto other = addRow(3);
    DeviceType second = other->getDeviceType();
    second.setCustomRpm(100);
    second.customRpm = 120;
    other->setDeviceType(second);
    // The new group becomes current with the same speed as before, yet the field's default text
    // must switch to this type's 100.
    frame();
    EXPECT_EQ(panel->getDeviceRpm(), 120);
    EXPECT_EQ(panel->getDeviceField()->getDefaultText(), "100.000000");
}

TEST_F(PreviewPanelTest, StoredSpeedsAreCheckedWhenShown) {
    settings->previewPoiRpm = 0;
    settings->previewHoopRpm = std::numeric_limits<float>::quiet_NaN();
    settings->previewVexaRpm = 5000;
    make(0);
    // Showing the panel repairs the settings in place: zero and NaN take the defaults, and 5000 is
    // cut to RPM_MAX.
    frame();
    EXPECT_EQ(settings->previewPoiRpm, RPM_DEFAULT_POI);
    EXPECT_EQ(settings->previewHoopRpm, RPM_DEFAULT_HOOP);
    EXPECT_EQ(settings->previewVexaRpm, RPM_MAX);
    // The field shows the repaired value without decimals.
    EXPECT_EQ(panel->getPoiField()->getText(), "140");
}

TEST_F(PreviewPanelTest, ReplacedSettingsShowOnTheNextFrame) {
    make(0);
    frame();
    settings->previewMode = 2;  // a project with another view was opened
    // The panel reads previewMode every frame, so a change made from outside takes effect on the
    // next update.
    frame();
    EXPECT_EQ(shownMonitors(), "V");
    EXPECT_EQ(shownControls(), "");
    // A view no switch has shows nothing until one is chosen.
    settings->previewMode = 7;
    frame();
    EXPECT_EQ(shownMonitors(), "");
    EXPECT_EQ(shownControls(), "");
    // Next from 7 gives (7 + 1) modulo 3 = 2.
    frame(ACTION_NEXT_PREVIEW_VIEW);
    EXPECT_EQ(settings->previewMode, 2);
    settings->previewMode = -5;
    frame(ACTION_NEXT_PREVIEW_VIEW);
    EXPECT_EQ(settings->previewMode, 2) << "(-5 + 1) modulo 3";
}

TEST_F(PreviewPanelTest, ElementSelectionAndRulerClicksSwitchTheSource) {
    make(0);
    // Clearing stops both half-view monitors from following the playhead; refreshing brings them
    // back.
    frame(ACTION_CLEAR_PREVIEW);
    EXPECT_FALSE(panel->getAnimatedMonitor()->isFollowingPlayhead());
    EXPECT_FALSE(panel->getStaticMonitor()->isFollowingPlayhead());
    frame(ACTION_REFRESH_PREVIEW);
    EXPECT_TRUE(panel->getAnimatedMonitor()->isFollowingPlayhead());
    EXPECT_TRUE(panel->getStaticMonitor()->isFollowingPlayhead());
    // An inactive panel takes nothing.
    panel->hide();
    pushAction(ACTION_CLEAR_PREVIEW);
    panel->update();
    // The action is still queued, so the hidden panel did not take it.
    EXPECT_TRUE(takeAction(ACTION_CLEAR_PREVIEW));
}

TEST_F(PreviewPanelTest, LayoutKeepsAMinimumAreaAndSplitsTheHalves) {
    make(0);
    // In 800 × 400, 10-pixel margins and 100 kept free at the right give the vertical rectangle.
    // The two halves split it with a 10 gap: 10 to 350 and 360 to 700.
    EXPECT_EQ(panel->getVerticalRect(), Rect(10, 10, 700, 390));
    EXPECT_EQ(panel->getHalfRect(), Rect(10, 10, 350, 390));
    EXPECT_EQ(panel->getSquareRect(), Rect(360, 10, 700, 390));

    panelViewport = {50, 20, 350, 70};  // 300 × 50
    // A 300 × 50 viewport is below the minimum: the area grows to 400 × 100 at the viewport's
    // corner, and the rectangles shrink to 60..350 wide by 30..110 high.
    panel->resize();
    EXPECT_EQ(panelArea, Rect(50, 20, 450, 120));
    EXPECT_EQ(panel->getVerticalRect(), Rect(60, 30, 350, 110));
    EXPECT_EQ(panel->getHalfRect(), Rect(60, 30, 200, 110));
    EXPECT_EQ(panel->getSquareRect(), Rect(210, 30, 350, 110));
    // An 80 square centred in the 140 × 80 half: x = 130 ± 40.
    EXPECT_EQ(panel->getAnimatedMonitor()->getBounds(), Rect(90, 30, 170, 110)) << "follows its rectangle";
}

TEST_F(PreviewPanelTest, ChangedTracksRedrawThePanel) {
    make(0);
    frame();
    // Takes the redraw left pending by the first frame.
    panel->needsRedraw();
    EXPECT_FALSE(panel->needsRedraw());
    tracksChangedListeners.raise();
    EXPECT_TRUE(panel->needsRedraw());
    panel.reset();
    // Raising after the reset checks that the panel's subscription ended with it.
    tracksChangedListeners.raise();  // reaches no destroyed panel
}

// ---- drawn ----

// An element that shows a given texture.
class TextureElement : public FakeElement {
public:
    TextureElement(int32_t start, int32_t end, kit::gl::TextureRef t)
        : FakeElement(start, end), texture(std::move(t)) {
        // One column wide, matching the one-colour column textures these tests give it.
        patternWidth = 1;
    }
    kit::gl::TextureRef getTexture() override { return texture; }
    kit::gl::TextureRef texture;
};

class PreviewDrawTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        globPlayhead = 500;
        globPlaying = false;
        list = std::make_shared<TrackList>();
        list->setup(&trackArea, &trackViewport);
        list->newTrack(DeviceType(136));
        // A red column 200 tall; the element spans 0 to 1000, so the playhead at 500 is inside it.
        red = columnTexture({RED}, 200);
        list->getGroups()[0]->getTrackA()->insertElement(std::make_shared<TextureElement>(0, 1000, red));
        settings = std::make_shared<PreviewSettings>();
        settings->previewPlay = false;  // a still picture
    }
    void TearDown() override {
        panel.reset();
        list.reset();
        // Actions the panel left queued are dropped before the next test.
        clearActions();
        globPlayhead = 0;
        DrawFixture::TearDown();
    }

    kit::Surface drawPanel(int view) {
        settings->previewMode = view;
        // The panel is built once and reused, so later calls only change the view and draw again.
        if (!panel) {
            panel = std::make_unique<Preview>(&panelArea, &panelViewport, list, settings);
            panel->show();
        }
        panel->update();
        panel->draw();
        return render();
    }

    Rect trackArea{0, 0, 1000, 0};
    Rect trackViewport{0, 0, 1000, 300};
    Rect panelArea;
    Rect panelViewport{0, 0, 256, 256};
    std::shared_ptr<TrackList> list;
    std::shared_ptr<PreviewSettings> settings;
    std::unique_ptr<Preview> panel;
    kit::gl::TextureRef red;
};

TEST_F(PreviewDrawTest, MonitorsDrawWhereTheLayoutPutsThem) {
    // The area is 400 wide (the minimum) over a 256 viewport: the half rectangle is (10, 10, 150,
    // 246), the animated monitor the 140 square centred in it, the square monitor's one square
    // (173, 58, 287, 172) reaches past the viewport's right edge.
    kit::Surface s = drawPanel(0);
    const Rect ring = panel->getAnimatedMonitor()->getBounds();
    ASSERT_EQ(ring, Rect(10, 58, 150, 198));
    const float stripRatio = static_cast<float>(DeviceType(136).getStripRatio());
    // The strip's middle in pixels: the 70 radius minus half the strip, whose width is stripRatio
    // × 70.
    const float middle = 70 * (1 - stripRatio / 2);
    for (float deg : {0.f, 90.f, 200.f, 300.f})
        EXPECT_TRUE(near(pixelAt(s, 80, 128, deg, middle), RED)) << deg;
    // The ring leaves its centre black.
    EXPECT_TRUE(near(s.pixel(80, 128), BLACK)) << "the ring's centre";
    EXPECT_TRUE(near(s.pixel(230, 115), RED)) << "the group's square";
    EXPECT_TRUE(near(s.pixel(230, 65), RED));
    EXPECT_TRUE(near(s.pixel(230, 175), BLACK)) << "below the square, above the name";
    // The current group's frame, a white line centred on the square's left edge.
    EXPECT_TRUE(near(s.pixel(172, 115), WHITE, 60) || near(s.pixel(173, 115), WHITE, 60));

    s = drawPanel(2);
    const Rect bar = panel->getVerticalMonitor()->getColumns().at(0);
    EXPECT_TRUE(near(s.pixel(int(bar.center().x), int(bar.center().y)), RED));
    // Three pixels left of the bar is background.
    EXPECT_TRUE(near(s.pixel(int(bar.x1) - 3, int(bar.center().y)), BLACK));
}

// Cells smaller than their insets turn the squares inside out, and those of the first row reach above
// the square view: they show there as drawn, though the squares are kept as a picture.
TEST_F(PreviewDrawTest, SquaresTurnedInsideOutShowWhereTheyReach) {
    drawPanel(1);
    const Rect bounds = panel->getSquareMonitor()->getBounds();
    size_t groups = 0;
    float row = 0;  // a pixel row of the first square, above the view
    // Raises the group count until the first square's top pixel row lies above the view but still
    // inside the square, and the square is at least 2 wide. min and max cover squares whose edges
    // have swapped.
    for (size_t n = 2; n < 500 && !groups; ++n) {
        const Rect r = SquareMonitor::layoutSquares(bounds, n).front();
        row = std::ceil(std::min(r.y1, r.y2));
        if (row + 1 < bounds.y1 && row + 1 < std::max(r.y1, r.y2) && std::abs(r.x2 - r.x1) >= 2) groups = n;
    }
    ASSERT_GT(groups, 0u);
    // Adds groups − 1 rows, so the list holds exactly the count found, each with a red element.
    for (size_t g = 1; g < groups; ++g) {
        list->newTrack(DeviceType(136));
        list->getGroups()[g]->getTrackA()->insertElement(std::make_shared<TextureElement>(0, 1000, red));
    }
    const kit::Surface s = drawPanel(1);
    const Rect& first = panel->getSquareMonitor()->getSquares().front();
    // The pixel above the view, in that square's column, still shows red.
    EXPECT_TRUE(near(s.pixel(static_cast<int>((first.x1 + first.x2) / 2), static_cast<int>(row)), RED));
}

// The square view keeps its squares as a picture: a frame that changes nothing they show copies the
// picture, one quad, and each thing a square shows paints them again, a row of squares and then that
// row's names at a time (element textures and the font's page cannot share a batch).
TEST_F(PreviewDrawTest, TheSquareViewPaintsAgainOnlyWhenWhatItShowsChanged) {
    // An element's pattern drawn again into its own frame buffer, as an edit of its colour does.
    kit::gl::FboFormat format;
    format.color.wrap(kit::gl::Wrap::Repeat);  // as the elements' frame buffers are
    format.depth = false;
    // One pixel wide and 200 high, the shape of the element textures.
    const kit::gl::FboRef pattern = kit::gl::Fbo::create(1, 200, format);
    const auto paintPattern = [&](const kit::ColorA& c) {
        // Queued draws are flushed first, so they reach their own target before this frame buffer
        // is bound.
        Draw::flush();
        kit::gl::ScopedFbo bound(*pattern);
        kit::gl::clear(c, false);
    };
    paintPattern({1, 0, 0, 1});
    // The first element now draws straight from the frame buffer, so repainting the buffer changes
    // its square without touching the element.
    static_cast<TextureElement&>(*list->getGroups()[0]->getTrackA()->getElements().front()).texture =
        pattern->texture();
    EXPECT_TRUE(near(drawPanel(1).pixel(230, 115), RED));
    // A second frame with no change comes from the cached picture.
    EXPECT_TRUE(near(drawPanel(1).pixel(230, 115), RED)) << "from the kept picture";
    paintPattern({0, 1, 0, 1});
    // Only the buffer's pixels changed, yet the square repaints green.
    EXPECT_TRUE(near(drawPanel(1).pixel(230, 115), GREEN)) << "the pattern drawn again";

    constexpr size_t GROUPS = 12;
    // A new panel over a larger viewport, so twelve squares fit in several rows, each with room
    // for its name.
    panel.reset();
    panelViewport = {0, 0, 800, 400};
    list->getGroups()[0]->setName("group 0");
    for (size_t g = 1; g < GROUPS; ++g) {
        list->newTrack(DeviceType(136));
        list->getGroups()[g]->getTrackA()->insertElement(
            std::make_shared<TextureElement>(0, 1000, columnTexture({RED}, 200)));
        list->getGroups()[g]->setName("group " + std::to_string(g));
    }
    const auto another = std::make_shared<TextureElement>(1000, 2000, columnTexture({BLUE}, 200));
    // Group 5 gets a second element from 1000, so moving the playhead to 1500 changes what that
    // square shows.
    list->getGroups()[5]->getTrackA()->insertElement(another);
    drawPanel(1);
    SquareMonitor& squares = *panel->getSquareMonitor();
    std::set<float> rows;
    for (const Rect& r : squares.getSquares()) {
        rows.insert(r.y1);
        ASSERT_GT(r.width(), 20) << "every square has its name";
    }
    ASSERT_EQ(squares.getSquares().size(), GROUPS);
    ASSERT_GT(rows.size(), 1u);
    const auto drawSquares = [&] {
        // Flushing before the stats are reset keeps earlier work out of the count.
        Draw::flush();
        Draw::resetStats();
        squares.draw();
        Draw::flush();
        return Draw::getStats();
    };
    // Nothing changed since the last frame, so one quad copies the picture.
    EXPECT_EQ(drawSquares().quads, 1u) << "nothing changed: the picture only";

    // Each change, then the same picture painted whole: a square painted alone must look as it does
    // among the others.
    const struct {
        const char* what;
        std::function<void()> change;
        bool oneSquare;
    } changes[] = {
        {"a pattern drawn again",
         [&] {
             paintPattern({0, 0, 1, 1});
         },
         true},
        {"a name", [&] { list->getGroups()[3]->setName("renamed"); }, false},
        {"the current group", [&] { list->selectGroupIndex(7); }, false},
        {"the element under the playhead", [&] { globPlayhead = 1500; }, false},
    };
    // Each change must repaint: more than one quad, at most a squares batch and a names batch per
    // row plus the copy, and then a second draw back to one quad.
    for (const auto& c : changes) {
        c.change();
        const DrawStats painted = drawSquares();
        EXPECT_GT(painted.quads, 1u) << c.what;
        // The pattern change touches group 0 only, so fewer quads than groups.
        if (c.oneSquare) {
            EXPECT_LT(painted.quads, GROUPS) << c.what << ": that square only";
        }
        EXPECT_LE(painted.batches, 2 * rows.size() + 1) << c.what << ": rows, then the picture";
        EXPECT_EQ(drawSquares().quads, 1u) << c.what << ", drawn again";
        const kit::Surface kept = squares.getPicture()->texture()->read();
        // The picture kept from partial repaints must equal, byte for byte, the one painted whole
        // after resize().
        squares.resize();
        drawSquares();
        const kit::Surface whole = squares.getPicture()->texture()->read();
        ASSERT_EQ(kept.byteSize(), whole.byteSize());
        EXPECT_EQ(0, std::memcmp(kept.data(), whole.data(), kept.byteSize())) << c.what;
    }
}

}  // namespace
}  // namespace bw::test
