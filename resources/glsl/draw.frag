#version 330
// Fragment stage of the 2-D batch. Before compiling, the renderer puts the number of texture slots
// into the sampler array's size and one switch case per slot into the switch below, because GLSL 3.30
// cannot index a sampler array with a value that varies per fragment.

out vec4 FragColor;

in DATA {
    vec4 position;
    vec4 color;
    vec2 uv;
    float tid;
    float grayscale;
} fs_in;

uniform sampler2D textures[{MAX_TEXTURES}];

void main() {
    vec4 oColor = fs_in.color;
    if (fs_in.tid > 0.0) {
        int slot = int(fs_in.tid - 0.5);
        switch (slot) {
{SAMPLING}
        }
    }
    if (fs_in.grayscale > 0.0) {
        float grey = 0.3 * oColor.r + 0.59 * oColor.g + 0.11 * oColor.b;
        oColor.rgb = vec3(grey) * fs_in.grayscale + oColor.rgb * (1.0 - fs_in.grayscale);
    }
    FragColor = oColor;
}
