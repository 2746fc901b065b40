#pragma once
// One 12-byte record of a compiled Zeq show: three unsigned 32-bit words. A plain value, usable on any
// thread.

#include <array>
#include <cstdint>
#include <string>

namespace bw {

struct ZeqCommand {
    // "0PCS" read as a little-endian word: the first word of a show's header record.
    static constexpr uint32_t MAGIC_WORD = 0x53435030;

    uint32_t word1 = 0;  // header: magic; name: bytes 1-4; command: time offset in ms
    uint32_t word2 = 0;  // header: command count; name: bytes 5-8; command: delta time in ms (last: checksum)
    uint32_t word3 = 0;  // header: total time in ms; name: bytes 9-12; command: opcode << 24 | argument

    // The record's bytes as stored on the prop: the words in order, each little-endian.
    std::array<uint8_t, 12> toBytes() const;
    // The 12 bytes as 24 lowercase hexadecimal digits.
    std::string toHex() const;
    // 16 Base64 characters of the three words, each word most significant bit first (the order the
    // old remote controllers expect), without padding.
    std::string toBase64() const;

    bool operator==(const ZeqCommand&) const = default;
};

}  // namespace bw
