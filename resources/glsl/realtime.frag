#version 330
// Fragment stage of the element-texture batch: an element's pattern texture holds one period; the
// quad shows it `repeats` times across its width, each period followed by a gap, at the prop's
// column resolution (every texture column a flat band). Where several columns fall on one screen
// unit they are averaged, as the eye averages a spinning prop.
//
// Before compiling, the renderer puts the number of texture slots into the sampler array's size and
// one switch case per slot into the switch below, because GLSL 3.30 cannot index a sampler array
// with a value that varies per fragment.

out vec4 FragColor;

in DATA {
    vec2 uv;
    float tid;
    float alpha;
    float repeats;
    float spacingFraction;
    float pixWidth;
    float texturePxPerScreenPx;
    float grayscale;
} fs_in;

uniform sampler2D textures[{MAX_TEXTURES}];

// x in pattern units: [0, 1) is the pattern, [1, 1 / (1 - spacingFraction)) the gap after it.
vec4 sampleTexture(int slot, float x, float y) {
    float pixWidth = fs_in.pixWidth;
    // Wrap into one period, pattern and gap.
    x = mod(x, 1.0 + fs_in.spacingFraction * 1.0 / (1.0 - fs_in.spacingFraction));
    // Quantise to the column grid and sample the column's centre, so a column is one flat colour.
    x = floor(x / pixWidth) * pixWidth;
    if (x < 1.0) x = x + pixWidth * 0.5;
    // The gap shows the pattern's last column.
    x = clamp(x, pixWidth * 0.5, 1.0 - pixWidth * 0.5);
    vec4 color = vec4(0.0);
    switch (slot) {
{SAMPLING}
    }
    return color;
}

void main() {
    float oneRepeat = 1.0 / fs_in.repeats;
    float pos = mod(fs_in.uv.x, oneRepeat);
    float texWidth = (1.0 - fs_in.spacingFraction) * oneRepeat;
    float x = pos / texWidth;
    float y = fs_in.uv.y;
    int slot = int(fs_in.tid - 0.5);

    // A whole number of short periods is an animation: its periods are separate frames, so the
    // average of a screen unit must not run from the end of one period into the start of the next.
    bool isAnimation = abs(fs_in.repeats - round(fs_in.repeats)) < 0.01 && fs_in.repeats <= 16.0;

    vec3 rgb;
    if (fs_in.texturePxPerScreenPx <= 1.0) {
        rgb = sampleTexture(slot, x, y).rgb;
    } else {
        vec3 sum = vec3(0.0);
        int count = int(floor(fs_in.texturePxPerScreenPx));
        int i = 0;
        for (; i < count; ++i) {
            float ix = x + float(i) * fs_in.pixWidth;
            if (isAnimation && ix >= 1.0 && i > 0) break;
            sum += sampleTexture(slot, ix, y).rgb;
        }
        rgb = sum / float(i);
    }

    if (fs_in.grayscale > 0.0) {
        float grey = 0.3 * rgb.r + 0.59 * rgb.g + 0.11 * rgb.b;
        rgb = vec3(grey) * fs_in.grayscale + rgb * (1.0 - fs_in.grayscale);
    }
    // The texture's own alpha is not used: the element decides how opaque it is.
    FragColor = vec4(rgb, fs_in.alpha);
}
