#pragma once
// Reading, writing and resampling pictures. All functions are thread-safe: pictures are decoded
// on worker threads (library loader, project thumbnails) as well as on the main thread.

#include "kit/Surface.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kit {

// The largest surface the kit makes, so that no computed size can make it allocate gigabytes.
constexpr int IMAGE_MAX_SIDE = 1 << 16;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(1) << 28;

// The largest picture a file may declare: room for any picture a prop can show, and small enough
// that a hostile header cannot make the loader spend seconds and gigabytes on nothing.
constexpr int IMAGE_DECODE_MAX_SIDE = 16384;
constexpr int64_t IMAGE_DECODE_MAX_PIXELS = int64_t(64) << 20;

// Loads an 8-bit picture, recognised by its content (png, jpeg, bmp, gif (first frame), tga). Grey
// becomes RGB, grey with alpha becomes RGBA, RGB and RGBA stay; colours are never premultiplied.
// Raises ImageError for anything it cannot read, for a declared size beyond the limits above (before
// allocating it) and for data that ends before the picture does (JPEG, or a BMP, TGA or GIF header
// that declares more pixels than the file could hold).
Surface loadImage(const std::filesystem::path& file);
Surface loadImage(std::span<const uint8_t> bytes);

// Writes a picture in the format its extension names (case-insensitive): png, jpg / jpeg / jpe
// (at quality × 100), bmp, tga. Any other extension, an empty surface or a failed write raises
// ImageError.
void writeImage(const std::filesystem::path& file, const Surface& surface, float quality = 0.9f);

// Resampling kernels: Box has support 0.5 (keeps small pixel art sharp), Triangle support 1.
enum class Filter { Box, Triangle };

// The whole surface resampled to size (each side at least 1), same channels.
Surface resized(const Surface& src, ivec2 size, Filter filter);
// Resamples one channel (0 r, 1 g, 2 b, 3 a) of the area `from` of src into the area `to` of dst;
// the other channels of dst stay. Areas are clipped to their surfaces; empty areas do nothing.
void resizeChannel(const Surface& src, int channel, const Area& from, Surface& dst, const Area& to,
                   Filter filter);

// The picture file extensions the program offers (lower case, without dots). Some of them
// (dds, exr, hdr, ico, jxr, psd, tif, tiff, wdp) cannot be decoded here and raise ImageError when
// loaded.
const std::vector<std::string>& imageExtensions();

}  // namespace kit
