// The Qpoi script compiler: any script compiles to a show or fails with a code, a reason and no data.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "show/iQPOI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bw::iQPOI::Clock::time_point now{std::chrono::seconds(1700000000)};
    const bw::QpoiCompileResult result = bw::iQPOI::compileScript(bw::fuzz::text(data, size), now);
    if (result.ok()) {
        bw::fuzz::require(result.data.size() >= 8 + 128, "a compiled show without UID and header");
    } else {
        bw::fuzz::require(result.data.empty(), "a failed compilation left data");
        bw::fuzz::require(!result.error.empty(), "a failed compilation gave no reason");
    }
    return 0;
}
