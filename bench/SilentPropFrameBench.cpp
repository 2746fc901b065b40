// The main thread's longest frame while a KX2 prop has gone silent and the user renames it, erases a
// bank, erases everything and uploads a show to it, as the upload dialog does: every frame runs the
// devices' per-frame step and reads every upload handle's state, and the user's commands go through
// the handles and the registry. The device registry scans the simulated prop's port as in the program.
// Reports the longest frame in milliseconds (the goal is to stay under 50 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/ShowCompiler.h"
#include "devsim/Kx2Sim.h"
#include "kit/Log.h"
#include "kit/Serial.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto FRAME = 16ms;
constexpr int FRAMES = 200;  // a little over three seconds

// What the dialog reads of every handle each frame.
void readHandles(bw::DeviceList& devices) {
    for (const auto& handle : devices.getUploadHandles()) {
        benchmark::DoNotOptimize(handle->getStatusCode());
        benchmark::DoNotOptimize(handle->getName());
        benchmark::DoNotOptimize(handle->getBankNames());
        benchmark::DoNotOptimize(handle->getUploadOutcome());
    }
}

void BM_LongestFrameWithASilentProp(benchmark::State& state) {
    kit::log::removeSink(kit::log::consoleSink());
    std::string data("\x29\x0c\x5a\x7b", 4);
    data.resize(8 * 1024, '\x11');
    bw::ShowCompiler::install([&](const std::string&) { return bw::ShowCompiler::Result{data, {}}; });

    bw::devsim::Kx2Sim sim;
    const std::vector<kit::serial::PortInfo> ports{
        {sim.portPath(), sim.portPath(), "USB\\VID_7C2E&PID_1026\\0001"}};
    kit::serial::ScopedPortLister lister([&] { return ports; });
    bw::DeviceList::Timing timing;
    timing.tick = 5ms;
    bw::DeviceList devices(nullptr, timing);
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
        const auto kx2 = devices.getKx2Devices();
        if (kx2.size() == 1 && kx2[0]->isInitialized()) break;
        std::this_thread::sleep_for(5ms);
    }
    if (devices.getKx2Devices().empty()) {
        state.SkipWithError("the simulated prop was not found");
        return;
    }
    for (const auto& handle : devices.getUploadHandles()) handle->select();
    sim.setSilent(true);

    double longest = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; ++frame) {
            const auto start = Clock::now();
            devices.update();
            readHandles(devices);
            const auto handles = devices.getUploadHandles();
            if (!handles.empty()) {
                auto& handle = *handles.front();
                if (frame == 1) handle.setName("Renamed");
                if (frame == 2) devices.eraseBank(0);
                if (frame == 3) handle.eraseAll();
                if (frame == 4 || frame == 120)
                    handle.uploadQpoiSequence(0, "Show", std::make_shared<const std::string>("script"), 100);
                if (frame == 60) handle.setName("Again");
            }
            const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longest = std::max(longest, took);
            std::this_thread::sleep_for(FRAME);
        }
    }
    state.counters["longest_frame_ms"] = longest;
    bw::ShowCompiler::install(nullptr, nullptr);
}
BENCHMARK(BM_LongestFrameWithASilentProp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
