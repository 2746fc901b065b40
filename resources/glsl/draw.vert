#version 330
// Vertex stage of the 2-D batch. The attribute layout matches DrawVertex in src/ui/Draw.h.

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
layout(location = 3) in float tid;
layout(location = 4) in float grayscale;

uniform mat4 uModelViewProjection;

out DATA {
    vec4 position;
    vec4 color;
    vec2 uv;
    float tid;
    float grayscale;
} vs_out;

void main() {
    gl_Position = uModelViewProjection * vec4(position, 1.0);
    vs_out.position = gl_Position;
    vs_out.color = color;
    vs_out.uv = uv;
    vs_out.tid = tid;
    vs_out.grayscale = grayscale;
}
