#pragma once
// The displays (monitors) of the desktop. Usable before any window exists: the first call starts
// SDL's video subsystem when nothing else has. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <string>
#include <vector>

namespace kit {

struct Display {
    int index = 0;
    // Bounds in desktop coordinates (points), x2 and y2 exclusive.
    Area bounds;
    // Device pixels per point. X11 has no scaling of its own, so this is 1 there unless the
    // environment variable BW_CONTENT_SCALE gives another value (used by tests).
    float contentScale = 1;
    std::string name;

    int width() const { return BW_ON_MAIN_THREAD(bounds.width()); }
    int height() const { return BW_ON_MAIN_THREAD(bounds.height()); }
    ivec2 size() const { return BW_ON_MAIN_THREAD(bounds.size()); }
    bool operator==(const Display&) const = default;
};

// Every connected display, the main display first. Throws WindowError when video cannot start.
std::vector<Display> displays();
Display mainDisplay();

// The content scale the kit reports for every display and window: BW_CONTENT_SCALE when it holds a
// positive number, otherwise `fallback`.
float contentScaleOverride(float fallback);

}  // namespace kit
