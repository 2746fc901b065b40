/*
 * Implements the protocol text and byte helpers. Both integer conversions share parseInteger,
 * which reads white space, sign, base prefix and digits into an unsigned 64-bit magnitude;
 * safeStoi and safeStoul then check that magnitude against their own range. safeStof checks the
 * sign and first character itself and leaves the digits to std::from_chars. The Base64 encoder
 * works on 24-bit groups of three bytes written as four 6-bit indexes, and base64Index is the
 * decoder's reverse of the alphabet table.
 */
#include "comm/CommUtils.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "kit/Log.h"

namespace bw::utils {

namespace {

// Index i holds the character for the 6-bit value i; base64Index computes the reverse mapping
// arithmetically instead of searching this table.
constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Letters of either case count from 10, so 'z' and 'Z' are 35. The 99 for any other character is
// above every allowed base (at most 36), so the digit loop stops there.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The magnitude is unsigned and the caller applies the sign. `used` counts from the start of the
// text, leading white space and sign included.
struct ParsedInteger {
    bool negative = false;
    uint64_t magnitude = 0;
    std::size_t used = 0;
};

// The sign and magnitude of the integer at the start of `text` (after white space), as strtoul reads it.
// Returns false when there is no digit or the magnitude does not fit in 64 bits.
bool parseInteger(const std::string& text, int base, ParsedInteger& out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    // The prefix counts only when a hex digit follows it. For "0xg" base 0 chooses octal and reads
    // just the "0", giving value 0 with used 1.
    const bool hasHexPrefix = i + 2 < text.size() && text[i] == '0' &&
                              (text[i + 1] == 'x' || text[i + 1] == 'X') && digitValue(text[i + 2]) < 16;
    if (base == 0) {
        if (hasHexPrefix) {
            base = 16;
        } else if (i < text.size() && text[i] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    // Checked after base 0 has been resolved, so 0 is accepted and any other base outside 2..36
    // fails.
    if (base < 2 || base > 36) return false;
    if (base == 16 && hasHexPrefix) i += 2;

    const std::size_t firstDigit = i;
    uint64_t value = 0;
    bool overflow = false;
    while (i < text.size() && digitValue(text[i]) < base) {
        const uint64_t d = static_cast<uint64_t>(digitValue(text[i]));
        // Detects wrap before it happens, because value * base + d fits only while value <= (max -
        // d) / base. Digits are still consumed after an overflow, but the result is rejected
        // below.
        if (value > (std::numeric_limits<uint64_t>::max() - d) / static_cast<uint64_t>(base)) overflow = true;
        value = value * static_cast<uint64_t>(base) + d;
        ++i;
    }
    // A text with no digit after the sign or prefix, such as "-" or "  ", fails here too.
    if (i == firstDigit || overflow) return false;
    out.magnitude = value;
    out.used = i;
    return true;
}

}  // namespace

void sleep(unsigned ms) {
    if (ms == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

int safeStoi(const std::string& text, int fallback, std::size_t* used, int base) {
    if (used) *used = 0;
    ParsedInteger p;
    if (!parseInteger(text, base, p)) return fallback;
    // The range of int is asymmetric, so a negative number may reach 2^31: "-2147483648" passes,
    // while "2147483648" gives fallback.
    const uint64_t limit = p.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (p.magnitude > limit) return fallback;
    if (used) *used = p.used;
    // Negating in int64_t keeps -2^31 representable before it is narrowed to int.
    return p.negative ? static_cast<int>(-static_cast<int64_t>(p.magnitude)) : static_cast<int>(p.magnitude);
}

uint32_t safeStoul(const std::string& text, uint32_t fallback, std::size_t* used, int base) {
    if (used) *used = 0;
    ParsedInteger p;
    if (!parseInteger(text, base, p)) return fallback;
    // The check uses the magnitude, so "-4294967295" passes and wraps to 1, while "-4294967296"
    // gives fallback.
    if (p.magnitude > std::numeric_limits<uint32_t>::max()) return fallback;
    if (used) *used = p.used;
    const auto value = static_cast<uint32_t>(p.magnitude);
    return p.negative ? static_cast<uint32_t>(0u - value) : value;
}

float safeStof(const std::string& text, float fallback, std::size_t* used) {
    if (used) *used = 0;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // The sign is taken here because std::from_chars accepts no leading '+', and the check below
    // needs the position of the first digit.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only plain decimal numbers: no "inf", "nan" or hexadecimal floats.
    if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        return fallback;
    float value = 0.0f;
    const char* begin = text.data() + i;
    const auto [end, ec] =
        std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    // An out-of-range value makes from_chars report result_out_of_range, so float overflow and
    // underflow end here.
    if (ec != std::errc()) return fallback;
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return negative ? -value : value;
}

std::string idsToMask(const std::vector<int>& ids) {
    uint32_t mask = 0;
    // Bits are added, not ORed: ids {1, 1} give 2 + 2 = "4", and an id of 33 counts as 1.
    for (int id : ids) mask += uint32_t{1} << (static_cast<uint32_t>(id) & 31u);
    return std::to_string(mask);
}

std::string idToMask(int id) {
    // A negative id wraps through the unsigned cast before masking, so -1 gives bit 31.
    const uint32_t bit = uint32_t{1} << (static_cast<uint32_t>(id) & 31u);
    return std::to_string(static_cast<int32_t>(bit));
}

std::vector<std::string> split(std::string text, std::string delimiters) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (delimiters.find(c) != std::string::npos) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // std::move leaves the string's content unspecified, so it is cleared to let the next
            // piece start empty.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::pair<std::string, std::string> splitKeyValue(const std::string& text, char separator) {
    const auto pieces = split(text, std::string(1, separator));
    if (pieces.size() == 2) return {pieces[0], pieces[1]};
    // With '=' as separator, "k=12345678XC=z" splits into three pieces whose second is ten
    // characters ending in 'C', giving {"k", "12345678"}. By contrast, "k=v=z" gives two empty
    // texts.
    if (pieces.size() >= 3 && pieces[1].size() == 10 && pieces[1].back() == 'C') {
        return {pieces[0], pieces[1].substr(0, 8)};
    }
    return {};
}

std::string sanitizeDeviceName(std::string_view name) {
    std::string safe;
    for (char c : name) {
        // The limit is checked before each character, so it counts kept characters, not input
        // characters.
        if (safe.size() == MAX_DEVICE_NAME) break;
        // Comparing plain char also drops bytes above 127, whether char is signed (they fall below
        // ' ') or unsigned (they are above '~').
        if (c < ' ' || c > '~' || c == ',' || c == ':' || c == '[' || c == ']') continue;
        safe += c;
    }
    return safe.empty() ? std::string("no_name") : safe;
}

std::vector<std::string> splitBySize(const std::string& text, std::size_t pieceLength) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    // Without this, a length of 0 would never advance the loop below. As an example, "abcde" with
    // length 2 gives "ab", "cd" and "e".
    if (pieceLength == 0) pieceLength = text.size();
    for (std::size_t pos = 0; pos < text.size(); pos += pieceLength)
        pieces.push_back(text.substr(pos, pieceLength));
    return pieces;
}

std::string base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        // Missing bytes count as zero and their characters are still written, so the single byte
        // 0x4D gives "TQAA".
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        out += BASE64_ALPHABET[(group >> 18) & 63];
        out += BASE64_ALPHABET[(group >> 12) & 63];
        out += BASE64_ALPHABET[(group >> 6) & 63];
        out += BASE64_ALPHABET[group & 63];
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint8_t base64Index(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 255;
}

std::vector<uint8_t> base64DecodeUint8(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint8_t group[4];
    std::size_t filled = 0;
    for (char c : text) {
        const uint8_t v = base64Index(c);
        if (v == 255) break;
        group[filled++] = v;
        if (filled == 4) {
            // The shifts promote to int, and the casts keep only the low eight bits; this is how
            // "TQAA" decodes back to 0x4D, 0x00, 0x00.
            out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<uint8_t>((group[1] << 4) | (group[2] >> 2)));
            out.push_back(static_cast<uint8_t>((group[2] << 6) | group[3]));
            filled = 0;
        }
    }
    return out;
}

std::vector<uint32_t> joinUint8toUint32(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words;
    words.reserve(bytes.size() / 4);
    std::string logText;
    // The bound i + 4 <= size drops a partial last word, so five bytes give one word.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const uint32_t word = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                              (uint32_t{bytes[i + 2]} << 8) | uint32_t{bytes[i + 3]};
        words.push_back(word);
        char hex[12];
        // Each entry is '|' plus eight hex digits, nine characters and a terminator, which fit the
        // 12-byte buffer. An empty input logs just "|".
        std::snprintf(hex, sizeof hex, "|%08x", static_cast<unsigned>(word));
        logText += hex;
    }
    logText += "|";
    KIT_LOG_INFO(logText);
    return words;
}

std::string escapeLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') out += "[r]";
        if (c == '\n') out += "[n]";
        out += c;
    }
    return out;
}

std::string escapeControlBytes(const std::string& text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubling backslashes keeps the output unambiguous: a literal "\x41" in the input becomes
        // "\\x41", never the same text as an escaped control byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace bw::utils
