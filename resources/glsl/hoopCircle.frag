#version 150
// The LEDs of a hoop at one instant, drawn as a lit ring with a soft halo: the strip runs once
// around the ring clockwise from twelve o'clock and shows the pattern column of the current instant
// (averaged over the columns it shows within a few milliseconds).

uniform sampler2D tex0;
uniform float pixelWidth;
uniform int resolution;           // LEDs around the hoop
uniform float position;
uniform float frameSpacingWidth;
uniform int numOfPix;
uniform float thickness;          // the ring's width as a share of its outer radius

in vec2 vTexCoord;
out vec4 oColor;

const float PI = 3.14159265358979;
const float OUTER = 0.85;
const float HALO = 0.15;
const float HALO_ALPHA = 0.3;

vec4 columnColor(float y) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < numOfPix; ++i) {
        float x = position + float(i) * pixelWidth;
        x = mod(x, frameSpacingWidth);  // later samples reach into the next periods
        if (x > 1.0) x = 1.0;
        sum += texture(tex0, vec2(x, y));
    }
    return sum / float(max(numOfPix, 1));
}

void main() {
    float x = (0.5 - vTexCoord.x) * 2.0;
    float y = (0.5 - vTexCoord.y) * 2.0;
    float a = (PI + atan(x, y)) / (2.0 * PI);
    float r = sqrt(x * x + y * y);
    float inner = OUTER - OUTER * thickness;
    if (r <= inner - HALO || r >= OUTER + HALO) {
        oColor = vec4(0.0);
        return;
    }

    float leds = float(resolution);
    float f = a * leds;
    float i = floor(f);
    float rest = f - i;
    vec4 color = columnColor(i / leds);
    if (rest <= 0.3) {
        float k = rest / 0.3;
        color = color * k + columnColor((i - 1.0) / leds) * (1.0 - k);
    }

    if (r < inner || r > OUTER) {
        color.a *= HALO_ALPHA;
        color.a *= smoothstep(inner - HALO, inner + 0.05, r) - smoothstep(OUTER - 0.05, OUTER + HALO, r);
    } else {
        color.a *= smoothstep(inner, inner + 0.005, r) - smoothstep(OUTER - 0.005, OUTER, r) + HALO_ALPHA;
    }
    oColor = color;
}
