#include "utils/NumberUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bw::utils {

namespace {

constexpr double INT_LIMIT = static_cast<double>(std::numeric_limits<int>::max());

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= INT_LIMIT) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int parseInt(std::string text) {
    // Digits are weighed from the right. The sum is kept in double and capped just above the int
    // range, so a long run of digits saturates instead of overflowing.
    constexpr double CAP = 2.0 * INT_LIMIT + 2.0;
    double value = 0;
    double weight = 1;
    int sign = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (isDigit(*it)) {
            const int d = *it - '0';
            if (d != 0) value = std::min(CAP, value + d * weight);
            weight = std::min(weight * 10, CAP);
        } else if (*it == '-') {
            sign = -sign;
        }
    }
    return truncateToInt(sign * value);
}

float parseFloat(const std::string& text) {
    constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
    float value = 0;
    int digits = 0;
    int decimals = 0;
    int sign = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (isDigit(*it)) {
            const int d = *it - '0';
            // Stored back as a float after each digit; capped so that many digits never give infinity.
            if (d != 0) {
                const double sum = value + d * std::pow(10.0, digits);  // infinite beyond 308 digits
                value = static_cast<float>(std::min<double>(FLOAT_MAX, sum));
            }
            ++digits;
        } else if (*it == ',' || *it == '.') {
            decimals = digits;  // the leftmost separator decides
        } else if (*it == '-') {
            sign = -sign;
        }
    }
    const double divisor = std::pow(10.0, decimals);  // infinite for absurd texts: gives 0
    return static_cast<float>(static_cast<double>(sign * value) / divisor);
}

std::vector<float> parseFloatList(std::string text) {
    std::vector<float> values;
    std::string piece;
    for (char c : text) {
        if (c == ';') {
            if (!piece.empty()) values.push_back(parseFloat(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    return values;
}

float roundTo(float value, int n) {
    if (n == 0) return value;
    const float scaled = static_cast<float>(n) * value;
    return static_cast<float>(std::floor(static_cast<double>(scaled) + 0.5) / n);
}

double roundTo(double value, int n) {
    if (n == 0) return value;
    return std::floor(n * value + 0.5) / n;
}

int32_t addSaturated(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace bw::utils
