#include "project/MusicIdentity.h"

#include <zlib.h>

#include <fstream>
#include <memory>

#include "utils/TextUtils.h"

namespace bw {

std::string MusicIdentity::entryName(const std::filesystem::path& file) {
    return utils::toAscii(file.filename().string());
}

std::optional<MusicIdentity> MusicIdentity::ofFile(const std::filesystem::path& file,
                                                   const std::atomic<bool>* stop) {
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) return std::nullopt;
    MusicIdentity identity;
    identity.name = entryName(file);
    uLong crc = crc32(0, nullptr, 0);
    constexpr std::streamsize BLOCK = 1 << 16;
    const auto block = std::make_unique_for_overwrite<char[]>(BLOCK);
    while (in) {
        if (stop && stop->load()) return std::nullopt;
        in.read(block.get(), BLOCK);
        const std::streamsize count = in.gcount();
        if (count <= 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.get()), static_cast<uInt>(count));
        identity.size += static_cast<uint64_t>(count);
    }
    if (in.bad()) return std::nullopt;
    identity.crc = static_cast<uint32_t>(crc);
    return identity;
}

}  // namespace bw
