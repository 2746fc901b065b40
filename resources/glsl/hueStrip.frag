#version 150
// One full circle of hue from the left edge to the right, starting at iHueOffset, with the
// smoothstep-shaped ramps the props use for their colour fades.

uniform float iHueOffset = 0.0;
uniform float iSaturation = 1.0;
uniform float iValue = 1.0;

in vec2 vTexCoord;
out vec4 oColor;

vec3 hsvSmooth(float h, float s, float v) {
    vec3 t = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    t = t * t * (3.0 - 2.0 * t);
    return v * ((1.0 - s) + t * s);
}

void main() {
    oColor = vec4(hsvSmooth(vTexCoord.x + iHueOffset, iSaturation, iValue), 1.0);
}
