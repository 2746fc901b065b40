#pragma once
// A compiled Zeq show: the 12-byte command records that a KX1 prop plays, with the show's name.
//
// Records, in order: a header (magic word, command count, total time in ms), the first 12 bytes of the
// name, then one record per command line of the show text; the last record carries a checksum in place
// of its delta time.
//
// A plain value: copied into caches and passed on by value; any thread may use its own copy.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/ZeqCommand.h"

namespace bw {

struct ZeqParseResult;

class ZeqCommandList {
public:
    static constexpr std::size_t RECORDS_PER_BLOCK = 18;

    // Opcodes of the command records (bits 24-31 of the third word).
    static constexpr uint32_t OP_LOOP = 1;
    static constexpr uint32_t OP_FORK = 8;
    static constexpr uint32_t OP_SETRGB_B = 66;
    static constexpr uint32_t OP_SETRGB_A = 130;
    static constexpr uint32_t OP_SETRGB_AB = 194;
    static constexpr uint32_t OP_END = 255;

    // An empty list: no records and an empty name.
    ZeqCommandList() = default;

    // Compiles a Zeq show text (name line, comment lines, label lines and command lines).
    [[nodiscard]] static ZeqParseResult parse(std::string_view text);

    // The name line's tokens joined by single spaces, at full length.
    std::string getName() const { return name_; }
    const std::vector<ZeqCommand>& getRecords() const { return records_; }
    bool empty() const { return records_.empty(); }

    // All records in their hexadecimal form, concatenated (24 characters per record).
    std::string toHex() const;
    // Number of Base64 blocks of 18 records.
    std::size_t getBlockCount() const;
    // Block `index` for `bank` (0 to 3): "<bank>,<first record number>," and the Base64 forms of up to 18
    // records. Block 0 carries the bank digit in the lowest byte of the header's magic word.
    std::string getBlock(std::size_t index, int bank) const;

private:
    std::vector<ZeqCommand> records_;
    std::string name_;
};

// Outcome of compiling a Zeq show text. A text with an unreadable number (a time with a unit but no
// digits, a colour without digits, a value beyond 32 bits) gives no list and an error text that the
// caller reports; nothing is thrown.
struct ZeqParseResult {
    std::optional<ZeqCommandList> list;
    std::string error;
    explicit operator bool() const { return list.has_value(); }
};

}  // namespace bw
