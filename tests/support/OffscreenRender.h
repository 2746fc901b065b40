#pragma once
// Drawing one picture off screen and reading it back, for tests that check what a widget or window
// draws. Needs the shared GL window (GlFixture) and an initialised Draw.

#include <functional>

#include "kit/Surface.h"
#include "kit/Types.h"

namespace bw::test {

// Runs `draw` into a fresh buffer of `size` pixels, with a viewport of as many points, cleared to
// `background`; flushes both renderers, so that every quad drawn is in the picture, and reads the
// buffer back, top row first. The previously bound buffer and viewports are as before afterwards.
kit::Surface renderOffscreen(kit::ivec2 size, const kit::Color& background,
                             const std::function<void()>& draw);

}  // namespace bw::test
