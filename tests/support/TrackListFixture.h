#pragma once
// A headless track list for model tests: the timeline's rectangles, stand-in row headers with the
// header hooks, program-wide state reset around each test, helpers that build rows and elements,
// pictures in a scratch image folder, and a structural dump of the whole model for comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "model/ImgElement.h"
#include "model/TrackList.h"
#include "support/Actions.h"
#include "support/FakeElement.h"
#include "support/ShowState.h"
#include "support/TempDir.h"

namespace bw::test {

// A row header that follows its row's bounds; it can be put into name editing.
class StubHeader : public TrackHeader {
public:
    explicit StubHeader(const kit::Rect& bounds) : bounds(bounds) {}
    // A reference to the row's bounds, so rect() follows later moves and resizes; those bounds
    // must outlive the header.
    const kit::Rect& bounds;
    // While true, the hit hook reports no hit.
    bool editingName = false;
    int drawCalls = 0;
    bool drawnSelected = false;
    bool drawnCurrent = false;

    // The header occupies the first 150 px of its row.
    kit::Rect rect() const { return {bounds.x1, bounds.y1, bounds.x1 + 150, bounds.y2}; }

    void update() override {}
    bool needsRedraw() override { return false; }
    void setPosition(kit::vec2) override {}
    void offset(kit::vec2) override {}
    void setDeviceType(const DeviceType&) override {}
    void updateName() override {}
    void fitNameWidth() override {}
};

class TrackListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clearActions();
        savedTmp = globTmpDir;
        // Redirected into the scratch folder so files written there go away with dir; TearDown
        // restores the saved value.
        globTmpDir = dir / "tmp";
        resetGlobals();
        setZoom(0.1f);  // 10 ms per px
        TrackGroup::setHeaderFactory([](const kit::Rect& bounds, const kit::Rect&, const std::string&) {
            return std::make_shared<StubHeader>(bounds);
        });
        list = std::make_shared<TrackList>();
        // The hooks in order: whether a point hits a header, what drawing a header records, and
        // the headers in focus order.
        list->setHeaderHooks({
            [](TrackHeader& h, kit::vec2 p) {
                // The cast holds because the factory above makes only StubHeaders.
                auto& stub = static_cast<StubHeader&>(h);
                return !stub.editingName && stub.rect().contains(p);
            },
            [](TrackHeader& h, bool selected, bool current) {
                auto& stub = static_cast<StubHeader&>(h);
                ++stub.drawCalls;
                stub.drawnSelected = selected;
                stub.drawnCurrent = current;
            },
            [this](const std::vector<TrackHeader*>& headers) { focusOrder = headers; },
        });
        // area and viewport are passed by address; as members they outlive list, which TearDown
        // resets first.
        list->setup(&area, &viewport);
    }

    void TearDown() override {
        // The list is dropped before the factory and globals it was built with are cleared.
        list.reset();
        TrackGroup::setHeaderFactory(nullptr);
        clearActions();
        resetGlobals();
        resetZoom();
        globTmpDir = savedTmp;
    }

    static void resetGlobals() {
        resetShowState();
        globVisibleStart = 0;
        globVisibleEnd = 100000;
        globMouseTime = 0;
    }

    // A new row of the type through the list's own operation (selected and current afterwards).
    std::shared_ptr<TrackGroup> addRow(int32_t code, const std::string& name = "") {
        list->newTrack(DeviceType(code));
        // Relies on newTrack adding its row last in getGroups(true).
        auto g = list->getGroups(true).back();
        if (!name.empty()) g->setName(name);
        return g;
    }

    static std::shared_ptr<FakeElement> put(const std::shared_ptr<Track>& track, int32_t start, int32_t end,
                                            int tag = 0) {
        auto e = FakeElement::make(start, end, tag);
        track->insertElement(e);
        // Cleared after insertion so each element put here starts unselected, whatever
        // insertElement did.
        e->selected = false;
        return e;
    }

    // Runs the list's per-frame step once.
    void frame() { list->update(); }

    // A picture registered in the store through a file of that name; returns its id.
    int32_t addPicture(const std::string& name, uint8_t shade) {
        const auto folder = dir / "pictures";
        std::filesystem::create_directories(folder);
        const auto file = folder / name;
        // The file holds its name and shade, so files of different names get different content.
        std::ofstream(file) << name << int(shade);
        auto surface = std::make_shared<kit::Surface>(8, 4, false);
        // The colour depends on the shade; for example, shade 40 fills with (40, 215, 10, 255).
        surface->fill({shade, uint8_t(255 - shade), 10, 255});
        return list->getImageStore().addImage(file, kit::readImageFile(file),
                                              ImageFingerprint::compute(*surface), surface, nullptr);
    }

    std::shared_ptr<ImgElement> imageElement(int32_t id, int32_t start, int32_t end) {
        auto e = std::make_shared<ImgElement>(id, 1.0f, 0.0f, false, &list->getImageStore());
        e->startTime = start;
        e->endTime = end;
        return e;
    }

    bool storeHas(int32_t id) const {
        for (const auto& e : list->getImageStore().getEntries()) {
            if (e.id == id) return true;
        }
        return false;
    }

    // Every image id that an element on any row uses is in the store.
    ::testing::AssertionResult noDanglingImages() const {
        for (const auto& t : list->getTracks(true)) {
            for (const auto& e : t->getElements()) {
                // Negative ids are skipped as using no picture.
                if (e->getImageId() >= 0 && !storeHas(e->getImageId())) {
                    return ::testing::AssertionFailure() << "image " << e->getImageId() << " is missing";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Everything the undo history keeps, as text.
    std::string dump() const {
        std::ostringstream out;
        out << "range " << globShowStart << ".." << globShowEnd << " playhead " << globPlayhead << "\n";
        out << "images";
        for (const auto& e : list->getImageStore().getEntries()) out << " " << e.id;
        out << "\nmarkers";
        // Each marker prints its time with "s" appended when it is selected, for example " 500s".
        for (const auto& m : globMarkers) out << " " << m.time << (m.selected ? "s" : "");
        out << "\n";
        for (const auto& g : list->getGroups(true)) {
            out << "row '" << g->getName() << "' type " << g->getDeviceType().type << " sel "
                << g->isSelected() << " cur " << g->isCurrent() << " shared " << g->isSharedHeight() << "\n";
            for (const auto& t : g->getTracks()) {
                out << "  track cur " << t->isCurrent() << " type " << t->getDeviceType().type << ":";
                for (const auto& e : t->getElements()) {
                    // An element prints as, for example, "[3 1000-2000 s sc1 img-1 tag7]": the
                    // type number, the times, the s/a/l flags for selected, active and lockSizing,
                    // the scale, the image id, and a fake's tag.
                    out << " [" << int(e->type) << " " << e->startTime << "-" << e->endTime
                        << (e->selected ? " s" : "") << (e->active ? " a" : "") << (e->lockSizing ? " l" : "")
                        << " sc" << e->scale << " img" << e->getImageId();
                    if (auto f = asFake(e)) out << " tag" << f->tag;
                    out << "]";
                }
                out << "\n";
            }
        }
        int32_t position = 0;
        for (const auto& v : list->getViews()) {
            // position counts views from 0, so the one at getActiveViewIndex() is marked active.
            out << "view '" << v.name << "'" << (position++ == list->getActiveViewIndex() ? " active" : "")
                << ":";
            for (const auto& g : v.groups) {
                const auto& all = list->getGroups(true);
                // Each group of a view prints as its index among all groups; a group that is not
                // found prints the group count.
                out << " " << (std::find(all.begin(), all.end(), g) - all.begin());
            }
            out << "\n";
        }
        return out.str();
    }

    static std::vector<int> tagsOf(const std::shared_ptr<Track>& t) {
        std::vector<int> tags;
        // Elements that are not FakeElements give -1.
        for (const auto& e : t->getElements()) tags.push_back(asFake(e) ? asFake(e)->tag : -1);
        return tags;
    }

    static std::vector<std::pair<int32_t, int32_t>> spansOf(const std::shared_ptr<Track>& t) {
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const auto& e : t->getElements()) spans.emplace_back(e->startTime, e->endTime);
        return spans;
    }

    // Declared first, so it is built before the other members and removed after list.
    TempDir dir;
    std::filesystem::path savedTmp;
    kit::Rect area{100, 30, 20000, 30};
    // At 10 ms per px, this 1000 px wide viewport shows 10000 ms.
    kit::Rect viewport{100, 30, 1100, 330};
    std::shared_ptr<TrackList> list;
    std::vector<TrackHeader*> focusOrder;
};

}  // namespace bw::test
