/*
 * Thin wrappers over SDL's clipboard, each asserting the main thread. clipboardText copies SDL's
 * allocated string into a std::string, frees it with SDL_free, and treats a null as empty.
 */
#include "kit/Clipboard.h"

#include <SDL.h>

#include "kit/Log.h"
#include "kit/ThreadCheck.h"

namespace kit {

void setClipboardText(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        KIT_LOG_ERROR("Cannot set the clipboard text: " << SDL_GetError());
    }
}

bool clipboardHasText() {
    BW_ASSERT_MAIN_THREAD();
    return SDL_HasClipboardText() == SDL_TRUE;
}

std::string clipboardText() {
    BW_ASSERT_MAIN_THREAD();
    char* text = SDL_GetClipboardText();  // an empty string, never null, when there is nothing
    if (!text) return {};
    std::string result = text;
    SDL_free(text);
    return result;
}

}  // namespace kit
