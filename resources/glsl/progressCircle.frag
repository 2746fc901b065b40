#version 150
// A progress ring: between radius 0.5 - iThickness and 0.5 of the texture square, with soft edges
// iBorder wide; the part from twelve o'clock clockwise to iPercent of the full turn is iFullColor,
// the rest iEmptyColor. The texture coordinate's t grows upwards (t = 1 at the top edge).

uniform float iThickness = 0.072;
uniform float iBorder = 0.010;
uniform float iPercent = 0.0;
uniform vec3 iFullColor = vec3(1.0, 1.0, 1.0);
uniform vec3 iEmptyColor = vec3(0.3, 0.3, 0.3);

in vec2 vTexCoord;
out vec4 oColor;

const float PI = 3.14159265358979;

void main() {
    vec2 d = vec2(0.5, 0.5) - vTexCoord;
    // 0 just right of twelve o'clock, growing clockwise to 2 pi back at twelve.
    float angle = PI + atan(d.x, d.y);
    float radius = length(d);
    float progressAngle = 2.0 * PI / 100.0 * iPercent;
    float alpha = smoothstep(0.5 - iThickness - iBorder, 0.5 - iThickness, radius) -
                  smoothstep(0.5 - iBorder, 0.5, radius);
    vec3 color = angle <= progressAngle ? iFullColor : iEmptyColor;
    oColor = vec4(color, alpha);
}
