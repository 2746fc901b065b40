/*
 * Converts between gamma-encoded sRGB and HSLuv or HPLuv through a chain of Triple stages: sRGB to
 * linear to XYZ, XYZ to CIELUV, LUV to polar LCh, then LCh to hue, saturation and lightness scaled
 * by a maximum chroma, and the same stages in reverse. The maximum chroma is all that separates
 * the two models. HSLuv uses the gamut edge along the colour's own hue at its lightness, and HPLuv
 * the largest chroma that stays inside the gamut at that lightness whatever the hue. Both come
 * from six boundary lines that gamutBounds works out again for each lightness.
 */
#include "utils/Hsluv.h"

#include <cfloat>
#include <cmath>

namespace bw::utils {

namespace {

// From linear RGB to XYZ and back, sRGB primaries, D65 white.
constexpr double M[3][3] = {
    {3.240969941904521, -1.537383177570093, -0.498610760293},
    {-0.96924363628087, 1.87596750150772, 0.041555057407175},
    {0.055630079696993, -0.20397695888897, 1.056971514242878},
};
constexpr double M_INV[3][3] = {
    {0.41239079926595, 0.35758433938387, 0.18048078840183},
    {0.21263900587151, 0.71516867876775, 0.072192315360733},
    {0.019330818715591, 0.11919477979462, 0.95053215224966},
};

constexpr double REF_U = 0.19783000664283;  // u' of the D65 white
constexpr double REF_V = 0.46831999493879;  // v' of the D65 white
constexpr double KAPPA = 24389.0 / 27.0;
constexpr double EPSILON = 216.0 / 24389.0;
constexpr double PI = 3.14159265358979323846;

struct Triple {
    double a, b, c;
};

struct Line {
    double slope, intercept;
};

// The six lines that bound the sRGB gamut in the (u, v) plane at lightness l.
void gamutBounds(double l, Line bounds[6]) {
    // 1560896 is 116 cubed, so sub1 is ((l + 16) / 116)^3, the Y of lightness l; in the dark range
    // where that falls to EPSILON or below, the linear form l / KAPPA is used, as in lToY.
    const double sub1 = std::pow(l + 16.0, 3.0) / 1560896.0;
    const double sub2 = sub1 > EPSILON ? sub1 : l / KAPPA;
    int n = 0;
    for (const auto& row : M) {
        const double m1 = row[0], m2 = row[1], m3 = row[2];
        // Each matrix row, one RGB channel, gives two lines: the channel at 0 (t = 0) and at 1 (t
        // = 1), six lines in all.
        for (int t = 0; t < 2; ++t) {
            const double bottom = (632260.0 * m3 - 126452.0 * m2) * sub2 + 126452.0 * t;
            const double slope = (284517.0 * m1 - 94839.0 * m3) * sub2 / bottom;
            const double intercept =
                ((838422.0 * m3 + 769860.0 * m2 + 731718.0 * m1) * l * sub2 - 769860.0 * t * l) / bottom;
            bounds[n++] = {slope, intercept};
        }
    }
}

double maxChromaForLh(double l, double h) {
    const double hrad = h / 360.0 * PI * 2.0;
    Line bounds[6];
    gamutBounds(l, bounds);
    double best = DBL_MAX;
    for (const Line& line : bounds) {
        // Distance along the ray at angle hrad from the origin to where it meets the line;
        // negative lengths lie behind the ray and are skipped, and the nearest crossing is the
        // gamut edge for this hue. DBL_MAX is returned if no line is met ahead.
        const double length = line.intercept / (std::sin(hrad) - line.slope * std::cos(hrad));
        if (length >= 0 && length < best) best = length;
    }
    return best;
}

double maxSafeChromaForL(double l) {
    Line bounds[6];
    gamutBounds(l, bounds);
    double best = DBL_MAX;
    for (const Line& line : bounds) {
        // x is the foot of the perpendicular from the origin to the line, and d2 the squared
        // distance to it; the smallest of the six is the radius of the largest circle of chroma
        // that fits inside the gamut.
        const double x = line.intercept / (-1.0 / line.slope - line.slope);
        const double d2 = x * x + std::pow(line.intercept + x * line.slope, 2.0);
        if (d2 < best) best = d2;
    }
    return std::sqrt(best);
}

double fromLinear(double c) {
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double toLinear(double c) {
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

Triple xyzToRgb(Triple xyz) {
    auto dot = [&](const double* m) { return m[0] * xyz.a + m[1] * xyz.b + m[2] * xyz.c; };
    return {fromLinear(dot(M[0])), fromLinear(dot(M[1])), fromLinear(dot(M[2]))};
}

Triple rgbToXyz(Triple rgb) {
    const Triple lin{toLinear(rgb.a), toLinear(rgb.b), toLinear(rgb.c)};
    auto dot = [&](const double* m) { return m[0] * lin.a + m[1] * lin.b + m[2] * lin.c; };
    return {dot(M_INV[0]), dot(M_INV[1]), dot(M_INV[2])};
}

double yToL(double y) {
    return y <= EPSILON ? y * KAPPA : 116.0 * std::cbrt(y) - 16.0;
}

double lToY(double l) {
    return l <= 8.0 ? l / KAPPA : std::pow((l + 16.0) / 116.0, 3.0);
}

Triple xyzToLuv(Triple xyz) {
    const double x = xyz.a, y = xyz.b, z = xyz.c;
    const double l = yToL(y);
    if (l < 1e-8) return {l, 0.0, 0.0};  // black: the chromaticity below would divide by zero
    const double divisor = x + 15.0 * y + 3.0 * z;
    const double varU = 4.0 * x / divisor;
    const double varV = 9.0 * y / divisor;
    return {l, 13.0 * l * (varU - REF_U), 13.0 * l * (varV - REF_V)};
}

Triple luvToXyz(Triple luv) {
    const double l = luv.a, u = luv.b, v = luv.c;
    // Lightness near zero is black whatever u and v say; returning early also avoids dividing by
    // 13 l.
    if (l <= 1e-8) return {0.0, 0.0, 0.0};
    const double varU = u / (13.0 * l) + REF_U;
    const double varV = v / (13.0 * l) + REF_V;
    const double y = lToY(l);
    const double x = -(9.0 * y * varU) / ((varU - 4.0) * varV - varU * varV);
    const double z = (9.0 * y - 15.0 * varV * y - varV * x) / (3.0 * varV);
    return {x, y, z};
}

Triple luvToLch(Triple luv) {
    const double l = luv.a, u = luv.b, v = luv.c;
    const double c = std::sqrt(u * u + v * v);
    double h = 0.0;
    // Below this chroma the colour is grey and atan2 would give a hue from noise, so the hue stays
    // 0.
    if (c >= 1e-8) {
        h = std::atan2(v, u) * 180.0 / PI;
        if (h < 0.0) h += 360.0;
    }
    return {l, c, h};
}

Triple lchToLuv(Triple lch) {
    // The triple is (l, c, h), so lch.c is the hue in degrees and lch.b the chroma.
    const double hrad = lch.c / 360.0 * 2.0 * PI;
    return {lch.a, std::cos(hrad) * lch.b, std::sin(hrad) * lch.b};
}

// HSLuv and HPLuv differ only in the chroma that 100 % stands for.
template <class MaxChroma>
Triple toLch(Triple hsl, MaxChroma maxChroma) {
    double h = hsl.a;
    const double s = hsl.b, l = hsl.c;
    // At white and black the only colour is grey, so chroma is forced to 0; otherwise s percent of
    // the maximum chroma at this lightness and hue.
    const double c = (l > 99.9999999 || l < 1e-8) ? 0.0 : maxChroma(l, h) / 100.0 * s;
    if (s < 1e-8) h = 0.0;
    return {l, c, h};
}

// The reverse of toLch: chroma as a percentage of the maximum, returned in the order (h, s, l).
template <class MaxChroma>
Triple fromLch(Triple lch, MaxChroma maxChroma) {
    const double l = lch.a, c = lch.b;
    double h = lch.c;
    const double s = (l > 99.9999999 || l < 1e-8) ? 0.0 : c / maxChroma(l, h) * 100.0;
    if (c < 1e-8) h = 0.0;
    return {h, s, l};
}

// Takes and ignores a hue so that it fits the same maxChroma(l, h) call as maxChromaForLh.
double safeChroma(double l, double) {
    return maxSafeChromaForL(l);
}

void write(Triple t, double* a, double* b, double* c) {
    *a = t.a;
    *b = t.b;
    *c = t.c;
}

}  // namespace

void hsluvToRgb(double h, double s, double l, double* r, double* g, double* b) {
    write(xyzToRgb(luvToXyz(lchToLuv(toLch({h, s, l}, maxChromaForLh)))), r, g, b);
}

void rgbToHsluv(double r, double g, double b, double* h, double* s, double* l) {
    write(fromLch(luvToLch(xyzToLuv(rgbToXyz({r, g, b}))), maxChromaForLh), h, s, l);
}

void hpluvToRgb(double h, double p, double l, double* r, double* g, double* b) {
    write(xyzToRgb(luvToXyz(lchToLuv(toLch({h, p, l}, safeChroma)))), r, g, b);
}

void rgbToHpluv(double r, double g, double b, double* h, double* p, double* l) {
    write(fromLch(luvToLch(xyzToLuv(rgbToXyz({r, g, b}))), safeChroma), h, p, l);
}

}  // namespace bw::utils
