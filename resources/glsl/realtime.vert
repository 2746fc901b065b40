#version 330
// Vertex stage of the element-texture batch. The attribute layout matches RealtimeVertex in
// src/ui/DrawRealtime.h; every value but position and uv is the same on the four corners of a quad.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in float tid;
layout(location = 3) in float alpha;
layout(location = 4) in float repeats;
layout(location = 5) in float spacingFraction;
layout(location = 6) in float pixWidth;
layout(location = 7) in float texturePxPerScreenPx;
layout(location = 8) in float grayscale;

uniform mat4 uModelViewProjection;

out DATA {
    vec2 uv;
    float tid;
    float alpha;
    float repeats;
    float spacingFraction;
    float pixWidth;
    float texturePxPerScreenPx;
    float grayscale;
} vs_out;

void main() {
    gl_Position = uModelViewProjection * vec4(position, 1.0);
    vs_out.uv = uv;
    vs_out.tid = tid;
    vs_out.alpha = alpha;
    vs_out.repeats = repeats;
    vs_out.spacingFraction = spacingFraction;
    vs_out.pixWidth = pixWidth;
    vs_out.texturePxPerScreenPx = texturePxPerScreenPx;
    vs_out.grayscale = grayscale;
}
