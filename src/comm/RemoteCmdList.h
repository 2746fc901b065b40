#pragma once
// One whole answer of a remote controller to one command: the echo of the command, data lines, and a
// prompt ("CMD>OK", "CMD>Error 1", a "CFG>" line, or an "HKX>" line that ends a show block without an
// OK). Built by the remote's I/O thread from the command text and the lines it collected after the
// echo; every consumer of remote answers reads them through it.
//
// A plain value: copied into callbacks, never shared between threads. `answered` and `noAnswer` are
// never both true; `ok` implies `answered`; `lines` is empty unless the prompt was "CMD" or "CFG".

#include <string>
#include <vector>

#include "comm/RemoteCmdLine.h"

namespace bw {

struct RemoteCmdList {
    std::string errorText;  // text after "CMD>" when not "OK"; or the whole last line when it is no prompt
    std::string command;    // the command the answer belongs to
    bool answered = false;  // ended in a recognised prompt
    std::vector<RemoteCmdLine> lines;  // data lines between echo and prompt (a "CFG" prompt included)
    bool ok = false;                   // "CMD>OK", or a "CFG" answer
    bool noAnswer = false;             // nothing came back, or only the echo

    RemoteCmdList() = default;
    // Parses `answer`, the collected text (lines ended by "\r\n") that begins with the echo.
    RemoteCmdList(const std::string& command, const std::string& answer);

    // A copy of the first line with exactly this prefix; an empty line when none.
    RemoteCmdLine getLine(const std::string& prefix) const;
    std::vector<RemoteCmdLine> getLinesWithPrefix(const std::string& prefix) const;
    // The lines whose "R" value is "slave" or "s": the paired props of a "glist" answer.
    std::vector<RemoteCmdLine> getSlaveLines() const;
    std::vector<RemoteCmdLine> getLines() const { return lines; }
    RemoteCmdLine getFirstLine() const { return lines.empty() ? RemoteCmdLine() : lines.front(); }
    std::string getCommand() const { return command; }
    bool commandContains(const std::string& text) const { return command.find(text) != std::string::npos; }
};

}  // namespace bw
