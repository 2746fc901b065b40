#pragma once
// Timeline times (signed 32-bit milliseconds) as the text of time labels and time fields. Any thread.

#include <string>

namespace bw::utils {

// The largest time a time field accepts: 97:15.159.
constexpr int MAX_PARSED_TIME = 5835159;

// "MM:SS", or "MM:SS.mmm" with milliseconds, with a leading "-" for a negative time. Minutes are not
// reduced modulo 60: 6000000 gives "100:00".
std::string timeToString(int ms, bool withMillis);

// Reads "minutes:seconds.milliseconds"; each of , . : ; separates, the first three numbers count
// (minutes, seconds, milliseconds as written), signs are ignored. The result is 0 to MAX_PARSED_TIME:
// "1:23.5" gives 83005, "2" gives 120000.
int parseTime(std::string text);

}  // namespace bw::utils
