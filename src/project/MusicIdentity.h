#pragma once
// What a project's music is, as far as the saved state must know: the name a save gives the file in
// the archive (the document names it so), its size and a CRC-32 of its bytes. Two loads of one path
// can hold different sound (another program wrote the file in between), and two paths the same, so
// the music is known by what it holds rather than by where it lies.
//
// A plain value; any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bw {

struct MusicIdentity {
    std::string name;   // the archive entry name (non-ASCII bytes as "_"); empty: no music
    uint64_t size = 0;  // bytes
    uint32_t crc = 0;   // CRC-32 of the bytes

    bool operator==(const MusicIdentity&) const = default;

    // No music at all.
    static MusicIdentity none() { return {}; }
    // The music of the file, known by the bytes read from it.
    static MusicIdentity ofBytes(const std::filesystem::path& file, std::string_view bytes);
    // The same, asking giveUp between blocks of a few MiB, since the checksum of a long file takes
    // seconds; none once it answers true. Any thread.
    static std::optional<MusicIdentity> ofBytes(const std::filesystem::path& file, std::string_view bytes,
                                                const std::function<bool()>& giveUp);
    // The name a save gives the music file in the archive.
    static std::string entryName(const std::filesystem::path& file);
};

}  // namespace bw
