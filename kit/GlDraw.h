#pragma once
// The kit's matrix stack, immediate draws and GL limits. Main thread only, with the GL context
// current (the matrix stack itself is plain CPU state).
//
// Coordinates are in points with window matrices: the origin at the top-left, y downwards.
// Immediate draws feed the standard attributes of GlProgram.h (position, texture coordinate,
// colour) and set "kMvp" to mvp(). They change no other state: blending, depth and scissor are
// the caller's.

#include "kit/Types.h"

#include <cstdint>
#include <vector>

namespace kit::gl {

class Texture;

// ---- matrices ----
// Sets the projection to an orthographic view of w × h points with the origin at the top-left
// and the model-view matrix to identity.
void setWindowMatrices(float w, float h);
void setMatrices(const mat4& projection, const mat4& modelView);
mat4 projectionMatrix();
mat4 modelViewMatrix();
mat4 mvp();  // projection × model-view

void pushModelView();
void popModelView();  // does nothing on an empty stack
void pushMatrices();  // model-view and projection
void popMatrices();
void translate(vec2 d);
void translate(vec3 d);
void scale(vec2 s);
void scale(vec3 s);
void multModelView(const mat4& m);

// Saves both matrices for the scope.
class ScopedMatrices {
public:
    ScopedMatrices() { pushMatrices(); }
    ~ScopedMatrices() { popMatrices(); }
    ScopedMatrices(const ScopedMatrices&) = delete;
    ScopedMatrices& operator=(const ScopedMatrices&) = delete;
};

// Saves the model-view matrix for the scope.
class ScopedModelView {
public:
    ScopedModelView() { pushModelView(); }
    ~ScopedModelView() { popModelView(); }
    ScopedModelView(const ScopedModelView&) = delete;
    ScopedModelView& operator=(const ScopedModelView&) = delete;
};

// The current colour, white to begin with: solid rectangles, line strips and texture draws use it.
void color(const ColorA& c);
ColorA currentColor();

// ---- immediate draws ----
// A rectangle with texture coordinates uvTopLeft at (x1, y1) and uvBottomRight at (x2, y2),
// drawn with the bound program, or with a stock program in the current colour when none is bound.
void drawRect(const Rect& rect, vec2 uvTopLeft = {0, 1}, vec2 uvBottomRight = {1, 0});
// The whole texture upright in the rectangle, tinted by the current colour, with a stock program
// (the bound program is restored). The texture is bound to unit 0 only during the draw.
void drawTexture(const Texture& texture, const Rect& rect);
// A part of the texture given in texels with a top-left origin.
void drawTexture(const Texture& texture, const Rect& rect, const Area& source);
// A polyline of one-pixel segments in the current colour, with a stock program.
void drawLineStrip(const std::vector<vec2>& points);
// Triangles (three vertices each) with a colour per vertex, with a stock program. When indices
// are given they select the vertices. Raises GlError when positions and colours differ in number.
void drawTriangles(const std::vector<vec2>& positions, const std::vector<ColorA>& colors,
                   const std::vector<uint32_t>& indices = {});

// ---- limits ----
int maxTextureUnits();  // GL_MAX_TEXTURE_IMAGE_UNITS of the fragment stage
int maxTextureSize();   // GL_MAX_TEXTURE_SIZE

}  // namespace kit::gl
