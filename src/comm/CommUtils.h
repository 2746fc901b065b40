#pragma once
// Small helpers for the devices' text protocols: a millisecond sleep, number conversions that return a
// default instead of failing, splitting of device answers, bit masks of paired props, Base64 without
// padding, joining bytes into words and a log-friendly rendering of line ends.
//
// None of them keeps state; all are re-entrant and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw::utils {

// Blocks the calling thread for `ms` milliseconds; 0 only yields the rest of the time slice.
void sleep(unsigned ms);

// Number conversions. Leading white space and an optional sign are accepted, characters after the
// number are ignored. They never throw: a text without a number, or a value out of range, gives
// `fallback`. When `used` is given it receives the number of characters read (0 on failure).
// `base` is as for std::strtol (16 accepts an optional "0x").
int safeStoi(const std::string& text, int fallback, std::size_t* used = nullptr, int base = 10);
// A leading "-" negates the value modulo 2^32, so "-1" gives 4294967295.
uint32_t safeStoul(const std::string& text, uint32_t fallback, std::size_t* used = nullptr, int base = 10);
// Overflow and underflow of the float range give `fallback`.
float safeStof(const std::string& text, float fallback, std::size_t* used = nullptr);

// Decimal text of the unsigned 32-bit sum of 2^(id mod 32) over the ids (a repeated id counts twice).
std::string idsToMask(const std::vector<int>& ids);
// Decimal text of the signed 32-bit value 2^(id mod 32): id 31 gives "-2147483648".
std::string idToMask(int id);

// The non-empty runs of characters that are not in `delimiters`, in order. Delimiters at either end
// or in a row produce nothing; an empty delimiter set gives the whole (non-empty) text as one piece.
std::vector<std::string> split(std::string text, std::string delimiters);

// Key and value of a "key<sep>value" text. With three or more pieces, a second piece of exactly ten
// characters ending in "C" gives that piece without its last two characters as the value (the remote
// controller's answers carry such a suffix). Every other form gives two empty texts.
std::pair<std::string, std::string> splitKeyValue(const std::string& text, char separator);

// The text cut into pieces of `pieceLength` characters, the last holding the rest. An empty text gives
// no piece; a piece length of 0 gives the whole text as one piece.
std::vector<std::string> splitBySize(const std::string& text, std::size_t pieceLength);

// Standard Base64 (RFC 4648 alphabet) that never appends "=": a last group of one or two bytes is
// completed with zero bytes, so the output always has 4 * ceil(n / 3) characters.
std::string base64Encode(std::string_view bytes);
std::string base64Encode(std::span<const uint8_t> bytes);
// The value 0..63 of a Base64 character; 255 for any other character.
uint8_t base64Index(char c);
// Decodes up to the first character outside the alphabet ("=", white space and line ends included);
// an incomplete last group of fewer than four characters is dropped. Never fails.
std::vector<uint8_t> base64DecodeUint8(std::string_view text);

// 32-bit words from consecutive groups of four bytes, first byte most significant; one to three
// trailing bytes are dropped. The words are logged at info level.
std::vector<uint32_t> joinUint8toUint32(const std::vector<uint8_t>& bytes);

// A show or device name made safe to place inside a device command: only printable ASCII is kept,
// without ",", ":", "[" and "]" (the separators of the devices' commands and listings), cut to
// MAX_DEVICE_NAME characters; a name with nothing left becomes "no_name". A line end can therefore never
// start a second command.
inline constexpr std::size_t MAX_DEVICE_NAME = 32;
std::string sanitizeDeviceName(std::string_view name);

// Copy in which every "\r" is preceded by "[r]" and every "\n" by "[n]" (the characters stay), for
// logging device answers.
std::string escapeLineEnds(const std::string& text);
// The text with every control byte (below 0x20, and 0x7F) written as "\xNN" and every backslash as
// "\\", so that a device's bytes can go into the log or onto a page without acting on either.
std::string escapeControlBytes(const std::string& text);

}  // namespace bw::utils
