#include "project/MusicIdentity.h"

#include <zlib.h>

#include <algorithm>

#include "utils/TextUtils.h"

namespace bw {

std::string MusicIdentity::entryName(const std::filesystem::path& file) {
    return utils::toAscii(file.filename().string());
}

MusicIdentity MusicIdentity::ofBytes(const std::filesystem::path& file, std::string_view bytes) {
    return *ofBytes(file, bytes, {});
}

std::optional<MusicIdentity> MusicIdentity::ofBytes(const std::filesystem::path& file, std::string_view bytes,
                                                    const std::function<bool()>& giveUp) {
    MusicIdentity identity;
    identity.name = entryName(file);
    identity.size = bytes.size();
    // The bytes go through in blocks as a read takes them, so that a load given up while it checksums
    // gigabytes stops within milliseconds (zlib takes at most 4 GiB - 1 bytes per call anyway).
    constexpr size_t BLOCK = size_t(4) << 20;
    uLong crc = crc32(0, nullptr, 0);
    for (size_t at = 0; at < bytes.size();) {
        if (giveUp && giveUp()) return std::nullopt;
        const size_t count = std::min<size_t>(bytes.size() - at, BLOCK);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(count));
        at += count;
    }
    identity.crc = static_cast<uint32_t>(crc);
    return identity;
}

}  // namespace bw
