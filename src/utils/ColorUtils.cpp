#include "utils/ColorUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <utility>

namespace bw::utils {

namespace {

// Entry i is the t in 0..1 with 3t^2 - 2t^3 = i / 255, rounded to six significant digits; the ends
// are exact.
const std::array<float, 256>& correctionCurve() {
    static const std::array<float, 256> curve = [] {
        std::array<float, 256> c{};
        for (int i = 1; i < 255; ++i) {
            const double t = 0.5 - std::sin(std::asin(1.0 - 2.0 * i / 255.0) / 3.0);
            const double scale = std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(t))));
            c[i] = static_cast<float>(std::round(t * scale) / scale);
        }
        c[0] = 0;
        c[255] = 1;
        return c;
    }();
    return curve;
}

// The value's remainder by 6 made non-negative, so that a negative hue picks the same colour as the
// same hue one turn later.
float wrapSix(float h) {
    float r = std::fmod(h, 6.0f);
    if (r < 0) r += 6.0f;
    return r;
}

// The straight ramp of one channel at the hue position H (0..6) with the channel's offset.
float ramp(float h, float offset) {
    return std::clamp(std::fabs(wrapSix(h + offset) - 3.0f) - 1.0f, 0.0f, 1.0f);
}

kit::Color fromRamps(float h, float saturation, float value, float (*shape)(float)) {
    auto channel = [&](float offset) {
        const float c = shape(ramp(h, offset));
        return value * ((1.0f - saturation) + c * saturation);
    };
    return {channel(0.0f), channel(4.0f), channel(2.0f)};
}

long long roundedChannel(float c) {
    const float v = c * 255.0f;
    if (!std::isfinite(v)) return 0;
    return std::llround(std::clamp(v, -1e15f, 1e15f));
}

}  // namespace

std::string colorToString(const kit::Color& color) {
    std::ostringstream out;
    out << roundedChannel(color.r) << ", " << roundedChannel(color.g) << ", " << roundedChannel(color.b);
    return out.str();
}

kit::Color luma(const kit::Color& color) {
    const auto y = static_cast<float>(0.3 * color.r + 0.59 * color.g + 0.11 * color.b);
    return {y, y, y};
}

kit::Color mixColor(const kit::Color& a, const kit::Color& b, float t) {
    return {t * a.r + (1.0f - t) * b.r, t * a.g + (1.0f - t) * b.g, t * a.b + (1.0f - t) * b.b};
}

void rgbToHsv(float r, float g, float b, float& hue, float& saturation, float& value) {
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    // Sort the channels so that r is the largest, tracking in k which sixth of the hue circle the
    // colour lies in. Comparisons are strict: equal channels are not swapped.
    float k = 0.0f;
    if (b > g) {
        std::swap(g, b);
        k = -1.0f;
    }
    if (g > r) {
        std::swap(r, g);
        k = -1.0f / 3.0f - k;
    }
    const float chroma = r - std::min(g, b);
    // The tiny terms keep a grey (chroma 0) or black (r 0) from dividing by zero.
    hue = std::fabs(k + (g - b) / (6.0f * chroma + 1e-20f));
    saturation = chroma / (r + 1e-20f);
    value = r;
}

kit::Color hsvToRgb(float hue, float saturation, float value) {
    saturation = std::clamp(saturation, 0.0f, 1.0f);
    value = std::clamp(value, 0.0f, 1.0f);
    float h = hue - std::floor(hue);         // [0, 1) also for negative hues
    if (!(h >= 0.0f && h < 1.0f)) h = 0.0f;  // NaN, infinities, and a tiny negative hue rounding up to 1
    const auto position = static_cast<float>(static_cast<double>(h) * 6.0);
    return fromRamps(position, saturation, value, [](float c) { return c; });
}

float correctChannel(float x) {
    if (!std::isfinite(x)) return correctionCurve()[0];
    // Wrapped without loops so that huge values cannot hang: below 0 into [0, 1), above 1 into (0, 1].
    if (x < 0.0f) {
        x -= std::floor(x);
    } else if (x > 1.0f) {
        x = x - std::ceil(x) + 1.0f;
    }
    const long index = std::clamp(std::lround(x * 255.0f), 0L, 255L);
    return correctionCurve()[static_cast<size_t>(index)];
}

kit::Color hsvToRgbSmooth(float hue, float saturation, float value) {
    const auto position = static_cast<float>(static_cast<double>(hue) * 6.0);
    return fromRamps(position, saturation, value, [](float c) { return c * c * (3.0f - 2.0f * c); });
}

void rgbToHsvCorrected(float r, float g, float b, float& hue, float& saturation, float& value) {
    rgbToHsv(correctChannel(r), correctChannel(g), correctChannel(b), hue, saturation, value);
}

kit::vec3 rgbToHsvCorrected(const kit::Color& color) {
    kit::vec3 hsv;
    rgbToHsvCorrected(color.r, color.g, color.b, hsv.x, hsv.y, hsv.z);
    return hsv;
}

kit::Color fmodColor(const kit::Color& color, float divisor) {
    auto remainder = [divisor](float x) {
        float r = std::fmod(x, divisor);
        if (!std::isfinite(r)) return 0.0f;
        if (r < 0.0f) r -= std::floor(r);
        return r;
    };
    return {remainder(color.r), remainder(color.g), remainder(color.b)};
}

void swapFloats(float& a, float& b) {
    std::swap(a, b);
}

}  // namespace bw::utils
