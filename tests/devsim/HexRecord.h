#pragma once
// Intel HEX record checks for the simulated boot loaders, which acknowledge a record only when it is
// well formed: ":" then pairs of hexadecimal digits holding the byte count, a 16-bit address, the
// record type, as many data bytes as the count says, and a check byte that makes the sum of all
// bytes zero modulo 256. Plain functions, any thread.

#include <string_view>

namespace bw::devsim {

bool isValidHexRecord(std::string_view record);
// True for a valid end-of-file record (type 01).
bool isEndOfFileRecord(std::string_view record);

}  // namespace bw::devsim
