// Memory the show's elements take with a GL context up: per element of each kind before and after
// it is first drawn, and for whole shows of 300 elements a row (every kind, in turn) at several row
// counts. Counters come from the process's resident size, so the frame buffers that Mesa's software
// renderer keeps in process memory count as well; each run holds one measurement (Iterations(1)).

#include "BenchElements.h"
#include "BenchWindow.h"
#include "model/Track.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace bw;

constexpr int ELEMENTS_PER_KIND = 400;
constexpr int ELEMENTS_PER_ROW = 300;

struct Context {
    std::unique_ptr<kit::Window> window = bench::openRenderWindow(320, 200);
    ~Context() {
        DrawRealtime::cleanup();
        Draw::cleanup();
        window->close();
    }
};

Context& context() {
    static Context shared;
    return shared;
}

// Everything a measurement made stays until the process ends: memory given back would be reused by
// the next measurement and hide its cost from the resident size. Made after the context, so it is
// released while the context still exists.
std::vector<std::shared_ptr<void>>& kept() {
    static std::vector<std::shared_ptr<void>> everything;
    return everything;
}

// Per element of one kind: made (as opening a project makes them), then each texture asked for
// once (as drawing does).
void BM_ElementMemory(benchmark::State& state) {
    context();
    const int kind = static_cast<int>(state.range(0));
    double made = 0, drawn = 0;
    for (auto _ : state) {
        auto kinds = std::make_shared<bench::ShowKinds>();
        auto elements = std::make_shared<std::vector<std::shared_ptr<AbstractElement>>>();
        kept().push_back(kinds);
        kept().push_back(elements);
        elements->reserve(ELEMENTS_PER_KIND);
        const double before = bench::residentBytes();
        for (int i = 0; i < ELEMENTS_PER_KIND; ++i) elements->push_back(kinds->make(kind, i, i * 1000, 800));
        const double afterMade = bench::residentBytes();
        for (const auto& e : *elements) benchmark::DoNotOptimize(e->getTexture());
        const double afterDrawn = bench::residentBytes();
        made = (afterMade - before) / ELEMENTS_PER_KIND;
        drawn = (afterDrawn - before) / ELEMENTS_PER_KIND;
    }
    state.counters["kib_per_element_made"] = made / 1024;
    state.counters["kib_per_element_drawn"] = drawn / 1024;
}
BENCHMARK(BM_ElementMemory)
    ->DenseRange(0, bench::ShowKinds::KINDS - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A show of `rows` rows of 300 elements, every kind in turn, as built when a project opens.
void BM_ShowMemory(benchmark::State& state) {
    context();
    static kit::Rect area(0, 0, 1280, 800);
    const int rows = static_cast<int>(state.range(0));
    double bytes = 0;
    for (auto _ : state) {
        const double before = bench::residentBytes();
        auto kinds = std::make_shared<bench::ShowKinds>();
        kept().push_back(kinds);
        for (int r = 0; r < rows; ++r) {
            auto track = std::make_shared<Track>(&area, &area, 0.0f);
            for (int i = 0; i < ELEMENTS_PER_ROW; ++i)
                track->insertElement(kinds->make(r + i, i, i * 1000, 800));
            kept().push_back(track);
        }
        bytes = bench::residentBytes() - before;
    }
    state.counters["show_mib"] = bytes / (1 << 20);
    state.counters["kib_per_element"] = bytes / 1024 / (rows * ELEMENTS_PER_ROW);
}
BENCHMARK(BM_ShowMemory)->Arg(16)->Arg(64)->Arg(256)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
