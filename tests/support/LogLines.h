#pragma once
// Reading the program's log files back in tests: the complete lines of a file and the layout every
// line must have.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bw::test {

// The file's complete lines, without their line ends; a last line with no line end is left out,
// since the writer may not have finished it.
std::vector<std::string> logLinesOf(const std::filesystem::path& file);

// True when the text begins with a log line's level and time stamp, "|info   | 2021-03-05.14:07:09 ",
// followed by "function[line] ".
bool hasLogLineLayout(const std::string& line, std::string_view level = "|info   |");

}  // namespace bw::test
