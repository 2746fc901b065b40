#version 150
// The rainbow of the configurator's buffer bars: the hue runs with the texture coordinate s,
// h = s / iScale - iHueOffset, through red, yellow, green, cyan, blue, magenta and back to red over
// one unit, with smoothed channel ramps.

uniform float iHueOffset = 0.0;
uniform float iSaturation = 1.0;
uniform float iValue = 1.0;
uniform float iScale = 1.0;

in vec2 vTexCoord;
out vec4 oColor;

void main() {
    float h = vTexCoord.x / iScale - iHueOffset;
    // GLSL's mod is floored, so negative hues wrap into [0, 6) as well.
    vec3 c = clamp(abs(mod(6.0 * h + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    c = c * c * (3.0 - 2.0 * c);
    oColor = vec4(iValue * (1.0 + iSaturation * (c - 1.0)), 1.0);
}
