// Frame cost of the preview panel: update, draw and GPU finish of one frame into an 800 × 400
// viewport, with 8 track groups each holding an element under the playhead, against the same panel
// with an empty show. The Dynamic view draws the current group's spinning ring and the 8 squares,
// the Static view its LED bar and the squares, the Vertical view 8 LED bars.

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/GlFbo.h"
#include "kit/GlState.h"
#include "kit/Window.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "timeline/Preview.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>

namespace {

using namespace bw;

constexpr int WIDTH = 800, HEIGHT = 400;

// One hidden window with the renderer up serves every run of the program (a closed window cannot
// be opened again in the same process).
void ensureWindow() {
    static std::unique_ptr<kit::Window> window;
    if (window) return;
    kit::WindowSettings ws;
    ws.size = {WIDTH, HEIGHT};
    ws.hidden = true;
    kit::GlSettings gl;
    gl.major = 3;
    gl.minor = 3;
    gl.vsync = false;
    window = std::make_unique<kit::Window>(ws, gl);
    Draw::init();
    DrawRealtime::init();
    Draw::getFont(13);
}

struct Scene {
    kit::gl::FboRef fbo;
    kit::Rect trackArea{0, 0, 2000, 0};
    kit::Rect trackViewport{0, 0, 2000, 600};
    kit::Rect panelArea;
    kit::Rect panelViewport{0, 0, WIDTH, HEIGHT};
    std::shared_ptr<TrackList> list;
    std::shared_ptr<PreviewSettings> settings;
    std::unique_ptr<Preview> panel;

    Scene(int groups, int view) {
        ensureWindow();
        fbo = kit::gl::Fbo::create(WIDTH, HEIGHT);
        list = std::make_shared<TrackList>();
        list->setup(&trackArea, &trackViewport);
        for (int i = 0; i < groups; ++i) {
            auto track = list->newTrack(DeviceType(136));
            auto e =
                std::make_shared<KxSolidElement>(kit::Color(0.1f * float(i), 0.5f, 1.0f - 0.1f * float(i)));
            e->startTime = 0;
            e->endTime = 10000;
            track->insertElement(e);
        }
        while (!globActionQueue.empty()) takeAction(globActionQueue.ids().front());
        globPlayhead = 1000;
        settings = std::make_shared<PreviewSettings>();
        settings->previewMode = view;
        panel = std::make_unique<Preview>(&panelArea, &panelViewport, list, settings);
        panel->show();
    }

    ~Scene() {
        panel.reset();
        list.reset();
        fbo.reset();
    }

    void frame() {
        kit::gl::ScopedFbo bound(*fbo);
        Draw::pushViewport({WIDTH, HEIGHT}, {0, 0});
        panel->update();
        panel->needsRedraw();
        panel->draw();
        DrawRealtime::flush();
        Draw::flush();
        Draw::popViewport();
        glFinish();
    }
};

void BM_PreviewFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    scene.frame();  // compiles the shaders and renders the element textures
    for (auto _ : state) {
        globPlayhead = globPlayhead + 16;  // the playhead moves as while playing
        scene.frame();
    }
}
BENCHMARK(BM_PreviewFrame)
    ->ArgNames({"groups", "view"})
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({0, 1})
    ->Args({8, 1})
    ->Args({0, 2})
    ->Args({8, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
