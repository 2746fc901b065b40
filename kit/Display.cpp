#include "kit/Display.h"

#include "kit/Errors.h"
#include "kit/ThreadCheck.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace kit {
namespace {

void ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Kept for the rest of the run: the display list may be read before and after the window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw WindowError(std::string("Cannot start the video subsystem: ") + SDL_GetError());
}

}  // namespace

float contentScaleOverride(float fallback) {
    BW_ASSERT_MAIN_THREAD();
    const char* text = std::getenv("BW_CONTENT_SCALE");
    if (!text || !*text) return fallback;
    char* end = nullptr;
    float value = std::strtof(text, &end);
    if (end == text || !(value > 0)) return fallback;
    return value;
}

std::vector<Display> displays() {
    BW_ASSERT_MAIN_THREAD();
    ensureVideo();
    std::vector<Display> list;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        Display d;
        d.index = i;
        d.bounds = Area(r.x, r.y, r.x + r.w, r.y + r.h);
        // X11 reports no scaling of its own; the program works in pixels there.
        d.contentScale = contentScaleOverride(1.0f);
        if (const char* name = SDL_GetDisplayName(i)) d.name = name;
        list.push_back(std::move(d));
    }
    if (list.empty()) throw WindowError(std::string("No display: ") + SDL_GetError());
    return list;
}

Display mainDisplay() {
    BW_ASSERT_MAIN_THREAD();
    return displays().front();
}

}  // namespace kit
