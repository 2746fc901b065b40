#pragma once
// A timeline window with rows of solid elements, driven by synthetic mouse and key events the way
// the application delivers them (a move before every press; the change check and the history's
// frame after every release), for the tests of the element editing tools. Zoom 0.1 px/ms: one
// pixel is 10 ms.

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/KeyShortcut.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "timeline/Composition.h"
#include "timeline/ElementMouseMoving.h"
#include "timeline/ElementResizing.h"
#include "timeline/SnappingManager.h"
#include "timeline/TimelineWindow.h"
#include "timeline/TimelineWindowFixture.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"
#include "utils/Utils.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bw::test {

class ElementToolsTest : public TimelineWindowFixture {
protected:
    using Span = std::pair<int32_t, int32_t>;

    void prepare() override { globShowEnd = 60000; }
    void SetUp() override {
        TimelineWindowFixture::SetUp();
        moving().setClock([this] { return now; });
        frame();
    }

    template <typename T>
    T& tool(ToolSlot slot) {
        return dynamic_cast<T&>(*area().getTool(slot));
    }
    ElementMouseMoving& moving() { return tool<ElementMouseMoving>(ToolSlot::MouseMoving); }
    ElementResizing& resizing() { return tool<ElementResizing>(ToolSlot::Resizing); }
    SnappingManager& snapping() { return tool<SnappingManager>(ToolSlot::Snapping); }

    // Rows of single tracks (type 136), then the layout; the history starts from this state.
    void addTracks(size_t count) {
        for (size_t i = 0; i < count; ++i) trackList->newTrack(DeviceType(136));
        trackList->deselectGroups();
        frame();
        settle();
    }
    std::shared_ptr<AbstractElement> addElement(size_t trackIndex, int32_t start, int32_t end,
                                                bool selected = false) {
        auto e = std::make_shared<KxSolidElement>();
        e->startTime = start;
        e->endTime = end;
        track(trackIndex)->insertElement(e);
        e->selected = selected;
        return e;
    }
    void select(const std::vector<std::shared_ptr<AbstractElement>>& elements) {
        trackList->deselectAllElements();
        for (const auto& e : elements) e->selected = true;
    }
    // Records what is pending, so that the next gesture makes exactly one step.
    void settle() {
        if (!history->isPending() && trackList->checkModified()) history->setPending();
        history->update();
    }
    std::vector<Span> spans(size_t trackIndex) {
        std::vector<Span> out;
        for (const auto& e : track(trackIndex)->getElements()) out.emplace_back(e->startTime, e->endTime);
        return out;
    }

    // Window x of a time, and the y of a track's middle.
    int x(int32_t time) { return int(std::lround(trackList->getArea()->x1 + utils::msToPx(time, globZoom))); }
    int y(size_t trackIndex) {
        const kit::Rect& r = track(trackIndex)->getRect();
        return int((r.y1 + r.y2) / 2);
    }
    kit::ivec2 at(int32_t time, size_t trackIndex) { return {x(time), y(trackIndex)}; }

    kit::MouseEvent move(kit::ivec2 p, unsigned mods = 0) {
        kit::MouseEvent e(kit::Button::None, p, mods);
        area().mouseMove(e);
        return e;
    }
    kit::MouseEvent press(kit::ivec2 p, unsigned mods = 0) {
        move(p, mods);
        kit::MouseEvent e(kit::Button::Left, p, mods | 1);
        area().mouseDown(e);
        return e;
    }
    kit::MouseEvent drag(kit::ivec2 p, unsigned mods = 0) {
        kit::MouseEvent e(kit::Button::Left, p, mods | 1);
        area().mouseDrag(e);
        return e;
    }
    // The release as the application delivers it: the change check follows, then a frame.
    kit::MouseEvent release(kit::ivec2 p, unsigned mods = 0) {
        kit::MouseEvent e(kit::Button::Left, p, mods);
        area().mouseUp(e);
        settle();
        frame();
        return e;
    }
    kit::MouseEvent doubleClick(kit::ivec2 p, unsigned mods = 0) {
        move(p, mods);
        kit::MouseEvent e(kit::Button::Left, p, mods | 1);
        area().mouseDoubleClick(e);
        release(p, mods);
        return e;
    }
    kit::KeyEvent keyDown(int code, unsigned mods = 0) {
        kit::KeyEvent k(code, 0, mods);
        area().keyDown(k);
        return k;
    }
    kit::KeyEvent keyUp(int code, unsigned mods = 0) {
        kit::KeyEvent k(code, 0, mods);
        area().keyUp(k);
        settle();
        return k;
    }
    // Undo as the application carries it out, then a frame.
    void undo() {
        history->requestUndo();
        history->update();
        frame();
    }

    double now = 100;
};

}  // namespace bw::test
