#pragma once
// What the configurator's buffer bars (BufferSizeIndicator, BufferAbIndicator,
// BufferSegmentIndicator) share: their style record, their common measures, the rainbow shader and
// the chip picture, each made on the first draw that needs it and kept for the program's run, and the
// hover rule. Main thread only; the drawing resources with the GL context current.

#include "kit/GlProgram.h"
#include "kit/GlTexture.h"
#include "kit/Types.h"

namespace bw {

struct BufferIndicatorStyle {
    int horizontalAlign = 0;
    int verticalAlign = 0;
    float width = 442;
};

namespace buffer_indicator {

inline constexpr float BAR_HEIGHT = 4.0f;
inline constexpr float COLOR_SCALE = 1.2f;   // a bar shows the hues 0 to 1 / 1.2, red to magenta
inline constexpr float PHASE_STEP = 0.005f;  // per frame while hovered
inline constexpr float TEXT_SIZE = 13.0f;
inline constexpr kit::Color COLOR_A{1.0f, 0.0f, 0.71f};
inline constexpr kit::Color COLOR_B{0.0f, 0.63f, 1.0f};
inline constexpr kit::Color BACKGROUND{0.159f, 0.159f, 0.159f};

// The shader program of the rainbow bars.
const kit::gl::ProgramRef& rainbowProgram();
// The 36 by 36 chip picture marking an output's first segment.
const kit::gl::TextureRef& chipTexture();
// Draws the rect with the rainbow: texture coordinate s from 0 at the left edge to 1 at the right,
// hue s / scale - hueOffset. Flushes the batched drawing first so that it lands underneath.
void drawRainbow(const kit::Rect& rect, float hueOffset, float scale);
// Advances the shared colour phase by one frame's step, wrapping at 1.
void advancePhase(float& phase);

}  // namespace buffer_indicator
}  // namespace bw
