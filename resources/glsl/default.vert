#version 150
// Shared vertex stage of the element and preview shaders: passes the texture coordinate on and
// places the vertex with the kit's model-view-projection matrix.

in vec4 kPosition;
in vec2 kTexCoord;

uniform mat4 kMvp;

out vec2 vTexCoord;

void main() {
    vTexCoord = kTexCoord;
    gl_Position = kMvp * kPosition;
}
