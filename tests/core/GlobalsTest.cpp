/*
 * Tests the shared globals: zoom clamping and fitting, the window title handed from any thread to
 * the frame that applies it, caret blinking, the edit cursor check and the new-project reset.
 * Every test writes the globals directly. The fixture's TearDown puts them back, so the other
 * tests of this program start from their usual values.
 */
#include "core/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace bw {
namespace {

// Puts back what these tests change, so other tests of this program start from the usual values.
class GlobalsTest : public ::testing::Test {
protected:
    // The title sink is cleared first, so no later title reaches a lambda that captured a finished
    // test's locals.
    void TearDown() override {
        setWindowTitleSink({});
        globProjectPath.clear();
        globSaved = true;
        globUntitled = true;
        globZoom = 1.0f;
        globVisibleStart = 0;
        globVisibleEnd = 60000;
        globCursorId = -1;
        globBlink = false;
        globBlinkCounter = 0;
        globPlayBank = 0;
        globBrightness = 5;
        globSnapPlayhead = true;
        globTracksCollapsed = false;
        globLibraryId = 0;
        globRunOnDevices = false;
        // resetAppState leaves globSaved false, as the last test shows, so globSaved is set to
        // true again after it.
        resetAppState();
        globSaved = true;
    }
};

TEST_F(GlobalsTest, SetZoomClampsToItsLimits) {
    const struct {
        float in, out;
    } cases[] = {
        {0.0f, 0.0008f},
        {-5.0f, 0.0008f},
        {100.0f, 20.8f},
        {1.8f, 1.8f},
        {0.0008f, 0.0008f},
        {20.8f, 20.8f},
        {std::numeric_limits<float>::infinity(), 20.8f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0008f},
    };
    // Every input ends in [0.0008, 20.8]: values out of range and infinity go to the nearer limit,
    // NaN goes to the lower one, and values inside the range are kept. The test compares exactly,
    // so the limits must come back unrounded.
    for (const auto& c : cases) {
        setZoom(c.in);
        EXPECT_EQ(globZoom, c.out) << "setZoom(" << c.in << ")";
    }
}

TEST_F(GlobalsTest, ZoomToDurationFitsTheDurationIntoTheViewWidth) {
    const struct {
        int32_t durationMs;
        float zoom;
    } cases[] = {
        {0, 20.8f},            // 1000 px for 1 ms: capped
        {99999, 0.01f},        // 1000 px for 100000 ms
        {999, 1.0f},           // 1000 px for 1000 ms
        {INT32_MAX, 0.0008f},  // d + 1 must not overflow
        {-1, 20.8f},           // zero divisor: infinite zoom, capped
        {-50, 0.0008f},        // negative fit: lower limit
    };
    for (const auto& c : cases) {
        // The view spans 100000 ms at 0.01 per ms, which is 1000 px, and the fit is that width
        // divided by duration + 1. For example, 999 ms gives 1000 / 1000 = 1.0, 99999 ms gives
        // 0.01, and 0 ms gives 1000, capped to 20.8.
        globVisibleStart = 2000;
        globVisibleEnd = 2000 + 100000;
        globZoom = 0.01f;  // so the view is 1000 px wide
        zoomToDuration(c.durationMs);
        EXPECT_FLOAT_EQ(globZoom, c.zoom) << "zoomToDuration(" << c.durationMs << ")";
    }

    // A view whose span does not fit 32 bits still measures its width correctly.
    globVisibleStart = INT32_MIN;
    globVisibleEnd = INT32_MAX;
    globZoom = 0.0008f;
    zoomToDuration(INT32_MAX);
    EXPECT_NEAR(globZoom, 0.0016f, 1e-6f);
}

TEST_F(GlobalsTest, ResetZoomSetsTheNewProjectZoom) {
    globZoom = 5.0f;
    resetZoom();
    // Exact equality ties the new-project zoom to 0.009999 itself, not to 0.01.
    EXPECT_EQ(globZoom, 0.009999f);
}

TEST_F(GlobalsTest, WindowTitleNamesTheProjectFileAndItsSavedState) {
    // Only the file name appears in the title; the folders in the path are dropped, and an unsaved
    // project adds " (unsaved)".
    globProjectPath = std::filesystem::path("some") / "folder" / "newProject.bwp";
    globSaved = true;
    updateWindowTitle();
    EXPECT_EQ(wantedWindowTitle(), "Brimwater Showcraft 3.5 x64 - newProject.bwp");

    globSaved = false;
    updateWindowTitle();
    EXPECT_EQ(wantedWindowTitle(), "Brimwater Showcraft 3.5 x64 - newProject.bwp (unsaved)");

    globProjectPath = "show 2.bwp";
    globSaved = true;
    updateWindowTitle();
    EXPECT_EQ(wantedWindowTitle(), "Brimwater Showcraft 3.5 x64 - show 2.bwp");
}

TEST_F(GlobalsTest, TheWindowTitleIsSetOnlyWhenItChanged) {
    std::vector<std::string> set;
    globProjectPath = "a.bwp";
    globSaved = true;
    updateWindowTitle();

    // With no sink, applying records nothing, so the first apply after the sink is attached still
    // sends the title. The second apply sends nothing, because the title equals the one already
    // applied.
    applyWindowTitle();  // no window yet: nothing counts as applied
    setWindowTitleSink([&set](const std::string& title) { set.push_back(title); });
    applyWindowTitle();
    applyWindowTitle();
    EXPECT_EQ(set, std::vector<std::string>{"Brimwater Showcraft 3.5 x64 - a.bwp"});

    // Building the same text again does not count as a change.
    updateWindowTitle();  // same text again
    applyWindowTitle();
    EXPECT_EQ(set.size(), 1u);

    globSaved = false;  // the first change of a saved project
    // updateWindowTitle only stores the wanted title; the sink is called from applyWindowTitle
    // alone.
    updateWindowTitle();
    EXPECT_EQ(set.size(), 1u);  // the window changes only in the frame's apply
    applyWindowTitle();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[1], "Brimwater Showcraft 3.5 x64 - a.bwp (unsaved)");
    EXPECT_EQ(appliedWindowTitle(), set[1]);
}

// A save thread rebuilds the title while the main thread applies it every frame; the window only ever
// sees whole titles.
TEST_F(GlobalsTest, TitleUpdatedOnASaveThreadReachesTheWindowWhole) {
    globProjectPath = "show.bwp";
    const std::string saved = "Brimwater Showcraft 3.5 x64 - show.bwp";
    const std::string unsaved = saved + " (unsaved)";
    std::vector<std::string> set;
    setWindowTitleSink([&set](const std::string& title) { set.push_back(title); });

    std::atomic<bool> done{false};
    // The saver switches between unsaved and saved over 200 updates and ends at i = 199, which is
    // odd, so the last wanted title is the saved one.
    std::thread saver([&done] {
        for (int i = 0; i < 200; ++i) {
            globSaved = i % 2 == 1;
            updateWindowTitle();
        }
        done = true;
    });
    while (!done.load()) applyWindowTitle();
    saver.join();
    // One more apply after join makes sure the final title reaches the sink before the last check.
    applyWindowTitle();

    ASSERT_FALSE(set.empty());
    for (const std::string& title : set) EXPECT_TRUE(title == saved || title == unsaved) << title;
    EXPECT_EQ(set.back(), saved);
}

TEST_F(GlobalsTest, BlinkTogglesEveryTwentiethFrame) {
    globBlink = false;
    globBlinkCounter = 0;
    std::vector<int> toggles;
    bool last = globBlink;
    // Starting from counter 0, the blink flips on frames 20, 40 and 60, once every 20 ticks.
    for (int frame = 1; frame <= 60; ++frame) {
        blinkTick();
        if (globBlink != last) toggles.push_back(frame);
        last = globBlink;
    }
    EXPECT_EQ(toggles, (std::vector<int>{20, 40, 60}));

    // A typed key shows the caret at once and keeps it for the next 19 frames.
    globBlink = true;
    // With a counter of 1, one frame is already counted, so 18 ticks keep the caret on and the
    // 19th tick, the 20th counted frame, turns it off.
    globBlinkCounter = 1;
    for (int frame = 1; frame <= 18; ++frame) blinkTick();
    EXPECT_TRUE(globBlink);
    blinkTick();
    EXPECT_FALSE(globBlink);
}

TEST_F(GlobalsTest, EditCursorIsActiveOnlyForTheResizePointers) {
    // Only ids 0 to 2 count as active; -1 and ids 3 to 8 do not.
    for (int32_t id = -1; id <= 8; ++id) {
        globCursorId = id;
        EXPECT_EQ(isEditCursorActive(), id >= 0 && id <= 2) << "cursor " << id;
    }
}

TEST_F(GlobalsTest, NewProjectResetClearsTheShowAndKeepsTheSessionChoices) {
    globUntitled = false;
    globSaved = true;
    globMarkers = {{100, 100, true, true}, {200, 200, false, true}};
    globLastSaveTime = 12.5;
    globTimelineLeft = 240.0f;
    globBlinkCounter = 7;
    globPlaying = true;
    globSeqRepeat = true;
    globPlayhead = 1;
    globShowStart = 2;
    globShowEnd = 3;
    globMusicLength = 4;
    globMouseTime = 5;
    globMarkersVisible = false;
    globRealtimeDisplay = 1;
    // These survive.
    globZoom = 3.0f;
    globVisibleEnd = 4242;
    globRunOnDevices = true;
    globPlayBank = 3;
    globBrightness = 1;
    globSnapPlayhead = false;
    globTracksCollapsed = true;
    globLibraryId = 1;
    globProjectPath = "kept.bwp";

    // The fields set before the "survive" comment go back to their starting values, with
    // globMarkersVisible set to true and globRealtimeDisplay to 2. The later fields keep what was
    // set, the project path included.
    resetAppState();

    EXPECT_TRUE(globUntitled);
    EXPECT_FALSE(globSaved);
    EXPECT_TRUE(globMarkers.empty());
    EXPECT_EQ(globLastSaveTime, 0.0);
    EXPECT_EQ(globTimelineLeft, 0.0f);
    EXPECT_EQ(globBlinkCounter, 0);
    EXPECT_FALSE(globPlaying);
    EXPECT_FALSE(globSeqRepeat);
    EXPECT_EQ(globPlayhead, 0);
    EXPECT_EQ(globShowStart, 0);
    EXPECT_EQ(globShowEnd, 0);
    EXPECT_EQ(globMusicLength, 0);
    EXPECT_EQ(globMouseTime, 0);
    EXPECT_TRUE(globMarkersVisible);
    EXPECT_EQ(globRealtimeDisplay, 2);

    EXPECT_EQ(globZoom, 3.0f);
    EXPECT_EQ(globVisibleEnd, 4242);
    EXPECT_TRUE(globRunOnDevices);
    EXPECT_EQ(globPlayBank, 3);
    EXPECT_EQ(globBrightness, 1);
    EXPECT_FALSE(globSnapPlayhead);
    EXPECT_TRUE(globTracksCollapsed);
    EXPECT_EQ(globLibraryId, 1);
    EXPECT_EQ(globProjectPath, "kept.bwp");
}

}  // namespace
}  // namespace bw
