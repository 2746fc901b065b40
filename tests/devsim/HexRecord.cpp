/*
 * Checks, decodes and builds Intel HEX records, and reads the firmware mark from an uploaded
 * image. One internal decoder serves every reader, and makeHexRecord computes the check byte that
 * decoder tests.
 */
#include "devsim/HexRecord.h"

#include <vector>

namespace bw::devsim {

namespace {

// Appends to bytes and may leave some there when it fails. Eleven characters is the shortest
// record: the colon and five bytes (count, two address bytes, type, check byte). That is also why
// the byte total must be the count plus five.
bool decode(std::string_view record, std::vector<int>& bytes) {
    if (record.size() < 11 || record[0] != ':' || (record.size() - 1) % 2 != 0) return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 1; i < record.size(); i += 2) {
        const int hi = value(record[i]);
        const int lo = value(record[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(hi * 16 + lo);
    }
    if (static_cast<std::size_t>(bytes[0]) + 5 != bytes.size()) return false;
    int sum = 0;
    for (int b : bytes) sum += b;
    return sum % 256 == 0;
}

}  // namespace

bool isValidHexRecord(std::string_view record) {
    std::vector<int> bytes;
    return decode(record, bytes);
}

std::vector<int> decodeHexRecord(std::string_view record) {
    std::vector<int> bytes;
    // Bytes that decode pushed before failing are dropped here, so every invalid record gives an
    // empty result.
    if (!decode(record, bytes)) bytes.clear();
    return bytes;
}

std::string makeHexRecord(int type, int address, const std::vector<int>& data) {
    std::vector<int> bytes = {static_cast<int>(data.size()), (address >> 8) & 0xff, address & 0xff, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    int sum = 0;
    for (int b : bytes) sum += b;
    // For an end-of-file record the bytes 00 00 00 01 sum to 1, so the check byte is 255 and the
    // text is ":00000001FF".
    bytes.push_back((256 - sum % 256) % 256);
    static const char* DIGITS = "0123456789ABCDEF";
    std::string record = ":";
    for (int b : bytes) {
        record += DIGITS[(b >> 4) & 15];
        record += DIGITS[b & 15];
    }
    return record;
}

bool isEndOfFileRecord(std::string_view record) {
    std::vector<int> bytes;
    return decode(record, bytes) && bytes[3] == 1;
}

std::string hexRecordData(const std::vector<std::string>& records) {
    std::string data;
    for (const std::string& record : records) {
        const std::vector<int> bytes = decodeHexRecord(record);
        if (bytes.size() < 5 || bytes[3] != 0) continue;
        // The loop stops one byte before the end, which leaves out the check byte. Records that
        // failed to decode come back empty, and the size test skips them.
        for (std::size_t i = 4; i + 1 < bytes.size(); ++i) data.push_back(static_cast<char>(bytes[i]));
    }
    return data;
}

std::string firmwareMarkIn(std::string_view image) {
    constexpr std::string_view MARK = "DEVSIM-FIRMWARE:";
    const std::size_t at = image.rfind(MARK);  // the latest image, when several were sent
    if (at == std::string_view::npos) return {};
    std::string version;
    // A mark at the very end of the image yields "", the same as no mark at all.
    for (std::size_t i = at + MARK.size(); i < image.size(); ++i) {
        const char c = image[i];
        if ((c < '0' || c > '9') && c != '.') break;
        version.push_back(c);
    }
    return version;
}

}  // namespace bw::devsim
