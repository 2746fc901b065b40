#pragma once
// A timeline window on a fresh track list with its history, for the tests of the track area and its
// tools. Every case starts from the same program-wide editing state (zoom 0.1 px/ms, playhead and
// show at 0, no markers, snapping on, no cursor, focus or open menu, the action queue empty), so a
// case never sees what the one before it left. A fixture that needs something else (a show end, a
// window size, a rectangle) sets it in `prepare`, which runs before the window is built.

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "support/Actions.h"
#include "support/GlFixture.h"
#include "support/OffscreenRender.h"
#include "timeline/Composition.h"
#include "timeline/TimelineWindow.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/Menu.h"
#include "ui/UiComponent.h"

#include <memory>

namespace bw::test {

class TimelineWindowFixture : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        Menu::closeOpenMenu();
        clearActions();
        globZoom = 0.1f;  // 100 px per second
        globPlayhead = 0;
        globPlaying = false;
        globShowStart = 0;
        globShowEnd = 0;
        globMusicLength = 0;
        globMarkers.clear();
        globMarkersVisible = true;
        globSnapPlayhead = globSnapShowStart = globSnapShowEnd = true;
        globEndMarkDrag = false;
        globCursorId = -1;
        globFocusedId = -1;
        globTracksCollapsed = false;
        globMouseTime = 0;
        prepare();
        setAppWindowSizeSource([size = appWindowSize] { return size; });
        trackList = std::make_shared<TrackList>();
        history = std::make_shared<History>();
        window = std::make_unique<TimelineWindow>(&rect, trackList, nullptr, history);
        history->setup(trackList);
    }
    void TearDown() override {
        Menu::closeOpenMenu();
        window.reset();
        setAppWindowSizeSource({});
        globCursorId = -1;
        globMarkers.clear();
        clearActions();
    }
    // What a fixture sets differently, before the window is built.
    virtual void prepare() {}

    Composition& area() { return window->getComposition(); }
    // One frame's update; a second one applies a changed scroll offset to the rows.
    void frame() {
        window->update();
        window->update();
    }
    std::shared_ptr<Track> track(size_t i) { return trackList->getTracks()[i]; }
    // The track area's overlay (the tools' lines, bands and outlines) drawn alone over black, read back
    // at 1280 × 800.
    kit::Surface drawOverlay() {
        return test::renderOffscreen({1280, 800}, {0, 0, 0}, [&] { area().drawOverlay(); });
    }

    // The whole window, then its overlay (the ruler's lines, what the tools drag), over black, read back
    // at 1280 × 800.
    kit::Surface drawWithOverlay() {
        return test::renderOffscreen({1280, 800}, {0, 0, 0}, [&] {
            window->draw();
            window->drawOverlay();
        });
    }

    kit::ivec2 appWindowSize{1280, 800};
    kit::Rect rect{250, 200, 1280, 776};
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<TimelineWindow> window;
};

}  // namespace bw::test
