#pragma once
// Shared fixture of the option-panel and library tests: a GL context (the colour editors build
// shader programs), a headless track list with one row of two channels, real colour elements put on
// its tracks, the program-wide state the panels touch reset around each test, and an off-screen
// buffer for drawing a panel and reading it back.

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Surface.h"
#include "model/TrackList.h"
#include "support/Actions.h"
#include "support/GlFixture.h"
#include "support/OffscreenRender.h"
#include "support/TrackListFixture.h"
#include "ui/Draw.h"
#include "ui/TextArrayNumeric.h"

#include <memory>
#include <vector>

namespace bw::test {

class PanelFixture : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        clearActions();
        TrackGroup::setHeaderFactory([](const kit::Rect& bounds, const kit::Rect&, const std::string&) {
            return std::make_shared<StubHeader>(bounds);
        });
        list = std::make_shared<TrackList>();
        list->setup(&timelineArea, &timelineViewport);
        list->newTrack(DeviceType(1));  // a KX1 prop
        track = list->getTracks(true).front();
        clearActions();
        previewRedraw = [this] { ++previewRedraws; };
    }

    void TearDown() override {
        list.reset();
        track.reset();
        TrackGroup::setHeaderFactory(nullptr);
        clearActions();
        globOptionsPanelKey = 1;
        globMouseTime = 0;
    }

    // Puts a placed element on the track; selected and active as asked.
    template <class E>
    std::shared_ptr<E> put(std::shared_ptr<E> e, int32_t start, int32_t end, bool selected,
                           bool active = false) {
        e->startTime = start;
        e->endTime = end;
        e->freshCopy = false;
        track->insertElement(e);
        e->selected = selected;
        e->active = active;
        return e;
    }

    // Records every value raised on elementChangedListeners while the test runs.
    std::shared_ptr<std::vector<bool>> recordElementChanged() {
        auto log = std::make_shared<std::vector<bool>>();
        std::weak_ptr<std::vector<bool>> weak = log;
        elementChangedListeners.add([weak](bool v) {
            if (auto l = weak.lock()) l->push_back(v);
        });
        return log;
    }

    // Types a value into a numeric field and commits it, as Enter would.
    template <class T>
    static void type(TextArrayNumeric<T>& field, const std::string& text) {
        field.text.setText(text);
        field.commitValue();
    }

    // A panel shown in the test's 250-point area and updated once (show does both). The track
    // list's redraw flag is cleared, so that a test sees only what the panel marks afterwards.
    template <class P>
    std::shared_ptr<P> showPanel() {
        auto p = std::make_shared<P>(&area, &area, list, previewRedraw);
        p->show();
        list->takeRedraw();
        return p;
    }

    // Draws `draw` into a fresh buffer of the size and reads it back, top row first.
    template <class Fn>
    kit::Surface renderToSurface(int width, int height, Fn draw) {
        Draw::init();
        return test::renderOffscreen({width, height}, {1, 0, 1}, draw);
    }

    kit::Rect area{0, 0, 250, 500};
    kit::Rect timelineArea{0, 0, 2000, 1000};
    kit::Rect timelineViewport{0, 0, 2000, 1000};
    std::shared_ptr<TrackList> list;
    std::shared_ptr<Track> track;
    int previewRedraws = 0;
    std::function<void()> previewRedraw;
};

}  // namespace bw::test
