#pragma once
// The pixel size of a picture file read from its header alone, so that the image library can refuse
// a picture too large to hold before decoding it. Knows PNG, JPEG, BMP, GIF and TGA; other formats
// (and damaged headers) give no answer, and the caller falls back to decoding with the kit's own
// limits. Any thread.

#include "kit/Types.h"

#include <filesystem>
#include <optional>

namespace bw {

// Width and height as the header states them, or nothing for an unknown or unreadable header.
std::optional<kit::ivec2> readImageHeaderSize(const std::filesystem::path& file);

}  // namespace bw
