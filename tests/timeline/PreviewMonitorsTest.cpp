/*
 * Exercises the preview monitors on a track list fixture. It covers the speed lookup that turns
 * the stored RPM fields into a usable speed for each group kind, the animated ring monitor, the
 * static ring or bar monitor, the grid of squares and the row of vertical bars. Each monitor is
 * built over a rectangle, a clip rectangle, the list and a shared PreviewSettings, and update()
 * has to run before its bounds, layout or plan are read. Tests drive the monitors through the
 * globals globPlayhead and globPlaying, the action queue and the element-changed listeners. They
 * then check the drawing plan a monitor returns or the rectangles its static layout functions
 * compute.
 */
#include "support/TrackListFixture.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "timeline/AnimatedMonitor.h"
#include "timeline/PreviewRpm.h"
#include "timeline/PropRenderers.h"
#include "timeline/SquareMonitor.h"
#include "timeline/StaticMonitor.h"
#include "timeline/VerticalMonitor.h"

#include <cmath>
#include <limits>

namespace bw::test {
namespace {

using kit::Rect;
using Kind = PropDrawing::Kind;

// An element kind the prop cannot play.
class UnplayableElement : public FakeElement {
public:
    using FakeElement::FakeElement;
    // Always false, so any prop kind that filters on playability leaves this element out; the hoop
    // case below shows hoops draw it anyway.
    bool canPlayOn(const DeviceType&) const override { return false; }
};

class PreviewMonitorTest : public TrackListFixture {
protected:
    void SetUp() override {
        TrackListFixture::SetUp();
        // Playback state is a global, so each test starts and ends stopped and one test's playing
        // flag cannot reach the next.
        globPlaying = false;
        // A fresh settings object per test, since some tests compare it against a
        // default-constructed PreviewSettings.
        settings = std::make_shared<PreviewSettings>();
    }
    void TearDown() override {
        globPlaying = false;
        TrackListFixture::TearDown();
    }

    std::shared_ptr<AnimatedMonitor> animated() {
        // update() runs before the monitor is returned, so its bounds and visibility already
        // reflect the current group and settings.
        auto m = std::make_shared<AnimatedMonitor>(&half, &clip, kit::vec2{0, 0}, list, settings);
        m->update();
        return m;
    }
    std::shared_ptr<StaticMonitor> still() {
        // Mode 1 is the Static view; the static monitor hides itself in the other views, as the
        // panel tests show.
        settings->previewMode = 1;
        auto m = std::make_shared<StaticMonitor>(&half, &clip, kit::vec2{0, 0}, list, settings);
        m->update();
        return m;
    }
    // A group of the type with channel B as a copy of channel A.
    std::shared_ptr<TrackGroup> abRow(int32_t code) {
        auto g = addRow(code);
        // Channel B starts as a copy of A, so a test can then put different elements on each
        // track.
        g->duplicateTrack();
        return g;
    }

    std::shared_ptr<PreviewSettings> settings;
    Rect half{10, 10, 210, 310};  // 200 × 300
    // Large enough that no monitor in these tests is clipped.
    Rect clip{0, 0, 1000, 1000};
};

// ---- speeds ----

TEST_F(PreviewMonitorTest, SpeedsAreTheirKindsAndAlwaysUsable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each new row becomes the current group, but the lookups below name their group explicitly,
    // so the order of the three rows does not matter.
    auto poi = addRow(136);
    auto hoop = addRow(4);
    auto club = addRow(VEXA_DEVICE_CODE);
    struct Case {
        const char* name;
        float poiRpm, hoopRpm, vexaRpm;
        float none, poiGroup, hoopGroup, clubGroup;
    } cases[] = {
        {"stored", 150, 100, 70, 150, 150, 100, 70},
        {"zero and negative", 0, -90, 0, 140, 140, 90, 80},
        {"not finite", nan, inf, -inf, 140, 140, 90, 80},
        {"beyond the fields", 20, 1000, 41, 40, 40, 300, 41},
    };
    // A null group uses the poi field. Each field is clamped to 40..300: 20 becomes 40, 1000
    // becomes 300, and 41 stays. Zero, negative, NaN and infinite values fall back to the kind's
    // default: 140 for poi, 90 for hoop and 80 for the vexa group.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *settings = {0, c.poiRpm, c.hoopRpm, c.vexaRpm, true};
        EXPECT_EQ(getPreviewRpm(*settings, nullptr), c.none);
        EXPECT_EQ(getPreviewRpm(*settings, poi), c.poiGroup);
        EXPECT_EQ(getPreviewRpm(*settings, hoop), c.hoopGroup);
        EXPECT_EQ(getPreviewRpm(*settings, club), c.clubGroup);
    }
}

TEST_F(PreviewMonitorTest, ACustomPropKeepsItsOwnSpeedInTheShow) {
    auto g = addRow(3);
    DeviceType custom = g->getDeviceType();
    // Gives the type its own speed; 120 is also what the lookup falls back to once customRpm is
    // zeroed below.
    custom.setCustomRpm(120);
    g->setDeviceType(custom);
    EXPECT_EQ(getPreviewRpm(*settings, g), 120);

    // Writing through a custom group changes that group's device type, not the shared fields in
    // settings.
    setPreviewRpm(*settings, g, 200);
    EXPECT_EQ(g->getDeviceType().customRpm, 200);
    EXPECT_EQ(g->getTrackA()->getDeviceType().customRpm, 200) << "the tracks carry it into the project";
    EXPECT_EQ(settings->previewPoiRpm, 140) << "the shared speeds stay";

    custom.customRpm = 0;  // from a damaged file: the prop's default speed
    g->setDeviceType(custom);
    EXPECT_EQ(getPreviewRpm(*settings, g), 120);
    setPreviewRpm(*settings, nullptr, 55);  // without a group nothing changes
    // Equal to a default object: neither the null-group write nor the custom write touched the
    // shared settings.
    EXPECT_EQ(*settings, PreviewSettings{});
}

TEST_F(PreviewMonitorTest, TurnsFollowTheCurrentGroupsSpeed) {
    auto m = animated();
    settings->previewPoiRpm = 60;
    // 2500 ms at 60 RPM is 2500 × 60 / 60000 = 2.5 turns.
    EXPECT_FLOAT_EQ(m->toTurns(2500), 2.5f);
    settings->previewPoiRpm = 0;                 // a zero speed would never turn: the default is used
    // 3000 × 140 / 60000 = 7; NEAR leaves room for float rounding in the conversion.
    EXPECT_NEAR(m->toTurns(3000), 7.0f, 1e-4f);  // 140 turns a minute
    // The hoop row becomes current, so the hoop field now drives the same monitor: 500 ms at 120
    // RPM is exactly one turn.
    addRow(4);
    settings->previewHoopRpm = 120;
    EXPECT_FLOAT_EQ(m->toTurns(500), 1.0f);
}

// ---- the animated monitor ----

TEST_F(PreviewMonitorTest, AnimatedMonitorCollectsWhatThePlayheadShows) {
    auto track = addRow(136)->getTrackA();
    auto first = put(track, 0, 1000, 1);
    auto second = put(track, 1000, 2000, 2);
    auto later = put(track, 5000, 6000, 3);
    auto m = animated();
    using V = AnimatedMonitor::ElementVector;

    // Playing: an element stays a turn (428 ms at 140 RPM) past its end; the next one is already in.
    globPlayhead = 1200;
    // At 140 RPM one turn is 60000 / 140 ≈ 428.6 ms, so first (ending at 1000) lingers to about
    // 1428 and shows at 1200 together with second.
    EXPECT_EQ(m->collectElements(0), (V{first, second}));
    // While playing, the plan is marked to trim at the element's begin and end; it is false once
    // paused below.
    EXPECT_TRUE(m->getBeginAndEnd());
    // 1500 is past first's trail, so only second remains.
    globPlayhead = 1500;
    EXPECT_EQ(m->collectElements(0), (V{second}));
    // second ends at 2000 and lingers to about 2428, so 2400 is still in and 2500 is out.
    globPlayhead = 2400;
    EXPECT_EQ(m->collectElements(0), (V{second}));
    globPlayhead = 2500;
    EXPECT_TRUE(m->collectElements(0).empty());

    // Paused: the element under the playhead only, without trimming.
    settings->previewPlay = false;
    globPlayhead = 1200;
    // Paused, 1200 lies only within second (1000 to 2000); first's trail no longer counts.
    EXPECT_EQ(m->collectElements(0), (V{second}));
    EXPECT_FALSE(m->getBeginAndEnd());
    globPlayhead = 2400;
    // 2400 is past second's end, and nothing lingers while paused.
    EXPECT_TRUE(m->collectElements(0).empty());

    // The active element, wherever the playhead is.
    later->active = true;
    // Not following the playhead, the monitor shows the active element even though the playhead at
    // 2400 is far from it.
    m->setFollowPlayhead(false);
    EXPECT_EQ(m->collectElements(0), (V{later}));
    EXPECT_EQ(m->collectElements(1), (V{later})) << "a one-track group shows track A on both channels";
    // Counts both channel slots, each holding the same element.
    EXPECT_EQ(m->countElements(), 2u);
}

TEST_F(PreviewMonitorTest, AnimatedMonitorDrawsEachPropKind) {
    auto m = animated();
    EXPECT_TRUE(m->planDrawing().empty()) << "no current group";

    // A poi: one ring per playable element, at the current speed, the pattern in device columns.
    auto poiTrack = addRow(136)->getTrackA();
    auto e = put(poiTrack, 0, 1000);
    e->spacing = 2;
    // Starts at 1000, after the playhead at 500, so it takes no part in the single ring expected.
    put(poiTrack, 1000, 2000)->selected = false;
    poiTrack->insertElement(std::make_shared<UnplayableElement>(300, 900));  // replaced: overlaps
    globPlayhead = 500;
    auto plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 1u);
    const DeviceType poi(136);
    EXPECT_EQ(plan[0].kind, Kind::PoiRing);
    EXPECT_EQ(plan[0].rect, m->getBounds());
    EXPECT_FLOAT_EQ(plan[0].radius, static_cast<float>(poi.getStripRatio()));
    EXPECT_EQ(plan[0].rpm, 140);
    // C is the element's limited scale and W is its full scale × 10 over that, so W is 10 whenever
    // the scale is within the limit, as in the two-channel test.
    const double limited = plan[0].element->getLimitedScaleMicros(poi);
    EXPECT_FLOAT_EQ(plan[0].C, static_cast<float>(limited));
    EXPECT_FLOAT_EQ(plan[0].W, static_cast<float>(plan[0].element->getScaleMicros(poi) * 10 / limited));
    // The phase is the playhead converted to turns: 500 ms at the 140 RPM default.
    EXPECT_FLOAT_EQ(plan[0].offset, m->toTurns(500));
    // A one-track group fills both halves of the ring.
    EXPECT_TRUE(plan[0].upperHalf && plan[0].lowerHalf);

    // Elements the prop cannot play are left out.
    auto other = addRow(136)->getTrackA();
    // This row becomes current and holds only an unplayable element, so the plan is empty rather
    // than falling back to the earlier group.
    other->insertElement(std::make_shared<UnplayableElement>(0, 1000));
    EXPECT_TRUE(m->planDrawing().empty());

    // A hoop draws every element, playable or not, at the hoop speed with its pivot ratio.
    auto hoopTrack = addRow(4)->getTrackA();
    hoopTrack->insertElement(std::make_shared<UnplayableElement>(0, 1000));
    plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].kind, Kind::HoopAnimated);
    // The 0.261 ratio and the default hoop speed 90 come from the hoop type, with no playability
    // filter.
    EXPECT_FLOAT_EQ(plan[0].radius, 0.261f);
    EXPECT_EQ(plan[0].rpm, 90);
}

TEST_F(PreviewMonitorTest, TheTwoChannelPropShowsAOutsideAndBInside) {
    auto g = abRow(2);
    auto a = put(g->getTrackA(), 0, 1000, 1);
    auto b = put(g->getTrackB(), 0, 1000, 2);
    // A zero poi speed is replaced by the 140 default when the plan is built, which plan[1].rpm
    // checks.
    settings->previewPoiRpm = 0;  // checked on the way
    auto m = animated();
    globPlayhead = 100;
    const auto plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].element, a);
    EXPECT_TRUE(plan[0].upperHalf);
    EXPECT_FALSE(plan[0].lowerHalf);
    EXPECT_EQ(plan[1].element, b);
    EXPECT_FALSE(plan[1].upperHalf);
    EXPECT_TRUE(plan[1].lowerHalf);
    const DeviceType kx(2);
    EXPECT_EQ(plan[1].rpm, 140);
    EXPECT_FLOAT_EQ(plan[1].C, static_cast<float>(b->getScaleMicros(kx)));
    // W = scale × 10 / limited, and C equals the unlimited scale here, so W is exactly 10.
    EXPECT_FLOAT_EQ(plan[1].W, 10);
}

TEST_F(PreviewMonitorTest, AnimatedMonitorSourceAndAnimationSwitches) {
    auto track = addRow(136)->getTrackA();
    auto e = put(track, 2000, 3000);
    e->active = true;
    auto m = animated();
    int64_t now = 750;
    // A fake clock stands in for the wall clock, so the active element's phase is predictable.
    m->setClock([&now] { return now; });

    // Showing the active element: phase from the wall clock, animated unless an option panel edits.
    m->setFollowPlayhead(false);
    auto plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_FLOAT_EQ(plan[0].offset, m->toTurns(750));
    EXPECT_TRUE(plan[0].animate);
    EXPECT_FALSE(plan[0].beginAndEnd);
    // true means an option panel is editing; the monitor stops animating until false is raised.
    elementChangedListeners.raise(true);
    EXPECT_FALSE(m->planDrawing()[0].animate) << "a fader is being dragged";
    elementChangedListeners.raise(false);
    EXPECT_TRUE(m->planDrawing()[0].animate);

    // Playback brings the playhead back; the '\' key pauses the animation.
    globPlaying = true;
    // Playback switches the source back to the playhead on the next update.
    m->update();
    EXPECT_TRUE(m->isFollowingPlayhead());
    pushAction(ACTION_TOGGLE_PREVIEW_ANIMATION);
    // update() takes the toggle action off the queue and flips previewPlay.
    m->update();
    EXPECT_FALSE(settings->previewPlay);
    EXPECT_FALSE(globActionQueue.contains(ACTION_TOGGLE_PREVIEW_ANIMATION));

    // Only the Dynamic view shows it.
    settings->previewMode = 1;
    m->update();
    EXPECT_TRUE(m->isHidden());
    m.reset();
    // Raising after the reset checks that the monitor's subscription ended with it.
    elementChangedListeners.raise(true);  // reaches no destroyed monitor
}

TEST_F(PreviewMonitorTest, AnimatedMonitorRedrawsWhilePlayingAndOnceAfter) {
    auto track = addRow(136)->getTrackA();
    put(track, 0, 1000);
    auto m = animated();
    // The first call takes whatever redraw the build left pending.
    m->needsRedraw();
    EXPECT_FALSE(m->needsRedraw()) << "nothing changed";
    globPlaying = true;
    globPlayhead = 500;
    EXPECT_TRUE(m->needsRedraw());
    // While playing with an element in view, every call asks for a frame.
    EXPECT_TRUE(m->needsRedraw()) << "the ring spins every frame";
    globPlayhead = 5000;  // the element and its trail are gone
    // Once nothing shows, one more frame clears the last drawn ring; after that no frame is asked
    // for.
    EXPECT_TRUE(m->needsRedraw()) << "one frame clears it";
    EXPECT_FALSE(m->needsRedraw());
}

// ---- the static monitor ----

TEST_F(PreviewMonitorTest, StaticMonitorIsARingForHoopsAndABarOtherwise) {
    auto hoop = addRow(4);
    auto m = still();
    EXPECT_EQ(m->getBounds(), Rect(10, 60, 210, 260)) << "a 200 square centred in 200 × 300";
    list->selectGroupIndex(list->getGroups().size());  // nothing current
    // The new poi row becomes current, so the next update lays out a bar instead of a ring.
    addRow(136);
    m->update();
    // 20 wide, a tenth of 200, centred on x 110: 100 to 120, with the same 200 height.
    EXPECT_EQ(m->getBounds(), Rect(100, 60, 120, 260)) << "a bar a tenth as wide";
}

TEST_F(PreviewMonitorTest, StaticMonitorShowsEachChannelInItsBand) {
    auto g = abRow(1);
    auto a = put(g->getTrackA(), 0, 1000);
    auto b = put(g->getTrackB(), 500, 1500);
    auto m = still();
    globPlayhead = 700;
    auto plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 2u);
    const Rect bar = m->getBounds();
    EXPECT_EQ(plan[0].element, a);
    // The 200-high bar is split into two 100-pixel bands, A on top and B below.
    EXPECT_EQ(plan[0].rect, Rect(bar.x1, bar.y1, bar.x2, bar.y1 + 100));
    EXPECT_EQ(plan[1].element, b);
    EXPECT_EQ(plan[1].rect, Rect(bar.x1, bar.y1 + 100, bar.x2, bar.y2));
    // The time within b: playhead 700 minus b's start 500.
    EXPECT_FLOAT_EQ(plan[1].timeMs, 200);
    EXPECT_EQ(plan[1].kind, Kind::PoiColumn);
    // Following the playhead, the column is not multisampled.
    EXPECT_FALSE(plan[1].multisample);

    // The active element loops on the wall clock, always multisampled.
    b->active = true;
    m->setFollowPlayhead(false);
    m->setClock([] { return int64_t{2300}; });
    plan = m->planDrawing();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].element, b);
    // The wall clock loops over b's 1000 ms length: 2300 mod 1000 = 300.
    EXPECT_FLOAT_EQ(plan[0].timeMs, 300);
    EXPECT_TRUE(plan[0].multisample);
    pushAction(ACTION_PLAY);  // unrelated ids stay queued
    globPlaying = true;
    // Playback on the next update returns the source to the playhead.
    m->update();
    EXPECT_TRUE(m->isFollowingPlayhead());
}

TEST_F(PreviewMonitorTest, StaticHoopThicknessFollowsTheHoopSize) {
    // Codes 4 and 5 share one thickness and 6 and 9 another. Each pass adds a fresh row, which
    // becomes current, and builds a fresh monitor.
    for (auto [code, thickness] : {std::pair{4, 0.076f}, {5, 0.076f}, {6, 0.0527f}, {9, 0.0527f}}) {
        SCOPED_TRACE(code);
        put(addRow(code)->getTrackA(), 0, 1000);
        auto m = still();
        // 10 ms lies inside the 0 to 1000 element.
        globPlayhead = 10;
        const auto plan = m->planDrawing();
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].kind, Kind::HoopCircle);
        EXPECT_FLOAT_EQ(plan[0].thickness, thickness);
        EXPECT_EQ(plan[0].rect, m->getBounds());
    }
}

// ---- the square monitor ----

TEST(SquareLayout, CellsAsLargeAsFitAtMost170) {
    struct Case {
        const char* name;
        Rect area;
        size_t n;
        std::vector<Rect> expected;
    } cases[] = {
        // One 170 cell centred in 300 × 300: its square is 144 wide, 13 above the cell's centre.
        {"one group", {0, 0, 300, 300}, 1, {{78, 65, 222, 209}}},
        {"four groups",
         {0, 0, 400, 400},
         4,
         {{28, 15, 172, 159}, {228, 15, 372, 159}, {28, 215, 172, 359}, {228, 215, 372, 359}}},
        {"offset area", {100, 50, 400, 350}, 1, {{178, 115, 322, 259}}},
        {"no group", {0, 0, 400, 400}, 0, {}},
        {"no room", {0, 0, 0, 400}, 3, {}},
    };
    // For four groups in 400 × 400, each 200 slot centres a 170 cell at 15. Its 144 square starts
    // 13 in from the cell's sides (15 + 13 = 28) and at the cell's top. The last two cases give no
    // squares: no groups, or zero width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SquareMonitor::layoutSquares(c.area, c.n), c.expected);
    }
}

TEST(SquareLayout, FlatOrNarrowAreasFallBackToOneRowOrColumn) {
    // Square cells would need no row (or no column) at all here.
    auto wide = SquareMonitor::layoutSquares({0, 0, 1000, 150}, 1);
    ASSERT_EQ(wide.size(), 1u);
    // A 150-high strip fits one 150 cell; less two 13 insets, the square is 124 wide.
    EXPECT_FLOAT_EQ(wide[0].width(), 150 - 26);
    auto tall = SquareMonitor::layoutSquares({0, 0, 150, 1000}, 1);
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_FLOAT_EQ(tall[0].width(), 150 - 26);
    // Whatever the count and shape, the cells stay inside the area and apart.
    for (size_t n = 1; n <= 12; ++n) {
        for (Rect area : {Rect{0, 0, 400, 300}, Rect{0, 0, 900, 120}, Rect{0, 0, 120, 900}}) {
            SCOPED_TRACE(testing::Message() << n << " in " << area.width() << " x " << area.height());
            const auto squares = SquareMonitor::layoutSquares(area, n);
            ASSERT_EQ(squares.size(), n);
            for (size_t i = 0; i < n; ++i) {
                const Rect& r = squares[i];
                EXPECT_GT(r.width(), 0);
                EXPECT_FLOAT_EQ(r.width(), r.height());
                EXPECT_GE(r.x1, area.x1);
                EXPECT_LE(r.x2, area.x2 + 1e-3f);
                EXPECT_GE(r.y1, area.y1);
                // Room for two insets stays below each square, inside the area.
                EXPECT_LE(r.y2 + 2 * SquareMonitor::CELL_INSET, area.y2 + 1e-3f);
                for (size_t j = 0; j < i; ++j) {
                    const Rect& o = squares[j];
                    // Squares may touch but never overlap.
                    EXPECT_TRUE(r.x1 >= o.x2 || o.x1 >= r.x2 || r.y1 >= o.y2 || o.y1 >= r.y2)
                        << i << " and " << j;
                }
            }
        }
    }
}

TEST_F(PreviewMonitorTest, ClickingASquareSelectsItsGroup) {
    addRow(136, "one");
    addRow(136, "two");
    Rect squareArea{0, 0, 400, 200};
    // 400 × 200 holds two squares side by side, with (200, 100) between them.
    SquareMonitor m(&squareArea, &clip, {0, 0}, list, settings);
    m.update();
    ASSERT_EQ(m.getSquares().size(), 2u);
    // The last added row is current.
    EXPECT_EQ(list->getCurrentGroupIndex(), 1);

    kit::MouseEvent between(kit::Button::Left, {200, 100}, 0);
    m.mouseDown(between);
    EXPECT_EQ(list->getCurrentGroupIndex(), 1) << "between the squares";
    EXPECT_FALSE(globActionQueue.contains(ACTION_SCROLL_TO_CURRENT_GROUP));

    const kit::vec2 c = m.getSquares()[0].center();
    kit::MouseEvent click(kit::Button::Left, kit::ivec2(c), 0);
    // A press inside a square selects its group and queues a scroll to it, but leaves the event
    // unhandled.
    m.mouseDown(click);
    EXPECT_EQ(list->getCurrentGroupIndex(), 0);
    EXPECT_TRUE(takeAction(ACTION_SCROLL_TO_CURRENT_GROUP));
    EXPECT_FALSE(click.handled());

    // A group added later is laid out on the next update.
    addRow(136, "three");
    m.update();
    EXPECT_EQ(m.getSquares().size(), 3u);
    // Hidden in the Vertical view.
    settings->previewMode = 2;
    m.update();
    EXPECT_TRUE(m.isHidden());
    kit::MouseEvent ignored(kit::Button::Left, kit::ivec2(c), 0);
    list->selectGroupIndex(2);
    m.mouseDown(ignored);
    EXPECT_EQ(list->getCurrentGroupIndex(), 2);
}

// ---- the vertical monitor ----

TEST(VerticalLayout, BarsAreATenthOfTheirHeightAndNarrowWithManyGroups) {
    // Work area 400 × 500 after the 40-pixel sides: bars 420 high, 42 wide.
    const Rect area{0, 0, 480, 500};
    // Bars are ten times as tall as wide and at most pitch / 1.5 wide. One group's pitch of 400
    // would allow 266, but the 420 height (500 less 40 above and below) caps the width at 42.
    auto one = VerticalMonitor::layoutColumns(area, 1);
    ASSERT_EQ(one.columns.size(), 1u);
    EXPECT_FLOAT_EQ(one.pitch, 400);
    EXPECT_EQ(one.columns[0], Rect(219, 40, 261, 460));
    // Twenty groups: a pitch of 20 leaves bars 13.3 wide and 133 high, centred in their pitch.
    auto many = VerticalMonitor::layoutColumns(area, 20);
    ASSERT_EQ(many.columns.size(), 20u);
    EXPECT_NEAR(many.columns[3].width(), 20 / 1.5f, 1e-4f);
    EXPECT_NEAR(many.columns[3].height(), 200 / 1.5f, 1e-3f);
    // The fourth bar centres at the 40 side plus three pitches plus half a pitch: 40 + 60 + 10 =
    // 110.
    EXPECT_NEAR(many.columns[3].center().x, 40 + 3 * 20 + 10, 1e-4f);
    // Shorter bars stay vertically centred at 250.
    EXPECT_NEAR(many.columns[3].center().y, 250, 1e-4f);
    EXPECT_TRUE(VerticalMonitor::layoutColumns(area, 0).columns.empty());
}

TEST_F(PreviewMonitorTest, VerticalMonitorShowsEveryGroupAtThePlayhead) {
    auto kx = abRow(2);
    auto a = put(kx->getTrackA(), 0, 1000);
    auto b = put(kx->getTrackB(), 0, 1000);
    auto unknown = addRow(136)->getTrackA();
    // An unknown type; the plan shows it with the resolution of type 136.
    unknown->setDeviceType(DeviceType(777));
    auto u = put(unknown, 200, 800);
    settings->previewMode = 2;
    Rect vertical{0, 0, 480, 500};
    VerticalMonitor m(&vertical, &clip, {0, 0}, list, settings);
    m.update();
    globPlayhead = 300;
    globPlaying = true;
    const auto plan = m.planDrawing();
    ASSERT_EQ(plan.size(), 3u);
    // Column 0 is the two-channel group, split into a top half for A and a bottom half for B.
    const Rect k = m.getColumns()[0];
    EXPECT_EQ(plan[0].element, a);
    EXPECT_EQ(plan[0].rect, Rect(k.x1, k.y1, k.x2, k.y1 + k.height() / 2));
    EXPECT_EQ(plan[1].element, b);
    EXPECT_EQ(plan[2].element, u);
    EXPECT_EQ(plan[2].resolution, DeviceType(136).resolution) << "an unknown prop shows as an image poi";
    // 300 − 200, the playhead's offset into u.
    EXPECT_FLOAT_EQ(plan[2].timeMs, 100);
    EXPECT_TRUE(plan[2].multisample);

    // A press up to 16 pixels above a bar picks its group.
    const Rect second = m.getColumns()[1];
    // 10 pixels above the second bar, inside the 16-pixel reach.
    kit::MouseEvent above(kit::Button::Left, {int(second.center().x), int(second.y1 - 10)}, 0);
    m.mouseDown(above);
    EXPECT_EQ(list->getCurrentGroupIndex(), 1);
    EXPECT_TRUE(takeAction(ACTION_SCROLL_TO_CURRENT_GROUP));
}

}  // namespace
}  // namespace bw::test
