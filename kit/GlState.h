#pragma once
// GL state: viewport, clearing, and scopes that change blending, depth, scissor, viewport or the
// program and restore the previous state when they end (also when an exception leaves them).
// Scopes read the state they replace from GL, so they nest and combine with code that sets state
// directly. Main thread only, with the GL context current.
//
// Pixel rectangles here (viewport, scissor) are in device pixels in GL's own convention:
// x1, y1 is the lower-left corner counted from the lower-left of the frame buffer.

#include "kit/Types.h"

namespace kit::gl {

class Program;

enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
};

// The current viewport.
Area viewport();
void setViewport(const Area& px);
// Clears the bound frame buffer's colour (and depth to 1, with depth writes enabled for the clear
// whatever the depth mask is). The scissor box, when enabled, limits the clear as usual.
void clear(const ColorA& color, bool depth = true);

class ScopedViewport {
public:
    explicit ScopedViewport(const Area& px);
    ScopedViewport(int x, int y, int w, int h) : ScopedViewport(Area{x, y, x + w, y + h}) {}
    ~ScopedViewport();
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    Area previous_;
};

// Enables the scissor test with a box for the scope.
class ScopedScissor {
public:
    explicit ScopedScissor(const Area& px);
    ScopedScissor(int x, int y, int w, int h) : ScopedScissor(Area{x, y, x + w, y + h}) {}
    ~ScopedScissor();
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

private:
    bool wasEnabled_ = false;
    Area previous_;
};

// Blending on or off for the scope, with separate colour and alpha factors. The defaults blend
// colour by source alpha and keep the destination's alpha.
class ScopedBlend {
public:
    explicit ScopedBlend(bool on, BlendFactor src = BlendFactor::SrcAlpha,
                         BlendFactor dst = BlendFactor::OneMinusSrcAlpha,
                         BlendFactor srcAlpha = BlendFactor::Zero, BlendFactor dstAlpha = BlendFactor::One);
    ~ScopedBlend();
    ScopedBlend(const ScopedBlend&) = delete;
    ScopedBlend& operator=(const ScopedBlend&) = delete;

private:
    bool wasEnabled_ = false;
    int previous_[4] = {};
};

// Depth test and depth writes for the scope.
class ScopedDepth {
public:
    ScopedDepth(bool test, bool write);
    ~ScopedDepth();
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;

private:
    bool wasTest_ = false, wasWrite_ = true;
};

// Uses a program for the scope (or none, with nullptr) and restores the previous one.
class ScopedProgram {
public:
    explicit ScopedProgram(const Program& program);
    explicit ScopedProgram(const Program* program);
    ~ScopedProgram();
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    int previous_ = 0;
};

namespace detail {
// An identity of the GL context current on this thread, 0 when there is none (or it is gone).
// GL objects remember the context they were made in and release their names only in it, so a
// program-wide static released after its window (or in a later context) does not touch GL.
unsigned long long currentContext();
bool isCurrent(unsigned long long context);
// currentContext(), raising GlError when there is none: GL objects cannot be made without one.
unsigned long long requireContext(const char* what);
}  // namespace detail

}  // namespace kit::gl
