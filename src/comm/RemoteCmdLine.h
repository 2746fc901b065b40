#pragma once
// One line of a remote controller's answer: "prefix>body", where the body of most lines is a list of
// "key:value" items separated by ";" (an information line "INF>HW:..;DT:..;NS:2", a group line
// "GRP>R:s;LA:1;DA:5A0001;..."). A "CFG" line carries an opaque body, kept whole.
//
// A plain value, copied freely; never shared between threads. A default-constructed line (all texts
// empty, no items) stands for a line that was not found.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bw {

struct RemoteCmdLine {
    std::string prefix;  // text before ">"; empty when the line is not exactly a prefix and a body
    std::string body;    // text after ">"
    std::string raw;     // the whole line as given
    std::vector<std::pair<std::string, std::string>> items;  // the body's items in order; none for "CFG"
    std::string cfgBody;                                     // a "CFG" line's body; empty otherwise

    RemoteCmdLine() = default;
    // Parses the line; a line end left on it stays in `raw`, `body` and the last item's value.
    explicit RemoteCmdLine(const std::string& line);

    // The value of the first item whose key equals `key` exactly (case-sensitive); "" when none.
    std::string getValue(const std::string& key) const;
    // The value as a float (0 when absent or not a number).
    float getFloat(const std::string& key) const;
    // The value as unsigned hexadecimal (0 when absent or not a number); the group mask "SB".
    uint32_t getHex(const std::string& key) const;
    // The value as unsigned decimal (0 when absent or not a number).
    uint32_t getUint(const std::string& key) const;
    // One information-level log line: prefix, " - ", then " | key : value" per item.
    void print() const;
};

}  // namespace bw
