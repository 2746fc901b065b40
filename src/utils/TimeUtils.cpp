/*
 * Formats a millisecond time as zero-padded minutes and seconds, and parses separated pieces back,
 * each read leniently by parseInt. For example, 83005 formats as "01:23.005", and "1:23.5" parses
 * back to 83005, because the third piece counts whole milliseconds.
 */
#include "utils/TimeUtils.h"

#include "utils/NumberUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace bw::utils {

std::string timeToString(int ms, bool withMillis) {
    std::ostringstream out;
    int64_t t = ms;  // 64-bit so that the most negative time has an absolute value
    if (t < 0) {
        out << '-';
        t = -t;
    }
    const int64_t minutes = t / 1000 / 60;
    const int64_t seconds = (t / 1000) % 60;
    const int64_t millis = t % 1000;
    out << std::setfill('0') << std::setw(2) << minutes << ':' << std::setw(2) << seconds;
    if (withMillis) out << '.' << std::setw(3) << millis;
    return out.str();
}

int parseTime(std::string text) {
    constexpr int64_t WEIGHTS[3] = {60000, 1000, 1};
    int64_t result = 0;
    int index = 0;
    std::string piece;
    auto takePiece = [&] {
        // Pieces after the third still advance index but add nothing. parseInt saturates, so even
        // INT_MAX minutes times 60000 fits in int64 before the final cap.
        if (index < 3) result += std::llabs(static_cast<int64_t>(parseInt(piece))) * WEIGHTS[index];
        ++index;
        piece.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '.' || c == ':' || c == ';') {
            takePiece();
        } else {
            piece += c;
        }
    }
    if (!text.empty() && !piece.empty()) takePiece();
    return static_cast<int>(std::min<int64_t>(result, MAX_PARSED_TIME));
}

}  // namespace bw::utils
