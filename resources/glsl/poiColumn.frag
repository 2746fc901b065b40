#version 150
// The LED strip of a poi at one instant, drawn as an upright bar: the pattern column the strip shows
// now (averaged over the columns it shows within a few milliseconds, as the eye sees them), bottom
// LED at the bottom, with a glow fading towards the bar's sides.

uniform sampler2D tex0;
uniform float pixelWidth;         // one pattern column in texture units
uniform int deviceResolution;     // LEDs of the strip
uniform float position;           // the current instant within a period, in texture widths
uniform float frameSpacingWidth;  // one period and its gap, in texture widths
uniform int numOfPix;             // columns averaged

in vec2 vTexCoord;
out vec4 oColor;

vec4 columnColor(float y) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < numOfPix; ++i) {
        float x = position + float(i) * pixelWidth;
        x = mod(x, frameSpacingWidth);  // later samples reach into the next periods
        if (x > 1.0) x = 1.0;                                // inside the gap
        sum += texture(tex0, vec2(x, y));
    }
    return sum / float(max(numOfPix, 1));
}

void main() {
    float glow = 1.0 - abs((vTexCoord.x - 0.5) * 2.0);
    float y = vTexCoord.y;
    if (deviceResolution < 200) y = floor(y * float(deviceResolution)) / float(deviceResolution);
    vec4 color = columnColor(y);
    if (vTexCoord.x <= 0.4 || vTexCoord.x >= 0.6) color *= glow;
    oColor = color;
}
