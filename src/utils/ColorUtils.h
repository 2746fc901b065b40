#pragma once
// Colours as text, grey and blends, and RGB <-> hue, saturation, value in two flavours: plain, with
// straight ramps, and smooth, whose ramps follow the smoothstep curve 3t^2 - 2t^3, together with the
// correction curve that undoes that shaping. Hue, saturation and value are 0 to 1 (hue 0 red, 1/3
// green, 2/3 blue). No state; any thread.

#include "kit/Types.h"

#include <string>

namespace bw::utils {

// The channels times 255, rounded (halves away from zero), unclamped, joined by ", ": "255, 128, 0".
std::string colorToString(const kit::Color& color);
// The grey (y, y, y) with y = 0.3 r + 0.59 g + 0.11 b.
kit::Color luma(const kit::Color& color);
// t a + (1 - t) b per channel.
kit::Color mixColor(const kit::Color& a, const kit::Color& b, float t);

// Plain conversions. rgbToHsv clamps its input to 0..1; a grey gives hue 0 and saturation 0.
// hsvToRgb wraps the hue into [0, 1) and clamps saturation and value to 0..1.
void rgbToHsv(float r, float g, float b, float& hue, float& saturation, float& value);
kit::Color hsvToRgb(float hue, float saturation, float value);

// The correction curve's entry for a channel: the t with smoothstep(t) = x (to the nearest of 256
// steps). Values outside 0..1 are wrapped into it (1 stays 1, 1.5 reads as 0.5, -0.25 as 0.75); NaN
// and infinities give 0.
float correctChannel(float x);
// Smooth conversion: ramps shaped by smoothstep; saturation and value are not clamped.
kit::Color hsvToRgbSmooth(float hue, float saturation, float value);
// The inverse of hsvToRgbSmooth: correctChannel of each channel, then rgbToHsv.
void rgbToHsvCorrected(float r, float g, float b, float& hue, float& saturation, float& value);
kit::vec3 rgbToHsvCorrected(const kit::Color& color);

// Each channel's remainder by the divisor, wrapped to be non-negative; NaN and infinite remainders
// (an infinite channel, a divisor of 0) give 0.
kit::Color fmodColor(const kit::Color& color, float divisor);
void swapFloats(float& a, float& b);

}  // namespace bw::utils
