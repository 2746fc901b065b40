#pragma once
// Lenient number parsing for what users type into fields: never fails, skips what it does not
// know, and saturates instead of overflowing. Any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace bw::utils {

// The digits of the text read as one integer; every "-" anywhere flips the sign and any other byte is
// skipped: "1.5" gives 15, "7-" gives -7, "abc" gives 0. Saturates at the int limits.
int parseInt(std::string text);

// The digits of the text as a number whose leftmost "." or "," is the decimal separator; every "-"
// flips the sign and any other byte is skipped: "3,25" gives 3.25, "12a.3" gives 12.3, "1e3" gives 13.
// Too many digits give the largest finite float, never infinity.
float parseFloat(const std::string& text);

// parseFloat of each non-empty piece ended by ";"; bytes after the last ";" are ignored.
std::vector<float> parseFloatList(std::string text);

// The value rounded to the nearest multiple of 1 / n (halves upwards); n == 0 leaves it unchanged.
float roundTo(float value, int n);
double roundTo(double value, int n);

// The value truncated toward zero as an int, saturated at the int limits; NaN gives 0. For numeric
// fields that hold an int but parse with parseFloat.
int truncateToInt(double value);

// a + b saturated at the int32 limits instead of overflowing.
int32_t addSaturated(int32_t a, int32_t b);

}  // namespace bw::utils
