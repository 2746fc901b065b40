#version 150
// The hue ring of the colour wheel: the hue at a point is its angle around the centre of the texture
// square, with the smoothstep-shaped ramps the props use; alpha keeps a ring of relative thickness
// iThickness with soft edges of width iBorder. iDiscreteColors shows twelve flat hues instead.

uniform float iThickness = 0.072;
uniform float iBorder = 0.010;
uniform bool iDiscreteColors = false;

in vec2 vTexCoord;
out vec4 oColor;

const float TWO_PI = 6.28318530718;

void main() {
    float dx = 0.5 - vTexCoord.x;
    float dy = 0.5 - vTexCoord.y;
    float radius = sqrt(dx * dx + dy * dy);
    float angle = TWO_PI - atan(dy, dx);
    float h = angle / TWO_PI + 0.5;
    if (iDiscreteColors) h = floor(12.0 * h + 0.5) / 12.0;
    vec3 x = clamp(abs(mod(6.0 * h + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    x = x * x * (3.0 - 2.0 * x);
    float alpha = smoothstep(0.5 - iThickness - iBorder, 0.5 - iThickness, radius) -
                  smoothstep(0.5 - iBorder, 0.5, radius);
    oColor = vec4(x, alpha);
}
