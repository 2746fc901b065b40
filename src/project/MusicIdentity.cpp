#include "project/MusicIdentity.h"

#include <zlib.h>

#include <algorithm>

#include "utils/TextUtils.h"

namespace bw {

std::string MusicIdentity::entryName(const std::filesystem::path& file) {
    return utils::toAscii(file.filename().string());
}

MusicIdentity MusicIdentity::ofBytes(const std::filesystem::path& file, std::string_view bytes) {
    MusicIdentity identity;
    identity.name = entryName(file);
    identity.size = bytes.size();
    // zlib takes at most 4 GiB - 1 bytes per call.
    uLong crc = crc32(0, nullptr, 0);
    for (size_t at = 0; at < bytes.size();) {
        const size_t count = std::min<size_t>(bytes.size() - at, size_t(1) << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(count));
        at += count;
    }
    identity.crc = static_cast<uint32_t>(crc);
    return identity;
}

}  // namespace bw
