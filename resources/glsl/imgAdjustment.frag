#version 150
// An image element's picture as the timeline shows it: the picture squeezed or cropped between its
// top and bottom edges, mirrored, flipped and stacked vertically, then colour-adjusted (hue shift
// and saturation in HSV, optional recolouring in HSLuv, brightness and contrast). The vertical
// texture coordinate runs from 0 at the bottom to 1 at the top.

uniform sampler2D iTexOrig;
uniform bool iFlipX;
uniform bool iFlipY;
uniform bool iMirrorX;
uniform bool iMirrorY;
uniform float iTexEdgeTop = 1.0;
uniform float iTexEdgeBottom = 0.0;
uniform float iRepeatV = 1.0;
uniform float iContrast = 1.0;
uniform float iBrightness = 1.0;
uniform float iHueShift = 0.0;
uniform float iSaturation = 1.0;
uniform bool iRecolor;
uniform float iRecolorHue = 0.0;

in vec2 vTexCoord;
out vec4 oColor;

vec3 rgbToHsv(vec3 c) {
    float high = max(c.r, max(c.g, c.b));
    float low = min(c.r, min(c.g, c.b));
    float d = high - low;
    float h = 0.0;
    if (d > 0.0) {
        if (high == c.r) {
            h = mod((c.g - c.b) / d, 6.0);
        } else if (high == c.g) {
            h = (c.b - c.r) / d + 2.0;
        } else {
            h = (c.r - c.g) / d + 4.0;
        }
        h /= 6.0;
    }
    return vec3(h, high > 0.0 ? d / high : 0.0, high);
}

vec3 hsvToRgb(vec3 hsv) {
    vec3 t = clamp(abs(mod(hsv.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return hsv.z * ((1.0 - hsv.y) + t * hsv.y);
}

// HSLuv (hue in degrees, saturation and lightness in percent) with the sRGB primaries and D65 white.
const vec3 M0 = vec3(3.240969941904521, -1.537383177570093, -0.498610760293);
const vec3 M1 = vec3(-0.96924363628087, 1.87596750150772, 0.041555057407175);
const vec3 M2 = vec3(0.055630079696993, -0.20397695888897, 1.056971514242878);
const vec3 MI0 = vec3(0.41239079926595, 0.35758433938387, 0.18048078840183);
const vec3 MI1 = vec3(0.21263900587151, 0.71516867876775, 0.072192315360733);
const vec3 MI2 = vec3(0.019330818715591, 0.11919477979462, 0.95053215224966);
const float REF_U = 0.19783000664283;
const float REF_V = 0.46831999493879;
const float KAPPA = 903.2962962962963;
const float EPSILON = 0.0088564516790356;

float boundLength(vec3 m, float t, float l, float sub2, float hrad) {
    float bottom = (632260.0 * m.z - 126452.0 * m.y) * sub2 + 126452.0 * t;
    float slope = (284517.0 * m.x - 94839.0 * m.z) * sub2 / bottom;
    float intercept = ((838422.0 * m.z + 769860.0 * m.y + 731718.0 * m.x) * l * sub2 - 769860.0 * t * l) / bottom;
    return intercept / (sin(hrad) - slope * cos(hrad));
}

float maxChromaForLh(float l, float h) {
    float hrad = radians(h);
    float sub1 = pow(l + 16.0, 3.0) / 1560896.0;
    float sub2 = sub1 > EPSILON ? sub1 : l / KAPPA;
    float best = 1.0e30;
    for (int t = 0; t < 2; ++t) {
        float a = boundLength(M0, float(t), l, sub2, hrad);
        float b = boundLength(M1, float(t), l, sub2, hrad);
        float c = boundLength(M2, float(t), l, sub2, hrad);
        if (a >= 0.0 && a < best) best = a;
        if (b >= 0.0 && b < best) best = b;
        if (c >= 0.0 && c < best) best = c;
    }
    return best;
}

float toLinear(float c) { return c > 0.04045 ? pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
float fromLinear(float c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * pow(max(c, 0.0), 1.0 / 2.4) - 0.055; }
float yToL(float y) { return y <= EPSILON ? y * KAPPA : 116.0 * pow(y, 1.0 / 3.0) - 16.0; }
float lToY(float l) { return l <= 8.0 ? l / KAPPA : pow((l + 16.0) / 116.0, 3.0); }

vec3 rgbToHsluv(vec3 rgb) {
    vec3 lin = vec3(toLinear(rgb.r), toLinear(rgb.g), toLinear(rgb.b));
    vec3 xyz = vec3(dot(MI0, lin), dot(MI1, lin), dot(MI2, lin));
    float l = yToL(xyz.y);
    if (l < 1.0e-5) return vec3(0.0);
    float divisor = xyz.x + 15.0 * xyz.y + 3.0 * xyz.z;
    float u = 13.0 * l * (4.0 * xyz.x / divisor - REF_U);
    float v = 13.0 * l * (9.0 * xyz.y / divisor - REF_V);
    float c = sqrt(u * u + v * v);
    float h = 0.0;
    if (c >= 1.0e-5) {
        h = degrees(atan(v, u));
        if (h < 0.0) h += 360.0;
    }
    float s = l > 99.9999 ? 0.0 : c / maxChromaForLh(l, h) * 100.0;
    return vec3(h, s, l);
}

vec3 hsluvToRgb(vec3 hsl) {
    float l = hsl.z;
    if (l > 99.9999) return vec3(1.0);
    if (l < 1.0e-5) return vec3(0.0);
    float c = maxChromaForLh(l, hsl.x) / 100.0 * hsl.y;
    float hrad = radians(hsl.x);
    float varU = cos(hrad) * c / (13.0 * l) + REF_U;
    float varV = sin(hrad) * c / (13.0 * l) + REF_V;
    float y = lToY(l);
    float x = -(9.0 * y * varU) / ((varU - 4.0) * varV - varU * varV);
    float z = (9.0 * y - 15.0 * varV * y - varV * x) / (3.0 * varV);
    vec3 xyz = vec3(x, y, z);
    return vec3(fromLinear(dot(M0, xyz)), fromLinear(dot(M1, xyz)), fromLinear(dot(M2, xyz)));
}

void main() {
    vec2 uv = vTexCoord;
    float span = iTexEdgeTop - iTexEdgeBottom;
    uv.y = span > 0.0 ? clamp((uv.y - iTexEdgeBottom) / span, 0.0, 1.0) : step(0.5, uv.y);
    if (iMirrorX) uv.x = 1.0 - abs(2.0 * uv.x - 1.0);
    if (iMirrorY) uv.y = abs(2.0 * uv.y - 1.0);
    if (iFlipX) uv.x = 1.0 - uv.x;
    if (iFlipY) uv.y = 1.0 - uv.y;
    uv.y = fract(uv.y * iRepeatV);

    vec3 c = texture(iTexOrig, uv).rgb;
    vec3 hsv = rgbToHsv(clamp(c, 0.0, 1.0));
    hsv.x = fract(hsv.x + iHueShift);
    hsv.y = clamp(hsv.y * iSaturation, 0.0, 1.0);
    c = hsvToRgb(hsv);
    if (iRecolor) {
        vec3 hsl = rgbToHsluv(c);
        hsl.x = iRecolorHue * 360.0;
        c = hsluvToRgb(hsl);
    }
    c = iContrast * (iBrightness * c) + 0.5 - 0.5 * iContrast;
    oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
