/*
 * Keeps one hidden SDL window and its OpenGL 3.3 core context in file-level state for the whole
 * test process. SetUpTestSuite creates them on its first call and afterwards only makes them
 * current again. SetUp points drawing back at the default framebuffer and full viewport before
 * each test. destroyContext tears both down and clears the state, so a later SetUpTestSuite builds
 * a new pair.
 */
#include "GlFixture.h"

#include "kit/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <stdexcept>
#include <string>

namespace bw::test {
namespace {
// Shared by every suite; null until the first SetUpTestSuite and again after destroyContext.
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
}  // namespace

void GlFixture::SetUpTestSuite() {
    if (context) {
        // A kit window destroyed by an earlier test in this process clears the flag; ours still lives.
        SDL_GL_MakeCurrent(window, context);
        kit::gl::setContextAlive(true);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("test", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    context = SDL_GL_CreateContext(window);
    if (!context) throw std::runtime_error(std::string("GL context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window, context);
    kit::gl::setContextAlive(true);
}

void GlFixture::SetUp() {
    // Stops the test at once when suite setup left no context, rather than issuing GL calls
    // without one.
    ASSERT_NE(context, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, WIDTH, HEIGHT);
}

std::array<uint8_t, 4> GlFixture::readPixel(int x, int y) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<uint8_t, 4> p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows count up from the bottom of the viewport, so with a 256-high viewport at 0, y = 0
    // reads row 255; pack alignment 1 keeps the single RGBA pixel unpadded.
    glReadPixels(x, viewport[1] + viewport[3] - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// Clears the alive flag before deleting, and nulls both pointers so that hasContext is false and
// the next SetUpTestSuite creates a fresh window.
void GlFixture::destroyContext() {
    kit::gl::setContextAlive(false);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
}

bool GlFixture::hasContext() { return context != nullptr; }

}  // namespace bw::test
