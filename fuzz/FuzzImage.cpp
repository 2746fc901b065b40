// Picture decoding: any bytes either decode to a picture within the size limits or raise ImageError.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "kit/Errors.h"
#include "kit/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const kit::Surface surface = kit::loadImage(std::span<const uint8_t>(data, size));
        bw::fuzz::require(surface.width() > 0 && surface.height() > 0 &&
                              surface.width() <= kit::IMAGE_DECODE_MAX_SIDE &&
                              surface.height() <= kit::IMAGE_DECODE_MAX_SIDE &&
                              int64_t(surface.width()) * surface.height() <= kit::IMAGE_DECODE_MAX_PIXELS,
                          "a decoded picture lies outside the size limits");
    } catch (const kit::ImageError&) {
    }
    return 0;
}
