#version 150
// A poi seen from the front: the LED strip sweeps a ring whose outer edge touches the circle
// inscribed in the quad. The angle around the centre (0 at twelve o'clock, growing clockwise) picks
// the pattern column the strip showed there, the distance from the centre picks the LED. Black LEDs
// are transparent, so whatever lies behind the ring shows through. Offsets are counted in turns.

uniform sampler2D tex0;
uniform float texPixWidth;   // one pattern column in pattern units
uniform float columnWidth;   // one column's time in turns
uniform float spacingWidth;  // the gap after each period in pattern units
uniform float textureWidth;  // one pattern period in turns
uniform float ringSize;      // the strip's share of the radius
uniform int resolution;      // LEDs of the strip; 0 leaves the rows unquantised
uniform bool screen;         // brightness becomes alpha
uniform bool blending;       // the trail fades behind the strip
uniform float alphaAmount;
uniform float offset;        // the strip's current angle
uniform float startOffset;   // the element's start
uniform float endOffset;     // the element's end
uniform bool beginAndEnd;    // hide the angles the element has not reached yet or has left
uniform bool drawLowerHalf;  // the inner half of the strip (channel B)
uniform bool drawUpperHalf;  // the outer half of the strip (channel A)

in vec2 vTexCoord;
out vec4 oColor;

const float PI = 3.14159265358979;

// A position in pattern units (1 = one period) to the left edge of the column shown there; positions
// inside the gap after a period show its last column.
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

void main() {
    float x = (0.5 - vTexCoord.x) * 2.0;
    float y = (0.5 - vTexCoord.y) * 2.0;
    float angle = (PI + atan(x, y)) / (2.0 * PI);
    float r = sqrt(x * x + y * y);

    float n = angle - offset;
    if (n < 0.0) n += floor(abs(n)) + 1.0;
    if (n > 1.0) n -= floor(abs(n));

    float column = (offset - startOffset - (1.0 - textureWidth - spacingWidth * textureWidth) + n) *
                   texPixWidth / columnWidth;
    column = columnAt(column);
    if (column < 1.0) column += texPixWidth / 2.0;

    float row = (r - (1.0 - ringSize)) / ringSize;
    if (resolution > 0) row = floor(row * float(resolution)) / float(resolution);

    vec4 color = texture(tex0, vec2(column, row));
    if (screen) {
        color = brightnessToAlpha(color);
    } else {
        color.a = 1.0;
    }
    if (blending) color.a *= (1.0 - alphaAmount) + alphaAmount * n;
    color.a *= smoothstep(1.0 - ringSize, 1.0 - ringSize + 0.01, r) - smoothstep(0.99, 1.0, r);

    float middle = 1.0 - ringSize / 2.0;
    if (!drawLowerHalf && r < middle) color.a = 0.0;
    if (!drawUpperHalf && r > middle) color.a = 0.0;

    if (beginAndEnd) {
        float sinceStart = offset - startOffset;
        float sinceEnd = offset - endOffset;
        if (sinceStart < 1.0 && sinceStart < 1.0 - n) color.a = 0.0;
        if (sinceEnd > 0.0 && sinceEnd > 1.0 - n) color.a = 0.0;
    }
    oColor = color;
}
