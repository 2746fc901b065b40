/*
 * Compiles Zeq show text into records and writes them out as hex or as Base64 blocks. parse splits
 * the text into lines and tokens, turns each recognised command line into a record through
 * opcodeOf, timeValue and the loop and fork helpers, then fills the reserved header and name
 * records and last the checksum, which covers both. Any exception raised along the way becomes the
 * result's error text.
 */
#include "comm/ZeqCommandList.h"

#include <cctype>
#include <stdexcept>

#include "comm/CommUtils.h"

namespace bw {

namespace {

// Each of these characters separates tokens, in the name line as in every show line.
constexpr const char* ZEQ_DELIMITERS = ",:>/ \t";

// Thrown by readNumber; parse catches it as a std::exception and reports its text.
class ZeqConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Tokens = std::vector<std::string>;

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isLabel(const Tokens& line) {
    return !line.empty() && line[0][0] == '@';
}

// The first token is the time and the second the command word, which is compared in lower case;
// label lines never match.
bool isCommand(const Tokens& line, std::string_view word) {
    return !isLabel(line) && line.size() >= 2 && lowered(line[1]) == word;
}

// The decimal integer at the start of a token; anything after it is ignored.
int32_t readNumber(const std::string& token) {
    // When no characters are used the token has no leading number, and the error quotes the token.
    std::size_t used = 0;
    const int value = utils::safeStoi(token, 0, &used);
    if (used == 0) throw ZeqConversionError("unreadable number \"" + token + "\"");
    return value;
}

// A time token in ms: plain digits or "ms", or with "s", "m" or "h" (lower case only). Any other ending
// gives 0. The multiplication wraps in 32 bits as the props expect.
uint32_t timeValue(const std::string& token) {
    // A one-character token counts only when it is a digit, so a lone unit letter such as "s"
    // gives 0.
    if (token.size() < 2) {
        if (token.size() == 1 && std::isdigit(static_cast<unsigned char>(token[0]))) {
            return static_cast<uint32_t>(readNumber(token));
        }
        return 0;
    }
    const char last = token.back();
    uint32_t factor = 0;
    if (std::isdigit(static_cast<unsigned char>(last))) {
        factor = 1;
    } else if (token.ends_with("ms")) {
        factor = 1;
    } else if (last == 's') {
        factor = 1000;
    } else if (last == 'm') {
        factor = 60000;
    } else if (last == 'h') {
        factor = 3600000;
    } else {
        return 0;
    }
    // readNumber reads the digits before the unit, e.g. "2m" gives 2 * 60000 = 120000; a negative
    // number becomes its 32-bit pattern before the multiplication.
    return static_cast<uint32_t>(readNumber(token)) * factor;
}

// parse calls this only for lines with at least two tokens. "setrgb" needs a channel of "a", "b"
// or "ab" as its third token, and any other channel gives 0, which parse skips.
uint32_t opcodeOf(const Tokens& line) {
    const std::string word = lowered(line[1]);
    const std::string channel = line.size() >= 3 ? lowered(line[2]) : std::string();
    if (word == "setrgb") {
        if (channel == "a") return ZeqCommandList::OP_SETRGB_A;
        if (channel == "b") return ZeqCommandList::OP_SETRGB_B;
        if (channel == "ab") return ZeqCommandList::OP_SETRGB_AB;
        return 0;
    }
    if (word == "loop") return ZeqCommandList::OP_LOOP;
    if (word == "end") return ZeqCommandList::OP_END;
    if (word == "fork") return ZeqCommandList::OP_FORK;
    return 0;  // "setch" and unknown words make no record
}

// Lines from a "loop" line to its matching "end"; lines after the loop when it has none.
uint32_t loopLength(const std::vector<Tokens>& lines, std::size_t loopLine) {
    // depth counts nested loops. Every later line counts, labels and lines that make no record
    // included, up to and including the "end" that brings depth back to 0, e.g. loop, @x, setrgb,
    // end gives 3.
    int depth = 1;
    uint32_t length = 0;
    for (std::size_t j = loopLine + 1; j < lines.size(); ++j) {
        ++length;
        if (isCommand(lines[j], "loop")) ++depth;
        if (isCommand(lines[j], "end") && --depth == 0) break;
    }
    return length;
}

// word1 is the fork line's time, word3 the fork opcode plus the target count, and word2 the time
// of the line just before the first label after the target, or of the last line.
ZeqCommand forkRecord(const std::vector<Tokens>& lines, std::size_t forkLine, uint32_t forkIndex) {
    ZeqCommand rec;
    rec.word1 = timeValue(lines[forkLine][0]);
    const std::string label = lines[forkLine].size() >= 3 ? "@" + lines[forkLine][2] : std::string();
    // The target counts lines, not records: each non-label line from the fork on moves it by one.
    uint32_t counter = forkIndex;
    bool found = false;
    std::size_t lastLine = lines.size() - 1;
    // Example: with forkIndex 2, the fork line makes the counter 3 and one command line before
    // "@x" makes it 4, so word3 is (8 << 24) + 4.
    for (std::size_t j = forkLine; j < lines.size(); ++j) {
        if (!isLabel(lines[j])) {
            ++counter;
        } else if (found) {
            lastLine = j - 1;
            break;
        } else if (!label.empty() && lines[j][0] == label) {
            rec.word3 = (ZeqCommandList::OP_FORK << 24) + counter;
            found = true;
        }
    }
    rec.word2 = timeValue(lines[lastLine][0]);
    return rec;
}

// With labels, the result is the time of the first "end" line directly before a label, or 0 when
// there is none. Without labels, it is the last line's time when that line is an "end", otherwise
// 0.
uint32_t totalTime(const std::vector<Tokens>& lines) {
    bool anyLabel = false;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (!isLabel(lines[j])) continue;
        anyLabel = true;
        if (j > 0 && isCommand(lines[j - 1], "end")) return timeValue(lines[j - 1][0]);
    }
    if (anyLabel || lines.empty()) return 0;
    return isCommand(lines.back(), "end") ? timeValue(lines.back()[0]) : 0;
}

std::string joined(const Tokens& tokens) {
    std::string text;
    for (const auto& t : tokens) {
        if (!text.empty()) text += ' ';
        text += t;
    }
    return text;
}

// s = ((s + 1) + b) XOR b over the header's second and third words and every later record but the last.
uint32_t checksum(const std::vector<ZeqCommand>& records) {
    uint32_t s = 0;
    auto add = [&s](uint8_t b) { s = ((s + 1u) + b) ^ b; };
    const auto header = records[0].toBytes();
    for (std::size_t i = 4; i < 12; ++i) add(header[i]);
    for (std::size_t r = 1; r + 1 < records.size(); ++r) {
        for (uint8_t b : records[r].toBytes()) add(b);
    }
    return s;
}

}  // namespace

ZeqParseResult ZeqCommandList::parse(std::string_view text) {
    ZeqParseResult result;
    try {
        // Lines end at "\r" or "\n"; the first line is the name, whatever it holds.
        std::vector<std::string> rawLines(1);
        for (char c : text) {
            if (c == '\r' || c == '\n') {
                rawLines.emplace_back();
            } else {
                rawLines.back() += c;
            }
        }
        std::vector<Tokens> lines;
        for (std::size_t i = 1; i < rawLines.size(); ++i) {
            // Only a '#' in the first column marks a comment.
            if (rawLines[i].empty() || rawLines[i][0] == '#') continue;
            Tokens tokens = utils::split(rawLines[i], ZEQ_DELIMITERS);
            if (!tokens.empty()) lines.push_back(std::move(tokens));
        }

        ZeqCommandList list;
        // Slots 0 and 1 are kept for the header and the name; the header needs the command count
        // and the total time, known only after the loop.
        list.records_.resize(2);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Tokens& line = lines[k];
            if (isLabel(line) || line.size() < 2) continue;
            const uint32_t opcode = opcodeOf(line);
            if (opcode == 0) continue;
            ZeqCommand rec;
            if (opcode == OP_FORK) {
                // records_.size() - 2 is the number of command records made so far.
                rec = forkRecord(lines, k, static_cast<uint32_t>(list.records_.size() - 2));
            } else {
                rec.word1 = timeValue(line[0]);
                uint32_t argument = 0;
                if (opcode == OP_LOOP) {
                    // A loop's argument is its line span, and its delta time comes from the third
                    // token.
                    argument = loopLength(lines, k);
                    if (line.size() >= 3) rec.word2 = timeValue(line[2]);
                } else if (opcode != OP_END) {
                    // The colour argument packs tokens 5 to 7 as bytes, e.g. 255, 128 and 0 give
                    // 255 + 32768 = 0x0080FF; with fewer than seven tokens it stays 0.
                    if (line.size() >= 7) {
                        argument = static_cast<uint32_t>(readNumber(line[4])) +
                                   static_cast<uint32_t>(readNumber(line[5])) * 256u +
                                   static_cast<uint32_t>(readNumber(line[6])) * 65536u;
                    }
                    if (line.size() >= 4) rec.word2 = timeValue(line[3]);
                }
                // The opcode fills the top byte, e.g. OP_END gives 0xFF000000.
                rec.word3 = (opcode << 24) + argument;
            }
            list.records_.push_back(rec);
        }

        // The command count leaves out the header and name records.
        list.records_[0] = {ZeqCommand::MAGIC_WORD, static_cast<uint32_t>(list.records_.size() - 2),
                            totalTime(lines)};
        list.name_ = joined(utils::split(rawLines[0], ZEQ_DELIMITERS));
        uint32_t nameWords[3] = {0, 0, 0};
        // Byte i of the name goes into word i / 4 at bit 8 * (i % 4), so "AB" gives a first word
        // of 0x4241 and a shorter name leaves zeros.
        for (std::size_t i = 0; i < 12 && i < list.name_.size(); ++i) {
            nameWords[i / 4] |= uint32_t{static_cast<uint8_t>(list.name_[i])} << (8 * (i % 4));
        }
        list.records_[1] = {nameWords[0], nameWords[1], nameWords[2]};
        // This must come last because the checksum covers the header and the name. With no command
        // records the name record is last and takes the checksum.
        list.records_.back().word2 = checksum(list.records_);
        result.list = std::move(list);
    } catch (const std::exception& e) {
        result.error = std::string("Zeq show text not converted: ") + e.what();
    }
    return result;
}

std::string ZeqCommandList::toHex() const {
    std::string hex;
    hex.reserve(records_.size() * 24);
    for (const auto& r : records_) hex += r.toHex();
    return hex;
}

std::size_t ZeqCommandList::getBlockCount() const {
    // Rounds up, e.g. 20 records give (20 + 17) / 18 = 2 blocks, and no records give 0.
    return (records_.size() + RECORDS_PER_BLOCK - 1) / RECORDS_PER_BLOCK;
}

std::string ZeqCommandList::getBlock(std::size_t index, int bank) const {
    const std::size_t first = index * RECORDS_PER_BLOCK;
    // Example: index 1 and bank 2 give "2,18," followed by records 18 to 35.
    std::string text = std::to_string(bank) + "," + std::to_string(first) + ",";
    for (std::size_t i = first; i < records_.size() && i < first + RECORDS_PER_BLOCK; ++i) {
        ZeqCommand rec = records_[i];
        // The lowest byte of the magic word is already '0', so for banks 0 to 3 OR-ing in '0' +
        // bank leaves that byte as the bank digit. The record is a copy, so the stored records
        // stay as they are.
        if (i == 0) rec.word1 |= static_cast<uint32_t>('0' + bank);
        text += rec.toBase64();
    }
    return text;
}

}  // namespace bw
