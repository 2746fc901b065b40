// Uploads a 1 MB show script into a simulated QPOI prop whose pseudo-terminal is paced like a serial
// line at 115,200 baud. Reports how the upload time compares with the time the bytes need on such a
// line (11,520 bytes per second), with and without the pauses the prop's protocol prescribes (before
// and after the write command, before the confirmation, and the short answers' pauses).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "comm/AbstractSerial.h"
#include "comm/QpoiDevice.h"
#include "devsim/QpoiSim.h"
#include "kit/Log.h"

namespace {

constexpr std::size_t SCRIPT_BYTES = 1024 * 1024;
constexpr double LINE_BYTES_PER_SECOND = 115200.0 / 10.0;
// 10 ms before "w", 100 ms before its answer, 250 ms after it, 100 ms before the confirmation, then
// the bank list (10 ms) and the memory answer (10 + 10 ms).
constexpr double MANDATED_SECONDS = 0.010 + 0.100 + 0.250 + 0.100 + 0.010 + 0.020;

std::string script() {
    return bw::devsim::QpoiSim::makeScript(SCRIPT_BYTES);
}

void BM_QpoiUploadAt115200(benchmark::State& state) {
    kit::log::removeSink(kit::log::consoleSink());
    const std::string data = script();
    bw::devsim::QpoiSim::Options options;
    options.memoryKb = 64 * 1024;
    bw::devsim::QpoiSim sim(options);
    sim.setBaudRate(115200);
    auto port = bw::AbstractSerial::makePort(sim.portPath());
    auto device = std::make_shared<bw::QpoiDevice>(port, sim.identification() + "\r\n", nullptr);
    device->refresh();

    double seconds = 0;
    double wireSeconds = 0;
    for (auto _ : state) {
        const std::size_t bytesBefore = sim.bytesReceived();
        const auto start = std::chrono::steady_clock::now();
        device->uploadSequence(0, "Bench", data, 1024);
        while (port->busy || device->uploading || device->progress.load() != -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        wireSeconds += static_cast<double>(sim.bytesReceived() - bytesBefore) / LINE_BYTES_PER_SECOND;
        if (!device->getErrorText().empty()) state.SkipWithError(device->getErrorText().c_str());
        if (sim.banks()[0].script != data) state.SkipWithError("the prop does not hold the script");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wire_s"] = wireSeconds / n;
    state.counters["ratio"] = seconds / wireSeconds;
    state.counters["ratio_without_mandated_waits"] = (seconds - MANDATED_SECONDS * n) / wireSeconds;
}
BENCHMARK(BM_QpoiUploadAt115200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
