// Uploads a 200 kB show into a simulated KX2 prop whose pseudo-terminal is paced like a serial line at
// 115,200 baud, through the driver's raw-byte format. The show is a script of light elements and
// pictures from the show generator, and the upload compiles it with the program's own compiler, as
// an upload from the program does. Reports how the upload time compares with the
// time the bytes need on such a line (11,520 bytes per second), with and without the waits the
// prop's protocol prescribes (the pauses after erasing and after the last block, and the pause
// before the first look at each command's answer).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchElements.h"
#include "comm/AbstractSerial.h"
#include "comm/FirmwareConfig.h"
#include "comm/Kx2Device.h"
#include "comm/ShowCompiler.h"
#include "devsim/Kx2Sim.h"
#include "kit/Log.h"
#include "model/DeviceType.h"
#include "show/QpoiGenerator.h"
#include "show/iQPOI.h"

namespace {

constexpr std::size_t SHOW_BYTES = 200 * 1024;
constexpr double LINE_BYTES_PER_SECOND = 115200.0 / 10.0;

// A KX2 show script of elements of every kind, one after another, long enough to compile to at least
// SHOW_BYTES.
std::string showScript() {
    const bw::DeviceType key(4);
    const bench::ShowKinds kinds;  // no GL context: the pictures' elements use their surfaces only
    bw::QpoiGenerator::ShowSnapshot snapshot;
    snapshot.repeat = true;
    std::string script;
    for (int i = 0;; ++i) {
        auto e = kinds.make(i, i, snapshot.showEnd, 1500 + (i * 577) % 3500);
        snapshot.showEnd = e->endTime;
        snapshot.elements.push_back(e->makeGeneratorCopy());
        if (i % 10 != 9) continue;
        int32_t lines = 0;
        script = bw::QpoiGenerator::getQpoiData(snapshot, key, nullptr, lines);
        if (bw::iQPOI::compileScript(script).data.size() >= SHOW_BYTES) return script;
    }
}

void BM_Kx2RawUploadAt115200(benchmark::State& state) {
    kit::log::removeSink(kit::log::consoleSink());  // a line per block would dominate the timing
    const std::string script = showScript();
    // The compiler the program installs at start-up.
    bw::ShowCompiler::install([](const std::string& text) {
        bw::QpoiCompileResult result = bw::iQPOI::compileScript(text);
        return bw::ShowCompiler::Result{std::move(result.data), std::move(result.error)};
    });

    bw::devsim::Kx2Sim::Options options;
    options.firmware = "202005201200";
    options.prop.memorySize = 4 * 1024 * 1024;
    bw::devsim::Kx2Sim sim(options);
    sim.setBaudRate(115200);
    auto port = bw::AbstractSerial::makePort(sim.portPath());
    auto device = std::make_shared<bw::Kx2Device>(port, sim.identification() + "\r\n",
                                                  std::make_shared<bw::FirmwareConfig>());
    device->refresh();
    device->waitIdle();

    double seconds = 0;
    double wireSeconds = 0;
    double mandatedSeconds = 0;
    for (auto _ : state) {
        const std::size_t bytesBefore = sim.received().size();
        const std::size_t commandsBefore = sim.commands().size();
        const auto start = std::chrono::steady_clock::now();
        device->importQpoiSequence(0, "Bench", script, static_cast<int32_t>(SHOW_BYTES));
        device->waitIdle();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        wireSeconds += static_cast<double>(sim.received().size() - bytesBefore) / LINE_BYTES_PER_SECOND;
        const auto commands = static_cast<double>(sim.commands().size() - commandsBefore);
        mandatedSeconds +=
            std::chrono::duration<double>(bw::Kx2Device::ERASE_SETTLE + bw::Kx2Device::STORE_SETTLE +
                                          commands * bw::AbstractSerial::COMMAND_PAUSE)
                .count();
        if (!device->getErrorText().empty()) state.SkipWithError(device->getErrorText().c_str());
    }
    state.counters["wire_s"] = wireSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = seconds / wireSeconds;
    state.counters["ratio_without_mandated_waits"] = (seconds - mandatedSeconds) / wireSeconds;
    bw::ShowCompiler::install(nullptr, nullptr);
}
BENCHMARK(BM_Kx2RawUploadAt115200)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
