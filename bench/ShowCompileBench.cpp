// Generates the Qpoi show script of a 10-minute image-poi show of mixed light elements and pictures and
// compiles it, as an upload to a KX2 prop or the ".kxv" export does. No GL context: elements render
// their patterns on plain surfaces, as on the generator's worker thread.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchElements.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Log.h"
#include "kit/Surface.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "model/Track.h"
#include "show/DataCacheList.h"
#include "show/QpoiGenerator.h"
#include "show/iQPOI.h"

namespace {

using bw::AbstractElement;

constexpr int32_t SHOW_MS = 10 * 60 * 1000;

using bench::makePicture;

// Elements of 1.5 to 5 s, every kind in turn and a picture every third element (pixel art, a photo,
// a long banner), with a short dark gap after every fourth element, until the show's 10 minutes are
// filled.
std::shared_ptr<bw::Track> makeShow(const bw::DeviceType& type, const kit::Rect* area) {
    const std::vector<kit::SurfaceRef> pictures = {makePicture(32, 32), makePicture(400, 300),
                                                   makePicture(1600, 200)};
    auto track = std::make_shared<bw::Track>(area, area, 0.0f);
    track->setDeviceType(type);
    std::vector<std::shared_ptr<AbstractElement>> show;
    int32_t time = 0;
    for (int i = 0; time < SHOW_MS; ++i) {
        const kit::Color colour(static_cast<float>(i % 10) / 10, 0.5f, 1.0f - static_cast<float>(i % 7) / 7);
        std::shared_ptr<AbstractElement> e;
        if (i % 3 == 2) {
            auto image = std::make_shared<bw::ImgElement>();
            image->setImage(nullptr, i % 3, pictures[(i / 3) % 3], nullptr);
            if ((i / 3) % 2 == 1) {
                image->setAdjustments(1.5f, true, false, false, false, 0.1f, -0.1f, 1.2f, 0.9f, 0.8f, 0.1f,
                                      false, 0.3f);
            }
            e = image;
        } else {
            e = bench::makeColourElement((i / 3 * 2 + i % 3) % 6, colour, i);
        }
        const int32_t duration = 1500 + (i * 577) % 3500;
        e->setTimes(time, std::min(time + duration, SHOW_MS));
        time += duration + (i % 4 == 3 ? 400 : 0);
        show.push_back(e);
    }
    track->setElementCopies(show);
    return track;
}

struct Setup {
    Setup() {
        bw::globShowStart = 0;
        bw::globShowEnd = SHOW_MS;
        bw::globSeqRepeat = true;
        // A line per element copy would drown the results; the program logs them to its file.
        kit::log::removeSink(kit::log::consoleSink());
    }
};

void report(benchmark::State& state, const std::shared_ptr<bw::Track>& track, const std::string& script,
            const bw::QpoiCompileResult& compiled) {
    state.counters["elements"] = static_cast<double>(track->getElementCount());
    state.counters["scriptMB"] = static_cast<double>(script.size()) / 1e6;
    state.counters["dataMB"] = static_cast<double>(compiled.data.size()) / 1e6;
    if (!compiled.ok()) state.SkipWithError(compiled.error.c_str());
}

// The script alone, built from a snapshot of the track as the generator's worker does.
void BM_GenerateScript(benchmark::State& state) {
    Setup setup;
    const kit::Rect area(0, 0, 1000, 100);
    const bw::DeviceType key(static_cast<int32_t>(state.range(0)));
    const auto track = makeShow(key, &area);
    std::string script;
    for (auto _ : state) {
        int32_t lines = 0;
        script =
            bw::QpoiGenerator::getQpoiData(bw::QpoiGenerator::takeSnapshot(*track, key), key, nullptr, lines);
        benchmark::DoNotOptimize(script.data());
        bw::globStatusMessageQueue.drain();
    }
    report(state, track, script, bw::iQPOI::compileScript(script));
}
BENCHMARK(BM_GenerateScript)->Arg(136)->Arg(200)->Arg(4)->Unit(benchmark::kMillisecond);

// The compiler alone on a finished script.
void BM_CompileScript(benchmark::State& state) {
    Setup setup;
    const kit::Rect area(0, 0, 1000, 100);
    const bw::DeviceType key(static_cast<int32_t>(state.range(0)));
    const auto track = makeShow(key, &area);
    int32_t lines = 0;
    const std::string script =
        bw::QpoiGenerator::getQpoiData(bw::QpoiGenerator::takeSnapshot(*track, key), key, nullptr, lines);
    bw::QpoiCompileResult compiled;
    for (auto _ : state) {
        compiled = bw::iQPOI::compileScript(script);
        benchmark::DoNotOptimize(compiled.data.data());
    }
    report(state, track, script, compiled);
}
BENCHMARK(BM_CompileScript)->Arg(136)->Arg(200)->Arg(4)->Unit(benchmark::kMillisecond);

// The whole road of an upload to a KX2 prop or the ".kxv" export: the generator's start on the main
// thread (element copies), its worker run into the track's cache, and the compilation.
void BM_GenerateAndCompile(benchmark::State& state) {
    Setup setup;
    const kit::Rect area(0, 0, 1000, 100);
    const bw::DeviceType key(static_cast<int32_t>(state.range(0)));
    const auto track = makeShow(key, &area);
    std::shared_ptr<const std::string> script;
    bw::QpoiCompileResult compiled;
    for (auto _ : state) {
        track->clearDataCaches();
        bw::QpoiGenerator generator(track);
        generator.start(key, 0);
        generator.waitIdle();
        // As an upload takes it: the cache's script itself, not a copy.
        script = bw::dataCachesOf(*track)->getQpoiScript(key);
        compiled = bw::iQPOI::compileScript(*script);
        benchmark::DoNotOptimize(compiled.data.data());
        bw::globStatusMessageQueue.drain();
    }
    report(state, track, *script, compiled);
}
BENCHMARK(BM_GenerateAndCompile)->Arg(200)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
