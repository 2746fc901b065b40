#pragma once
// Small helpers shared by the light element kinds: colour sanitising, filling pattern surfaces and
// frame buffers column by column, and the kinds' shader programs.
//
// The colour, period, text and surface helpers are plain arithmetic on memory and may run on any
// thread (the open's reading thread clamps the colours of the elements it makes, the image-prop show
// generator renders patterns on its worker thread). The frame-buffer and shader helpers
// (fillFboColumns, loadElementProgram, drawFboWithProgram) are main thread only, with the GL context
// current.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/GlFbo.h"
#include "kit/GlProgram.h"
#include "kit/Surface.h"
#include "kit/Types.h"

namespace bw::element {

// Periods of the kinds whose period the repeats can set (flash, rainbow), ms. A period below the
// minimum would reach a division by zero in the Zeq text and the column time.
inline constexpr int32_t MIN_PERIOD_MS = 10;
inline constexpr int32_t MAX_PERIOD_MS = 60000;

// A period held at MIN_PERIOD_MS or above.
int32_t clampPeriod(int32_t periodMs);
// The period at which `repeats` periods fill `durationMs`: trunc(duration ÷ repeats) held in
// MIN_PERIOD_MS..MAX_PERIOD_MS (no repeats, or infinitely many, give the limits; NaN the minimum).
int32_t periodForRepeats(int32_t durationMs, double repeats);

// Appends texts and whole numbers (in decimal) to a line of Zeq show text.
inline void appendPart(std::string& out, std::string_view text) {
    out.append(text);
}
inline void appendPart(std::string& out, int64_t number) {
    out.append(std::to_string(number));
}
template <class... Parts>
void appendText(std::string& out, const Parts&... parts) {
    (appendPart(out, parts), ...);
}

// Whether a rectangle (corners in any order) touches the window of the given size.
bool intersectsWindow(const kit::Rect& rect, kit::vec2 windowSize);

// Every channel held in 0..1 (NaN reads as 0). Element colours pass through this on the way in, so
// that a Zeq command never receives a channel above 255 and no pattern byte wraps.
kit::Color clampColor(const kit::Color& color);

// A channel as the image props receive it: trunc(channel × 255), held in 0..255.
uint8_t channelByte(float channel);
kit::Surface::Pixel toPixel(const kit::Color& color);

// Fills the columns [x1, x2) of a surface, every row, with one pixel; columns outside are skipped.
void fillColumns(kit::Surface& surface, int x1, int x2, kit::Surface::Pixel pixel);
// Sets pixel x of the top row; copyTopRowDown then gives every row the same columns.
void setTopPixel(kit::Surface& surface, int x, kit::Surface::Pixel pixel);
void copyTopRowDown(kit::Surface& surface);
// An RGB surface of width × height in one colour (negative sizes read as 0).
kit::Surface solidSurface(int width, int height, const kit::Color& color);
// An RGB pattern surface of the given width and the prop's resolution high, black; a resolution
// below 0 gives no rows.
kit::Surface patternSurface(int width, int resolution);

// Fills the columns [x1, x2) of the frame buffer, full height, with an opaque colour.
void fillFboColumns(const kit::gl::Fbo& fbo, int x1, int x2, const kit::Color& color);

// The program of a fragment shader resource ("glsl/gradient.frag") with the elements' shared vertex
// shader. Raises the kit's ResourceError or GlslError when the sources are missing or broken.
kit::gl::ProgramRef loadElementProgram(std::string_view fragmentResource);

// Draws the whole frame buffer with the program (u from 0 at the left to 1 at the right, v from 1 at
// the top to 0 at the bottom), blending off, and restores program and binding.
void drawFboWithProgram(const kit::gl::Fbo& fbo, const kit::gl::Program& program);

}  // namespace bw::element
