#pragma once
// Checks Intel HEX text before it is sent to a boot loader: a record the loader cannot take, a wrong
// check byte or a missing end record would leave a device half written. Plain functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace bw::utils {

// What one check of a whole HEX text found. `valid` is false unless every record was well formed;
// `error` then names the first fault and its line (1-based), for the log and the user.
struct [[nodiscard]] IntelHexCheck {
    bool valid = false;
    std::string error;
    std::size_t records = 0;    // records read, the end record included
    std::size_t dataBytes = 0;  // bytes carried by data records (type 00)
};

// One record without its line end: ":" then pairs of hexadecimal digits (either case) holding the byte
// count, a 16-bit address, the record type 00 to 05, as many data bytes as the count says, and a check
// byte that makes the sum of all bytes zero modulo 256. Types 01 to 05 must carry the byte count their
// kind has (0, 2, 4, 2, 4). Empty when the record is good, else the reason.
std::string checkHexRecord(std::string_view record);

// A whole image: records separated by "\n" or "\r\n", at least one data record, and one end record
// (type 01) after which only empty lines may follow. Blank lines between records are faults, since a
// boot loader that is fed line by line would receive them.
IntelHexCheck checkIntelHex(std::string_view text);

}  // namespace bw::utils
