#pragma once
// Intel HEX record checks for the simulated boot loaders, which acknowledge a record only when it is
// well formed: ":" then pairs of hexadecimal digits holding the byte count, a 16-bit address, the
// record type, as many data bytes as the count says, and a check byte that makes the sum of all
// bytes zero modulo 256. Plain functions, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace bw::devsim {

bool isValidHexRecord(std::string_view record);
// The record's bytes (count, address high and low, type, data, check byte) when it is valid; else empty.
std::vector<int> decodeHexRecord(std::string_view record);
// A valid record of the type with its address and data bytes, in upper-case hexadecimal digits.
std::string makeHexRecord(int type, int address, const std::vector<int>& data);
// True for a valid end-of-file record (type 01).
bool isEndOfFileRecord(std::string_view record);
// The data bytes of the valid data records (type 00) among the records, in their order.
std::string hexRecordData(const std::vector<std::string>& records);

// Images made for the simulators (scripts/make-firmware-package.py --simulators) name the firmware
// they are after "DEVSIM-FIRMWARE:": a date (yyyymmdd) or a version ("0.46"). A simulated device that
// installs such an image reports that firmware from then on, as a real one reports the firmware it
// was given. Returns the digits and points after the mark, or "" when the image has none.
std::string firmwareMarkIn(std::string_view image);

}  // namespace bw::devsim
