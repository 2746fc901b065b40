/*
 * Checks Intel HEX text in two levels: checkHexRecord validates one record's shape, length, type
 * and check byte, and checkIntelHex splits the text into lines, runs that check on each and tracks
 * the end record and the data byte total. The first fault stops the scan and is reported with its
 * line number.
 */
#include "utils/IntelHex.h"

#include <array>

namespace bw::utils {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Indexed by record type 00 to 05: the byte count that type must carry.
constexpr std::array<int, 6> COUNT_OF_TYPE = {-1, 0, 2, 4, 2, 4};  // -1: any count (data)

}  // namespace

std::string checkHexRecord(std::string_view record) {
    if (record.empty() || record.front() != ':') return "does not start with ':'";
    const std::string_view digits = record.substr(1);
    if (digits.size() % 2 != 0) return "has an odd number of digits";
    // Ten digits are the five bytes every record has: count, two address bytes, type and check
    // byte.
    if (digits.size() < 10) return "is too short";
    unsigned sum = 0;
    std::array<unsigned, 4> head{};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return "holds a character that is no hexadecimal digit";
        const unsigned byte = static_cast<unsigned>(hi * 16 + lo);
        // The first four bytes are kept: head[0] is the count and head[3] the type.
        if (i / 2 < head.size()) head[i / 2] = byte;
        sum += byte;
    }
    const unsigned count = head[0];
    const unsigned type = head[3];
    // Example: a count of 2 needs (5 + 2) * 2 = 14 digits after the colon.
    if (digits.size() != (5 + count) * 2) return "has a length that differs from its byte count";
    if (type >= COUNT_OF_TYPE.size()) return "has an unknown record type";
    if (COUNT_OF_TYPE[type] >= 0 && count != static_cast<unsigned>(COUNT_OF_TYPE[type]))
        return "has a byte count that its record type does not allow";
    // Example: ":00000001FF" has the bytes 00 00 00 01 FF, summing to 0x100, which is 0 modulo
    // 256, so it passes.
    if (sum % 256 != 0) return "has a wrong check byte";
    return {};
}

IntelHexCheck checkIntelHex(std::string_view text) {
    IntelHexCheck result;
    bool ended = false;
    std::size_t line = 0;
    std::size_t start = 0;
    auto fail = [&](const std::string& why) {
        result.valid = false;
        result.error = "line " + std::to_string(line) + " " + why;
        return result;
    };
    while (start < text.size()) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view record = text.substr(start, end - start);
        start = end + 1;
        // A "\r\n" line end leaves the carriage return on the record; it is stripped so both line
        // ends pass.
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        if (ended) {
            if (!record.empty()) return fail("follows the end record");
            continue;
        }
        if (record.empty()) return fail("is empty");
        if (std::string why = checkHexRecord(record); !why.empty()) return fail(why);
        ++result.records;
        // Safe to read unchecked here: checkHexRecord has passed, so indices 1 to 8 are hex
        // digits, the count at 1 and 2 and the type at 7 and 8.
        const int type = hexDigit(record[7]) * 16 + hexDigit(record[8]);
        if (type == 0) result.dataBytes += static_cast<std::size_t>(hexDigit(record[1]) * 16 + hexDigit(record[2]));
        if (type == 1) ended = true;
    }
    // Empty text reaches this point with no lines read and reports the missing end record; valid
    // stays false in both cases.
    if (!ended || result.dataBytes == 0) {
        result.error = !ended ? "the image has no end record" : "the image holds no data";
        return result;
    }
    result.valid = true;
    return result;
}

}  // namespace bw::utils
