#version 150
// A spinning hoop seen from the front: a hoop of radius hoopR whose centre circles the quad's centre
// on a circle of radius 0.5 - hoopR (distances in texture units). Every point of the swept ring lies
// on two positions of the hoop, one in front and one behind; each shows the LED of the strip that
// passes there, faded by how long ago the hoop was there. Offsets are counted in turns.

uniform sampler2D tex0;
uniform float texPixWidth;
uniform float columnWidth;
uniform float spacingWidth;
uniform float textureWidth;
uniform int pixels;         // LEDs around the hoop
uniform float hoopR;
uniform float offset;
uniform float startOffset;
uniform float endOffset;
uniform float trailLength;  // part of a turn the trail lasts
uniform bool beginAndEnd;

in vec2 vTexCoord;
out vec4 oColor;

const float PI = 3.14159265358979;
const float TWO_PI = 6.28318530717959;

float columnAt(float x) {
    if (spacingWidth > 0.0) {
        float p = floor((x + spacingWidth) / (1.0 + spacingWidth));
        float a = p + (p - 1.0) * spacingWidth;
        float b = a + spacingWidth;
        if (a < x && x <= b) {
            x = p - texPixWidth / 2.0;
        } else {
            x = x - p * spacingWidth;
        }
    }
    x = fract(x);
    return floor(x / texPixWidth) * texPixWidth;
}

vec4 brightnessToAlpha(vec4 c) {
    float m = max(c.r, max(c.g, c.b));
    if (m > 0.0) return vec4(c.rgb / m, c.a * m);
    return vec4(0.0);
}

// What the hoop shows at this fragment when its centre stands at angle c.
vec4 hoopSample(float c, float rho, float pivotR) {
    float q = c - rho;
    if (q < 0.0) q += TWO_PI;
    q /= TWO_PI;

    vec2 centre = vec2(sin(c), cos(c)) * pivotR + vec2(0.5);
    vec2 d = vTexCoord - centre;
    float h = PI + atan(d.x, d.y) - c;
    h = mod(h, TWO_PI);
    float along = h / TWO_PI;

    float column = (offset - startOffset - (1.0 - textureWidth - spacingWidth * textureWidth) + q) *
                   texPixWidth / columnWidth;
    column = columnAt(column);

    float trail = max(q - (1.0 - trailLength), 0.0) / trailLength;

    float leds = float(pixels);
    float f = along * leds;
    float i = floor(f);
    float rest = f - i;
    vec4 color = texture(tex0, vec2(column, i / leds));
    if (rest <= 0.2) {
        float k = rest / 0.2;
        color = color * k + texture(tex0, vec2(column, (i - 1.0) / leds)) * (1.0 - k);
    }
    color.a = trail;
    color = brightnessToAlpha(color);
    color.a *= smoothstep(0.0, 0.003, 1.0 - q);

    if (beginAndEnd) {
        float sinceStart = offset - startOffset;
        float sinceEnd = offset - endOffset;
        if (sinceStart < 1.0 && sinceStart < 1.0 - q) color.a = 0.0;
        if (sinceEnd > 0.0 && sinceEnd > 1.0 - q) color.a = 0.0;
    }
    return color;
}

void main() {
    float pivotR = 0.5 - hoopR;
    float insideR = abs(0.5 - 2.0 * hoopR);
    float d = distance(vec2(0.5), vTexCoord);
    if (d <= insideR || d >= 0.5 || pivotR <= 0.0) {
        oColor = vec4(0.0);
        return;
    }
    float rho = fract(offset) * TWO_PI;
    float theta = PI + atan((0.5 - vTexCoord.x) * 2.0, (0.5 - vTexCoord.y) * 2.0);
    float cosDelta = (d * d + pivotR * pivotR - hoopR * hoopR) / (2.0 * d * pivotR);
    float delta = acos(clamp(cosDelta, -1.0, 1.0));
    float behind = theta + delta;
    if (behind > TWO_PI) behind -= TWO_PI;
    float inFront = theta - delta;
    if (inFront < 0.0) inFront += TWO_PI;

    vec4 front = hoopSample(inFront, rho, pivotR);
    vec4 back = hoopSample(behind, rho, pivotR);
    vec4 color = brightnessToAlpha(vec4(front.rgb * front.a + back.rgb * back.a, 1.0));
    color.a *= smoothstep(insideR, insideR + 0.006, d) - smoothstep(0.494, 0.5, d);
    oColor = color;
}
