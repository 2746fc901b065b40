#include "devsim/HexRecord.h"

#include <vector>

namespace bw::devsim {

namespace {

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

bool isEndOfFileRecord(std::string_view record) {
    std::vector<int> bytes;
    return decode(record, bytes) && bytes[3] == 1;
}

}  // namespace bw::devsim
