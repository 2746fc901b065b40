#pragma once
// A timeline window on a shared track list with its editing tools, for the tests of the element
// tools: rows of chosen prop types, elements put on tracks, pictures in the image store, and mouse
// and key events sent through the track area at a (track, time) place.

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/ImgElement.h"
#include "model/KxGradientElement.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "support/TempDir.h"
#include "timeline/Composition.h"
#include "timeline/TimelineWindow.h"
#include "timeline/TimelineWindowFixture.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/Menu.h"
#include "ui/UiComponent.h"
#include "utils/Geometry.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bw::test {

class ElementToolFixture : public TimelineWindowFixture {
protected:
    void prepare() override {
        savedTmp = globTmpDir;
        globTmpDir = dir / "tmp";
    }
    void SetUp() override {
        TimelineWindowFixture::SetUp();
        frame();
    }
    void TearDown() override {
        TimelineWindowFixture::TearDown();
        globTmpDir = savedTmp;
    }

    template <typename Tool>
    std::shared_ptr<Tool> tool(ToolSlot slot) {
        return std::dynamic_pointer_cast<Tool>(area().getTool(slot));
    }
    // Rows of the given type codes, none selected.
    void addGroups(const std::vector<int32_t>& codes) {
        for (int32_t code : codes) trackList->newTrack(DeviceType(code));
        trackList->deselectGroups();
        frame();
    }
    TrackList::GroupPtr group(size_t i) { return trackList->getGroups()[i]; }

    template <typename Kind = KxSolidElement>
    std::shared_ptr<AbstractElement> put(size_t trackIndex, int32_t start, int32_t end) {
        auto e = std::make_shared<Kind>();
        e->startTime = start;
        e->endTime = end;
        track(trackIndex)->insertElement(e);
        e->selected = false;
        return e;
    }
    // A picture in the project's image store; returns its id.
    int32_t picture(const std::string& name, uint8_t shade) {
        const auto folder = dir / "pictures";
        std::filesystem::create_directories(folder);
        const auto file = folder / name;
        std::ofstream(file) << name << int(shade);
        auto surface = std::make_shared<kit::Surface>(8, 4, false);
        surface->fill({shade, uint8_t(255 - shade), 10, 255});
        return trackList->getImageStore().addImage(file, kit::readImageFile(file),
                                                   ImageFingerprint::compute(*surface), surface, nullptr);
    }
    std::shared_ptr<ImgElement> image(int32_t id, int32_t start, int32_t end) {
        auto e = std::make_shared<ImgElement>(id, 1.0f, 0.0f, false, &trackList->getImageStore());
        e->startTime = start;
        e->endTime = end;
        return e;
    }
    bool storeHas(int32_t id) const {
        for (const auto& e : trackList->getImageStore().getEntries())
            if (e.id == id) return true;
        return false;
    }

    // The window point at a time on a track, `dy` px below the track's top (default: its middle).
    kit::ivec2 at(size_t trackIndex, int32_t ms, float dy = -1) {
        const kit::Rect& r = track(trackIndex)->getRect();
        const float y = dy < 0 ? (r.y1 + r.y2) / 2 : r.y1 + dy;
        return {int(window->getContentRect().x1 + utils::msToPx(ms, globZoom)), int(y)};
    }
    // A point of the track area on no row: rows that do not fill the area sit at its bottom, so
    // the room is above the first one.
    kit::ivec2 offRows(int32_t ms) {
        const auto tracks = trackList->getTracks();
        const float y =
            tracks.empty() ? window->getTrackAreaRect().y1 + 20 : tracks.front()->getRect().y1 - 20;
        return {int(window->getContentRect().x1 + utils::msToPx(ms, globZoom)), int(y)};
    }

    static kit::MouseEvent mouse(kit::ivec2 p, unsigned mods = 0, kit::Button button = kit::Button::Left) {
        return kit::MouseEvent(button, p, mods);
    }
    // The pointer comes to the point first, as a real one does: the time under it is taken there.
    bool press(kit::ivec2 p, unsigned mods = 0, kit::Button button = kit::Button::Left) {
        move(p, mods);
        auto e = mouse(p, mods, button);
        area().mouseDown(e);
        return e.handled();
    }
    bool drag(kit::ivec2 p, unsigned mods = kit::mod::Left) {
        auto e = mouse(p, mods);
        area().mouseDrag(e);
        return e.handled();
    }
    bool move(kit::ivec2 p, unsigned mods = 0) {
        auto e = mouse(p, mods, kit::Button::None);
        area().mouseMove(e);
        return e.handled();
    }
    bool release(kit::ivec2 p, unsigned mods = 0, kit::Button button = kit::Button::Left) {
        auto e = mouse(p, mods, button);
        area().mouseUp(e);
        return e.handled();
    }
    void click(kit::ivec2 p, unsigned mods = 0) {
        press(p, mods);
        release(p, mods);
    }
    bool key(int code, unsigned mods, bool down = true) {
        kit::KeyEvent e(code, 0, mods);
        if (down) {
            area().keyDown(e);
        } else {
            area().keyUp(e);
        }
        return e.handled();
    }
    // Runs the history's change check as the frames after an edit would.
    int32_t historySteps() {
        for (int i = 0; i < 3; ++i) history->update();
        return history->getUndoCount();
    }
    std::vector<bool> selectedFlags(const std::vector<std::shared_ptr<AbstractElement>>& elements) {
        std::vector<bool> out;
        for (const auto& e : elements) out.push_back(e->selected);
        return out;
    }

    TempDir dir;
    std::filesystem::path savedTmp;
};

}  // namespace bw::test
