/*
 * Turns one raw answer into flags, error text and parsed data lines. The constructor checks the
 * echo, reads the last line as the prompt and picks which lines become data. The lookup methods
 * then scan `lines` by prefix or by "R" value.
 */
#include "comm/RemoteCmdList.h"

#include "comm/CommUtils.h"
#include "kit/Log.h"

namespace bw {

RemoteCmdList::RemoteCmdList(const std::string& commandText, const std::string& answer)
    : command(commandText) {
    // With no text at all, only `noAnswer` is set.
    if (answer.empty()) {
        noAnswer = true;
        return;
    }
    std::vector<std::string> all = utils::split(answer, "\r\n");
    // A single piece is taken as the echo alone, which also counts as no answer.
    if (all.size() == 1) {
        noAnswer = true;
        return;
    }
    // When the first piece is not the echo, nothing is set, so `answered`, `ok` and `noAnswer` all
    // stay false.
    if (all.empty() || all.front() != command) return;

    const std::string& prompt = all.back();
    const auto [key, rest] = utils::splitKeyValue(prompt, '>');
    // Copies pieces 1 to end-1 into `lines`, which skips the echo at index 0.
    const auto data = [&](std::size_t end) {
        for (std::size_t i = 1; i < end; ++i) lines.emplace_back(all[i]);
    };
    if (key == "CMD") {
        answered = true;
        // The prompt is left out. For "glist\r\nGRP>R:s\r\nCMD>OK", `lines` holds just the GRP
        // line and `ok` is true.
        data(all.size() - 1);
        if (rest == "OK") {
            ok = true;
        } else {
            errorText = rest;
        }
        return;
    }
    // This is also set for CFG and HKX prompts, and stays set even though a CFG answer counts as
    // ok.
    errorText = prompt;
    if (key == "CFG") {
        answered = true;
        // For a CFG prompt the last line is data itself and is kept in `lines`.
        data(all.size());
        ok = true;
    } else if (key == "HKX") {
        KIT_LOG_INFO("HSWR NOT RETURN OK");
        // An HKX prompt is counted as answered, but `ok` stays false and no lines are kept.
        answered = true;
    }
}

RemoteCmdLine RemoteCmdList::getLine(const std::string& prefix) const {
    for (const RemoteCmdLine& line : lines) {
        if (line.prefix == prefix) return line;
    }
    return {};
}

std::vector<RemoteCmdLine> RemoteCmdList::getLinesWithPrefix(const std::string& prefix) const {
    std::vector<RemoteCmdLine> found;
    for (const RemoteCmdLine& line : lines) {
        if (line.prefix == prefix) found.push_back(line);
    }
    return found;
}

std::vector<RemoteCmdLine> RemoteCmdList::getSlaveLines() const {
    std::vector<RemoteCmdLine> found;
    for (const RemoteCmdLine& line : lines) {
        const std::string role = line.getValue("R");
        if (role == "slave" || role == "s") found.push_back(line);
    }
    return found;
}

}  // namespace bw
