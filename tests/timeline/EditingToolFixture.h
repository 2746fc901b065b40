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
#include "support/Actions.h"
#include "timeline/Composition.h"
#include "timeline/TimelineWindow.h"
#include "timeline/TimelineWindowFixture.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"

#include <memory>
#include <utility>
#include <vector>

namespace bw::test {

using Span = std::pair<int32_t, int32_t>;
using Spans = std::vector<Span>;

class EditingToolFixture : public TimelineWindowFixture {
protected:
    void prepare() override {
        appWindowSize = {1280, 900};
        rect = {250, 100, 1280, 900};
    }

    template <class Tool>
    Tool& toolIn(ToolSlot slot) {
        return dynamic_cast<Tool&>(*area().getTool(slot));
    }
    // A frame, then the actions it posted dropped.
    void frame() {
        TimelineWindowFixture::frame();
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
    Spans spans(size_t i) {
        Spans out;
        for (const auto& e : track(i)->getElements()) out.push_back({e->startTime, e->endTime});
        return out;
    }
};

}  // namespace bw::test
