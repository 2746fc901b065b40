/*
 * Turns a record's three words into bytes in two orders: toBytes and toHex write each word least
 * significant byte first, while toBase64 writes each word most significant byte first before
 * encoding.
 */
#include "comm/ZeqCommand.h"

#include "comm/CommUtils.h"

namespace bw {

std::array<uint8_t, 12> ZeqCommand::toBytes() const {
    std::array<uint8_t, 12> bytes{};
    const uint32_t words[3] = {word1, word2, word3};
    for (int w = 0; w < 3; ++w) {
        // Shifting by 8 * b takes byte b from the low end, so the word 0x11223344 is stored as 44
        // 33 22 11.
        for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    }
    return bytes;
}

std::string ZeqCommand::toHex() const {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(24);
    for (uint8_t b : toBytes()) {
        hex += DIGITS[b >> 4];
        hex += DIGITS[b & 15];
    }
    return hex;
}

std::string ZeqCommand::toBase64() const {
    std::array<uint8_t, 12> bigEndian{};
    const uint32_t words[3] = {word1, word2, word3};
    for (int w = 0; w < 3; ++w) {
        // Shifting by 8 * (3 - b) reverses that order, giving 11 22 33 44.
        for (int b = 0; b < 4; ++b) bigEndian[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * (3 - b)));
    }
    return utils::base64Encode(std::span<const uint8_t>(bigEndian));
}

}  // namespace bw
