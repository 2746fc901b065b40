#pragma once
// What the tests of the track area's editing tools share: a timeline window on a fresh track list
// with its history, tracks of solids made from time spans, the spans a track holds, and the action
// queue emptied and counted.

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "support/GlFixture.h"
#include "timeline/Composition.h"
#include "timeline/TimelineWindow.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"

#include <memory>
#include <utility>
#include <vector>

namespace bw::test {

using Span = std::pair<int32_t, int32_t>;
using Spans = std::vector<Span>;

inline void clearActions() {
    while (!globActionQueue.empty()) takeAction(globActionQueue.ids().front());
}

inline int countAction(int id) {
    int n = 0;
    for (int a : globActionQueue.ids()) n += a == id;
    return n;
}

class EditingToolFixture : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        clearActions();
        globZoom = 0.1f;
        globPlayhead = 0;
        globShowStart = 0;
        globShowEnd = 0;
        globCursorId = -1;
        globFocusedId = -1;
        globTracksCollapsed = false;
        setAppWindowSizeSource([] { return kit::ivec2{1280, 900}; });
        trackList = std::make_shared<TrackList>();
        history = std::make_shared<History>();
        window = std::make_unique<TimelineWindow>(&rect, trackList, nullptr, history);
        history->setup(trackList);
    }
    void TearDown() override {
        window.reset();
        setAppWindowSizeSource({});
        globCursorId = -1;
        clearActions();
    }

    Composition& area() { return window->getComposition(); }
    template <class Tool>
    Tool& toolIn(ToolSlot slot) {
        return dynamic_cast<Tool&>(*area().getTool(slot));
    }
    void frame() {
        window->update();
        window->update();
        clearActions();
    }
    // One track per entry holding solids at the spans; nothing selected.
    void addSolidTracks(const std::vector<Spans>& tracks) {
        for (const auto& spans : tracks) {
            auto t = trackList->newTrack(DeviceType(136));
            for (auto [s, e] : spans) {
                auto el = std::make_shared<KxSolidElement>();
                el->setTimes(s, e);
                t->insertElement(el);
            }
        }
        trackList->deselectAllElements();
        frame();
    }
    std::shared_ptr<Track> track(size_t i) { return trackList->getTracks()[i]; }
    Spans spans(size_t i) {
        Spans out;
        for (const auto& e : track(i)->getElements()) out.push_back({e->startTime, e->endTime});
        return out;
    }

    kit::Rect rect{250, 100, 1280, 900};
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<TimelineWindow> window;
};

}  // namespace bw::test
