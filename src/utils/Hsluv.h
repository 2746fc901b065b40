#pragma once
// sRGB <-> HSLuv and HPLuv (the human-friendly HSL built on CIELUV LCh with the sRGB primaries and the
// D65 white), in double precision, following the published reference definition step by step.
// Nothing is clamped: RGB results may lie slightly outside 0..1 and the caller clamps. Hue in degrees
// 0 to 360, saturation / P and lightness 0 to 100, RGB gamma-encoded 0 to 1. No state and no
// allocation; any thread.

namespace bw::utils {

void hsluvToRgb(double h, double s, double l, double* r, double* g, double* b);
void rgbToHsluv(double r, double g, double b, double* h, double* s, double* l);
void hpluvToRgb(double h, double p, double l, double* r, double* g, double* b);
void rgbToHpluv(double r, double g, double b, double* h, double* p, double* l);

}  // namespace bw::utils
