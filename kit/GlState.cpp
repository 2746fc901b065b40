/*
 * Wraps a few GL state calls for the main thread. The free functions read and set the viewport and
 * clear the frame buffer. Each Scoped class reads the state it changes from GL in its constructor,
 * sets its own values, and writes the saved values back in its destructor. Nested scopes come back
 * correctly when they end in reverse order of creation, which block scoping gives. The detail
 * functions give GL objects a context identity: a window id, 1 for a current context without a
 * window, or 0 for none.
 */
#include "kit/GlState.h"

#include "kit/Errors.h"
#include "kit/GlContext.h"
#include "kit/GlProgram.h"
#include "kit/ThreadCheck.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <algorithm>
#include <string>

namespace kit::gl {
namespace detail {

unsigned long long currentContext() {
    // When contextAlive() is false the answer is 0 before SDL is asked anything.
    if (!contextAlive()) return 0;
    // SDL never reuses a window id, so the id of the window whose context is current tells a
    // context apart from one that was destroyed before it, even at the same address.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (!context) return 0;
    // A context that is current with no window still needs an identity other than 0, so it gets 1.
    return window ? static_cast<unsigned long long>(SDL_GetWindowID(window)) : 1ull;
}

bool isCurrent(unsigned long long context) {
    // A recorded 0 never matches, so an object made without a context is never treated as
    // belonging to the current one.
    return context != 0 && context == currentContext();
}

unsigned long long requireContext(const char* what) {
    const auto context = currentContext();
    // For example, requireContext("Texture") raises "Texture without a current GL context".
    if (context == 0) throw GlError(std::string(what) + " without a current GL context");
    return context;
}

}  // namespace detail

namespace {

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
    }
    // Reached only for a value outside the listed cases; GL_ONE keeps the GL call valid.
    return GL_ONE;
}

Area readBox(GLenum which) {
    GLint v[4] = {};
    glGetIntegerv(which, v);
    // GL reports x, y, width, height, which become corners: {10, 20, 300, 200} gives x2 = 310 and
    // y2 = 220.
    return {v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

void enable(GLenum cap, bool on) {
    on ? glEnable(cap) : glDisable(cap);
}

}  // namespace

Area viewport() {
    BW_ASSERT_MAIN_THREAD();
    return readBox(GL_VIEWPORT);
}

void setViewport(const Area& px) {
    BW_ASSERT_MAIN_THREAD();
    // An area with x2 < x1 would give a negative width, which GL refuses. The size is clamped to
    // 0, so the viewport becomes empty instead.
    glViewport(px.x1, px.y1, std::max(px.width(), 0), std::max(px.height(), 0));
}

void clear(const ColorA& color, bool depth) {
    BW_ASSERT_MAIN_THREAD();
    glClearColor(color.r, color.g, color.b, color.a);
    if (!depth) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // glClear of depth obeys the depth write mask, so a surrounding ScopedDepth with writes off
    // would leave depth untouched. The mask is saved, forced on for the clear, and put back
    // afterwards.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(mask);
}

// previous_ is read in the initialiser list, before setViewport replaces the value.
ScopedViewport::ScopedViewport(const Area& px) : previous_(viewport()) {
    BW_ASSERT_MAIN_THREAD();
    setViewport(px);
}
ScopedViewport::~ScopedViewport() {
    BW_ASSERT_MAIN_THREAD();
    setViewport(previous_);
}

// The flag and the box are both saved even when the test is off, so the destructor brings back the
// exact box and then the exact on/off state.
ScopedScissor::ScopedScissor(const Area& px)
    : wasEnabled_(glIsEnabled(GL_SCISSOR_TEST)), previous_(readBox(GL_SCISSOR_BOX)) {
    BW_ASSERT_MAIN_THREAD();
    glEnable(GL_SCISSOR_TEST);
    glScissor(px.x1, px.y1, std::max(px.width(), 0), std::max(px.height(), 0));
}

ScopedScissor::~ScopedScissor() {
    BW_ASSERT_MAIN_THREAD();
    glScissor(previous_.x1, previous_.y1, previous_.width(), previous_.height());
    enable(GL_SCISSOR_TEST, wasEnabled_);
}

ScopedBlend::ScopedBlend(bool on, BlendFactor src, BlendFactor dst, BlendFactor srcAlpha,
                         BlendFactor dstAlpha)
    : wasEnabled_(glIsEnabled(GL_BLEND)) {
    BW_ASSERT_MAIN_THREAD();
    glGetIntegerv(GL_BLEND_SRC_RGB, &previous_[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &previous_[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &previous_[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &previous_[3]);
    // The factors are set even when `on` is false, and the destructor restores the saved factors
    // in either case.
    enable(GL_BLEND, on);
    glBlendFuncSeparate(glFactor(src), glFactor(dst), glFactor(srcAlpha), glFactor(dstAlpha));
}

ScopedBlend::~ScopedBlend() {
    BW_ASSERT_MAIN_THREAD();
    glBlendFuncSeparate(previous_[0], previous_[1], previous_[2], previous_[3]);
    enable(GL_BLEND, wasEnabled_);
}

ScopedDepth::ScopedDepth(bool test, bool write) : wasTest_(glIsEnabled(GL_DEPTH_TEST)) {
    BW_ASSERT_MAIN_THREAD();
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    wasWrite_ = mask == GL_TRUE;
    enable(GL_DEPTH_TEST, test);
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

ScopedDepth::~ScopedDepth() {
    BW_ASSERT_MAIN_THREAD();
    enable(GL_DEPTH_TEST, wasTest_);
    glDepthMask(wasWrite_ ? GL_TRUE : GL_FALSE);
}

// Delegates to the pointer constructor, so both constructors share one path.
ScopedProgram::ScopedProgram(const Program& program) : ScopedProgram(&program) {
    BW_ASSERT_MAIN_THREAD();
}

ScopedProgram::ScopedProgram(const Program* program) {
    BW_ASSERT_MAIN_THREAD();
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous_);
    // A null pointer selects program 0, so no program is in use for the scope.
    glUseProgram(program ? program->id() : 0);
}

ScopedProgram::~ScopedProgram() {
    BW_ASSERT_MAIN_THREAD();
    glUseProgram(static_cast<GLuint>(previous_));
}

}  // namespace kit::gl
