// The snapshot a save or the autosave takes on the main thread before its thread writes the file, for a
// show of `rows` rows of 300 elements of every kind. `edited` 0: the undo history's current step holds
// the show as it is (the usual case: the autosave follows recorded steps), so the snapshot shares the
// history's copies; 1: one element of every row changed since that step, so every row is cloned.
// Counters: elements.

#include "BenchElements.h"
#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/ProjectTree.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace bw;

constexpr int ELEMENTS_PER_ROW = 300;

struct Show {
    kit::Rect area{0, 0, 2000, 600};
    kit::Rect viewport{0, 0, 2000, 600};
    std::shared_ptr<TrackList> list = std::make_shared<TrackList>();
    std::shared_ptr<History> history = std::make_shared<History>();
    std::unique_ptr<ProjectTree> tree;

    explicit Show(int rows) {
        list->setup(&area, &viewport);
        const bench::ShowKinds kinds;
        for (int r = 0; r < rows; ++r) {
            list->addGroup()->setDeviceType(DeviceType(136));
            list->addTrack();
            const auto& track = list->getGroups(true).back()->getTrackA();
            for (int i = 0; i < ELEMENTS_PER_ROW; ++i)
                track->insertElement(kinds.make(r + i, i, i * 1000, 900));
        }
        while (!globActionQueue.empty()) takeAction(globActionQueue.ids().front());
        history->setup(list);
        tree = std::make_unique<ProjectTree>(list, nullptr, nullptr, history);
    }
};

void BM_SaveSnapshot(benchmark::State& state) {
    Show show(static_cast<int>(state.range(0)));
    if (state.range(1) != 0) {
        for (const auto& group : show.list->getGroups(true))
            group->getTrackA()->getElements()[0]->endTime += 10;
    }
    for (auto _ : state) {
        ProjectData data = show.tree->getProjectData();
        benchmark::DoNotOptimize(data.groups.data());
    }
    state.counters["elements"] = static_cast<double>(state.range(0) * ELEMENTS_PER_ROW);
}
BENCHMARK(BM_SaveSnapshot)
    ->ArgNames({"rows", "edited"})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
