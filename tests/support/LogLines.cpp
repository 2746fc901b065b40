/*
 * Reads log files back as lines and checks a line's layout: a level prefix, a time stamp whose
 * digits may be any digits, then some text and a bracketed run of digits followed by a space.
 */
#include "support/LogLines.h"

#include <cctype>

#include "kit/Files.h"

namespace bw::test {

std::vector<std::string> logLinesOf(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    const std::string text = kit::readFile(file);
    size_t start = 0;
    // Only text ended by a newline is taken, so "a\nb" gives just "a", and a file with no newline
    // gives nothing.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool hasLogLineLayout(const std::string& line, std::string_view level) {
    constexpr std::string_view stamp = " ####-##-##.##:##:## ";
    // The length check guards the stamp loop, so a line too short for level and stamp fails
    // instead of being indexed past its end.
    if (line.compare(0, level.size(), level) != 0 || line.size() < level.size() + stamp.size()) return false;
    for (size_t i = 0; i < stamp.size(); ++i) {
        const char c = line[level.size() + i];
        if (stamp[i] == '#' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stamp[i]) return false;
    }
    const size_t open = line.find('[', level.size() + stamp.size());
    const size_t close = line.find("] ", open);
    // The text before '[' is not checked; "f[12] " passes, while "f[] " or a missing "] " fails.
    if (open == std::string::npos || close == std::string::npos || close == open + 1) return false;
    for (size_t i = open + 1; i < close; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    }
    return true;
}

}  // namespace bw::test
