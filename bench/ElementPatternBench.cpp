// Renders the patterns of 1,000 mixed light elements for an image poi, as the image-prop show
// generator does for a large show: plain surfaces only, no GL context.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchElements.h"
#include "kit/Surface.h"
#include "model/DeviceType.h"
#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"

namespace {

using bw::AbstractElement;

constexpr int ELEMENTS = 1000;

using bench::makePicture;

// Every seventh element of each kind; the pictures vary in size (pixel art, a photo-sized strip, a
// long banner) and every other picture is transformed or colour-adjusted.
std::vector<std::shared_ptr<AbstractElement>> makeShow() {
    const std::vector<kit::SurfaceRef> pictures = {makePicture(32, 32), makePicture(400, 300),
                                                   makePicture(1600, 200)};
    std::vector<std::shared_ptr<AbstractElement>> show;
    int32_t time = 0;
    for (int i = 0; i < ELEMENTS; ++i) {
        const kit::Color colour(static_cast<float>(i % 10) / 10, 0.5f, 1.0f - static_cast<float>(i % 7) / 7);
        std::shared_ptr<AbstractElement> e;
        if (i % 7 < 6) {
            e = bench::makeColourElement(i % 7, colour, i);
        } else {
            auto image = std::make_shared<bw::ImgElement>();
            image->setImage(nullptr, i % 3, pictures[(i / 7) % 3], nullptr);
            if ((i / 7) % 2 == 1) {
                image->setAdjustments(1.5f, true, false, (i / 7) % 4 == 1, false, 0.1f, -0.1f, 1.2f, 0.9f,
                                      0.8f, 0.1f, (i / 7) % 8 == 3, 0.3f);
            }
            e = image;
        }
        const int32_t duration = 500 + (i * 37) % 4000;
        e->setTimes(time, time + duration);
        time += duration;
        show.push_back(e);
    }
    return show;
}

void BM_RenderPatterns(benchmark::State& state) {
    const bw::DeviceType poi(static_cast<int32_t>(state.range(0)));
    const auto show = makeShow();
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const auto& e : show) {
            kit::Surface s = e->renderPattern(poi);
            pixels += static_cast<int64_t>(s.width()) * s.height();
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
    state.counters["pixels/element"] = benchmark::Counter(
        static_cast<double>(pixels) / (static_cast<double>(state.iterations()) * ELEMENTS));
}
BENCHMARK(BM_RenderPatterns)->Arg(136)->Arg(200)->Unit(benchmark::kMillisecond);

// The same show split by kind (argument: the element type), to see where the time goes.
void BM_RenderPatternsOfKind(benchmark::State& state) {
    const bw::DeviceType poi(136);
    const auto kind = static_cast<bw::ElementType>(state.range(0));
    std::vector<std::shared_ptr<AbstractElement>> some;
    for (const auto& e : makeShow()) {
        if (e->type == kind) some.push_back(e);
    }
    for (auto _ : state) {
        for (const auto& e : some) benchmark::DoNotOptimize(e->renderPattern(poi).data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(some.size()));
}
BENCHMARK(BM_RenderPatternsOfKind)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

// What the generator asks for: the pattern resampled to the prop's column-time limits.
void BM_ElementData(benchmark::State& state) {
    const bw::DeviceType poi(static_cast<int32_t>(state.range(0)));
    const auto show = makeShow();
    for (auto _ : state) {
        for (const auto& e : show) {
            auto data = e->getElementData(poi);
            benchmark::DoNotOptimize(data->surface.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_ElementData)->Arg(136)->Arg(200)->Unit(benchmark::kMillisecond);

// Building the elements themselves (without a GL context no texture is rendered).
void BM_MakeShow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeShow());
}
BENCHMARK(BM_MakeShow)->Unit(benchmark::kMillisecond);

}  // namespace
