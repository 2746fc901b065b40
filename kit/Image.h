#pragma once
// Reading, writing and resampling pictures. All functions are thread-safe: pictures are decoded
// on worker threads (library loader, project thumbnails) as well as on the main thread.

#include "kit/Surface.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
// The two halves of loadImage(file), for a caller that keeps what it decoded: the file's bytes, read
// once through the checked open (ImageError for a file that cannot be read, is no regular file or is
// larger than any picture decoded here), and those bytes decoded with the errors loadImage(file) gives.
// A copy written from the bytes is the very picture decoded, whatever the file holds by then.
std::vector<uint8_t> readImageFile(const std::filesystem::path& file);
Surface loadImage(std::span<const uint8_t> bytes, const std::filesystem::path& file);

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

// A picture decoded straight into a resampled copy of it (loadImageResized).
struct ResampledImage {
    ivec2 fullSize;   // the picture's size as stored
    Surface surface;  // the copy
};

// How loadImageResized resamples a picture of a given size.
struct ResampleRequest {
    std::function<ivec2(ivec2 fullSize)> size;
    std::function<Filter(ivec2 fullSize)> filter;
    // Applied to every decoded row before it is resampled; may be empty.
    std::function<void(uint8_t* row, int width, int channels)> eachRow;
};

// The picture as loadImage gives it, each row passed through eachRow and the whole resampled with
// `resized` to the requested size and filter, to within one level in each channel. A PNG of up to 8
// bits a channel, not interlaced and without a gamma other than sRGB's, or a JPEG, that shrinks on
// both axes with the triangle filter is resampled row by row while it is decoded, so that a large
// photo never exists in memory at full size; anything else is decoded whole first. Limits and errors
// as loadImage's.
ResampledImage loadImageResized(const std::filesystem::path& file, const ResampleRequest& request);
// What loadImageResized holds at most for a picture of `size` resampled to `target`, from a file of
// `fileBytes` bytes that starts with `head` (at least its first 29 bytes): bytes, counting four a
// pixel of a picture decoded whole.
size_t resizedDecodeBytes(std::span<const uint8_t> head, ivec2 size, uintmax_t fileBytes, ivec2 target);

// The picture file extensions the program offers (lower case, without dots). Some of them
// (dds, exr, hdr, ico, jxr, psd, tif, tiff, wdp) cannot be decoded here and raise ImageError when
// loaded.
const std::vector<std::string>& imageExtensions();

}  // namespace kit
