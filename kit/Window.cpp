/*
 * Wraps one SDL window and its OpenGL context, for the main thread only. The constructor starts
 * the video subsystem, rejects a fallback headless driver, sets the GL attributes, then creates
 * the window and the context, undoing every earlier step when a later one fails. close() undoes
 * them in reverse order and is what the destructor calls. The getters ask SDL while the window is
 * open and keep the answers in members, so after close they return the last values seen.
 */
#include "kit/Window.h"

#include "kit/Errors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(__SANITIZE_ADDRESS__)
#define KIT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_LEAK_CHECKED 1
#endif
#endif
#ifdef KIT_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdlib>
#include <string>
#include <string_view>

namespace kit {
namespace {

#ifdef KIT_LEAK_CHECKED
// The leak checker reports at exit, after the GL driver has unloaded its own module: the driver's
// one-time allocations are then named after the program's executable, so no suppression can tell
// them from the program's own leaks. Holding the driver's modules loaded for the whole run keeps
// their names in the report, where the suppressions of the driver match them and nothing else.
void keepGlDriverNamedForLeakReports() {
    // The callback visits every loaded module and returns 0 to continue. RTLD_NOLOAD loads nothing
    // new, only takes another reference to a module already present, and RTLD_NODELETE keeps that
    // module mapped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libgallium") != std::string_view::npos)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keepGlDriverNamedForLeakReports() {}
#endif

void setGlAttributes(const GlSettings& gl) {
    // Resetting first keeps the attributes of an earlier window from carrying over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gl.coreProfile ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    int flags = 0;
    if (gl.coreProfile) flags |= SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG;
    if (gl.debug) flags |= SDL_GL_CONTEXT_DEBUG_FLAG;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, gl.colorBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, gl.colorBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, gl.colorBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gl.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gl.stencilBits);
    // Multisample buffers are asked for only when a sample count is given.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, gl.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, gl.samples);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

Window::Window(const WindowSettings& settings, const GlSettings& gl) : title_(settings.title) {
    BW_ASSERT_MAIN_THREAD();
    // Balanced in close(); SDL counts the users of a subsystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowError(std::string("Cannot start the video subsystem: ") + SDL_GetError());
    // SDL falls back to its off-screen driver when no display server answers; a window nobody can
    // see is an error unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // An off-screen driver is accepted only when the user chose it through SDL_VIDEODRIVER.
    if (driver && !std::getenv("SDL_VIDEODRIVER") &&
        (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("No display to open the window on (is DISPLAY set?)");
    }
    setGlAttributes(gl);
    // The window starts hidden and is shown at the end, once the context and swap interval are
    // set.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (settings.highDensity) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    int x = settings.pos ? settings.pos->x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    int y = settings.pos ? settings.pos->y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    native_ = SDL_CreateWindow(settings.title.c_str(), x, y, settings.size.x, settings.size.y, flags);
    if (!native_) {
        // The error text is copied before SDL_QuitSubSystem, since a later SDL call may replace
        // it.
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("Cannot create the window: " + error);
    }
    context_ = SDL_GL_CreateContext(native_);
    if (!context_) {
        std::string error = SDL_GetError();
        // Undoes the steps in reverse: window, then subsystem.
        SDL_DestroyWindow(native_);
        native_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("Cannot create the OpenGL " + std::to_string(gl.major) + "." +
                          std::to_string(gl.minor) + " context: " + error);
    }
    SDL_GL_MakeCurrent(native_, context_);
    // Runs after the context exists, when the driver's modules are loaded.
    keepGlDriverNamedForLeakReports();
    gl::setContextAlive(true);
    // Adaptive sync where the driver has it, plain vsync otherwise; pacing also sleeps, so a driver
    // without either still runs at the frame rate.
    if (gl.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!gl.vsync) SDL_GL_SetSwapInterval(0);
    if (!settings.hidden) SDL_ShowWindow(native_);
    // Fills the stored size, drawable size and position, so the getters have real values even
    // after close.
    size();
    pixelSize();
    pos();
}

Window::~Window() {
    BW_ASSERT_MAIN_THREAD();
    close();
}

void Window::close() {
    BW_ASSERT_MAIN_THREAD();
    // A second close finds no window and returns.
    if (!native_) return;
    // The cursor setting is SDL-wide, not per window, so a hidden cursor is restored.
    if (cursorHidden_) showCursor();
    // The context is marked dead and released from the thread before it is deleted.
    gl::setContextAlive(false);
    SDL_GL_MakeCurrent(native_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    SDL_DestroyWindow(native_);
    native_ = nullptr;
    // Balances the SDL_InitSubSystem of the constructor.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ivec2 Window::size() const {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_GetWindowSize(native_, &lastSize_.x, &lastSize_.y);
    return lastSize_;
}

ivec2 Window::pixelSize() const {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_GL_GetDrawableSize(native_, &lastPixelSize_.x, &lastPixelSize_.y);
    return lastPixelSize_;
}

ivec2 Window::pos() const {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_GetWindowPosition(native_, &lastPos_.x, &lastPos_.y);
    return lastPos_;
}

void Window::setSize(ivec2 size) {
    BW_ASSERT_MAIN_THREAD();
    // Zero or negative sizes are ignored.
    if (native_ && size.x > 0 && size.y > 0) SDL_SetWindowSize(native_, size.x, size.y);
}

void Window::setPos(ivec2 pos) {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_SetWindowPosition(native_, pos.x, pos.y);
}

void Window::setBorderless(bool borderless) {
    BW_ASSERT_MAIN_THREAD();
    // SDL takes "bordered", the opposite of borderless.
    if (native_) SDL_SetWindowBordered(native_, borderless ? SDL_FALSE : SDL_TRUE);
}

bool Window::borderless() const {
    BW_ASSERT_MAIN_THREAD();
    return native_ && (SDL_GetWindowFlags(native_) & SDL_WINDOW_BORDERLESS);
}

void Window::setTitle(const std::string& title) {
    BW_ASSERT_MAIN_THREAD();
    title_ = title;
    if (native_) SDL_SetWindowTitle(native_, title.c_str());
}

std::string Window::title() const {
    BW_ASSERT_MAIN_THREAD();
    return title_;
}

bool Window::visible() const {
    BW_ASSERT_MAIN_THREAD();
    return native_ && (SDL_GetWindowFlags(native_) & SDL_WINDOW_SHOWN);
}

float Window::contentScale() const {
    BW_ASSERT_MAIN_THREAD();
    ivec2 points = size();
    ivec2 pixels = pixelSize();
    // For example, 1280 points and 2560 pixels wide give 2.0; a zero width gives 1.0 instead of
    // dividing by zero.
    float ratio =
        points.x > 0 && pixels.x > 0 ? static_cast<float>(pixels.x) / static_cast<float>(points.x) : 1.0f;
    return contentScaleOverride(ratio);
}

Display Window::display() const {
    BW_ASSERT_MAIN_THREAD();
    auto list = displays();
    // A closed window looks for display 0; if no listed display has the window's index, the first
    // listed one is returned.
    int index = native_ ? SDL_GetWindowDisplayIndex(native_) : 0;
    for (const auto& d : list)
        if (d.index == index) return d;
    return list.front();
}

void Window::showCursor() {
    BW_ASSERT_MAIN_THREAD();
    SDL_ShowCursor(SDL_ENABLE);
    cursorHidden_ = false;
}

void Window::hideCursor() {
    BW_ASSERT_MAIN_THREAD();
    SDL_ShowCursor(SDL_DISABLE);
    cursorHidden_ = true;
}

void Window::swapBuffers() {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_GL_SwapWindow(native_);
}

void Window::makeCurrent() {
    BW_ASSERT_MAIN_THREAD();
    if (native_) SDL_GL_MakeCurrent(native_, context_);
}

uint32_t Window::id() const {
    BW_ASSERT_MAIN_THREAD();
    return native_ ? SDL_GetWindowID(native_) : 0;
}

unsigned long Window::nativeX11Id() const {
    BW_ASSERT_MAIN_THREAD();
    if (!native_) return 0;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo requires the version field filled in by SDL_VERSION.
    SDL_VERSION(&info.version);
    // Gives 0 when the window is closed, when SDL cannot report the information, or when the
    // window system is not X11.
    if (!SDL_GetWindowWMInfo(native_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace kit
