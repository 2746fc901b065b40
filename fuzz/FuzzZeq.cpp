// The Zeq show compiler: any text compiles or is refused with a message, and a compiled list renders
// in every form the upload uses.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "comm/ZeqCommandList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bw::ZeqParseResult result = bw::ZeqCommandList::parse(bw::fuzz::text(data, size));
    if (!result) {
        bw::fuzz::require(!result.error.empty(), "a refused show has no message");
        return 0;
    }
    const bw::ZeqCommandList& list = *result.list;
    bw::fuzz::require(list.toHex().size() == list.getRecords().size() * 24, "hex form of the wrong length");
    for (size_t i = 0; i < list.getBlockCount(); ++i) (void)list.getBlock(i, static_cast<int>(i % 4));
    return 0;
}
