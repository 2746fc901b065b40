#version 150
// A horizontal blend from iColorStart at the left edge to iColorEnd at the right edge.

uniform vec3 iColorStart;
uniform vec3 iColorEnd;
uniform float iAlpha = 1.0;

in vec2 vTexCoord;
out vec4 oColor;

void main() {
    oColor = vec4(mix(iColorStart, iColorEnd, vTexCoord.x), iAlpha);
}
