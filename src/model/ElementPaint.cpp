/*
 * Implements the colour, period and surface helpers as plain arithmetic on memory, and the
 * frame-buffer and shader helpers inside scoped GL state, each of which asserts the main thread.
 * Every path from a colour to a byte goes through clampChannel, so clampColor, channelByte and
 * toPixel treat NaN and out-of-range channels the same way. The surface fills write the top row
 * once and copy it down to the other rows.
 */
#include "model/ElementPaint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/Files.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"

namespace bw::element {

namespace {

constexpr const char* VERTEX_RESOURCE = "glsl/default.vert";

// Written as !(c > 0) rather than c <= 0 so that NaN, for which every comparison is false, takes
// the first branch. For example, -0.5 gives 0, 1.7 gives 1 and 0.4 stays 0.4.
float clampChannel(float c) {
    if (!(c > 0.0f)) return 0.0f;  // also NaN
    return c < 1.0f ? c : 1.0f;
}

}  // namespace

int32_t clampPeriod(int32_t periodMs) {
    return std::max(periodMs, MIN_PERIOD_MS);
}

int32_t periodForRepeats(int32_t durationMs, double repeats) {
    // The division is done in double, so zero repeats gives infinity (or NaN for a 0 ms duration)
    // instead of a fault. For example, 1000 ms over 3 repeats is 333.33, which the cast below
    // truncates to 333.
    const double period = static_cast<double>(durationMs) / repeats;
    if (!(period >= MIN_PERIOD_MS)) return MIN_PERIOD_MS;
    if (period >= MAX_PERIOD_MS) return MAX_PERIOD_MS;
    return static_cast<int32_t>(period);
}

bool intersectsWindow(const kit::Rect& r, kit::vec2 windowSize) {
    // The corners are ordered first, so a rectangle given right-to-left or bottom-to-top tests the
    // same. A rectangle whose edge lies exactly on a window edge (x1 == width) still counts as
    // touching.
    const float x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
    const float y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
    return !(x1 > windowSize.x || x2 < 0 || y1 > windowSize.y || y2 < 0);
}

kit::Color clampColor(const kit::Color& color) {
    return {clampChannel(color.r), clampChannel(color.g), clampChannel(color.b)};
}

uint8_t channelByte(float channel) {
    // Clamping before scaling keeps the cast within 0..255. The cast truncates, so 0.999 gives 254
    // and only 1.0 gives 255.
    const float v = clampChannel(channel) * 255.0f;
    return static_cast<uint8_t>(v);
}

kit::Surface::Pixel toPixel(const kit::Color& color) {
    return {channelByte(color.r), channelByte(color.g), channelByte(color.b), 255};
}

void fillColumns(kit::Surface& surface, int x1, int x2, kit::Surface::Pixel pixel) {
    // Clamped to the surface, so a span reaching past either edge fills only its overlap. An empty
    // or reversed span returns without touching any row.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, surface.width());
    if (x1 >= x2) return;
    const int channels = surface.channels();
    // Fill the first row, then copy it: every row of a pattern column is the same.
    uint8_t* first = surface.row(0);
    for (int x = x1; x < x2; ++x) std::copy_n(pixel.begin(), channels, first + x * channels);
    // Offset and length are in bytes within one row, computed in size_t because the column index
    // is multiplied by the channel count.
    const size_t offset = static_cast<size_t>(x1) * channels;
    const size_t bytes = static_cast<size_t>(x2 - x1) * channels;
    for (int y = 1; y < surface.height(); ++y) std::copy_n(first + offset, bytes, surface.row(y) + offset);
}

void setTopPixel(kit::Surface& surface, int x, kit::Surface::Pixel pixel) {
    // Out-of-range x is ignored, as in fillColumns, and the height check keeps row(0) from being
    // used on a surface with no rows.
    if (x < 0 || x >= surface.width() || surface.height() < 1) return;
    std::copy_n(pixel.begin(), surface.channels(),
                surface.row(0) + static_cast<size_t>(x) * surface.channels());
}

void copyTopRowDown(kit::Surface& surface) {
    // Each row receives the whole of row 0, so every setTopPixel call must come before this one.
    for (int y = 1; y < surface.height(); ++y)
        std::copy_n(surface.row(0), surface.rowBytes(), surface.row(y));
}

kit::Surface solidSurface(int width, int height, const kit::Color& color) {
    kit::Surface s(std::max(width, 0), std::max(height, 0), false);
    // The unclamped width is passed on, because fillColumns clamps it to the surface width itself.
    if (!s.empty()) fillColumns(s, 0, width, toPixel(color));
    return s;
}

kit::Surface patternSurface(int width, int resolution) {
    return kit::Surface(std::max(width, 0), std::max(resolution, 0), false);
}

void fillFboColumns(const kit::gl::Fbo& fbo, int x1, int x2, const kit::Color& color) {
    BW_ASSERT_MAIN_THREAD();
    x1 = std::max(x1, 0);
    x2 = std::min(x2, fbo.width());
    if (x1 >= x2) return;
    // The binding and the scissor are scoped objects and restore the previous state when the
    // function returns.
    kit::gl::ScopedFbo bound(fbo);
    // Full-height columns have the same x in GL's lower-left convention as in ours.
    kit::gl::ScopedScissor scissor(kit::Area(x1, 0, x2, fbo.height()));
    kit::gl::clear(kit::ColorA(clampColor(color), 1.0f), false);
}

kit::gl::ProgramRef loadElementProgram(std::string_view fragmentResource) {
    BW_ASSERT_MAIN_THREAD();
    // Both sources are read from resources on every call, and the same vertex shader is paired
    // with each fragment shader.
    return kit::gl::Program::create(kit::loadResourceText(VERTEX_RESOURCE),
                                    kit::loadResourceText(fragmentResource));
}

void drawFboWithProgram(const kit::gl::Fbo& fbo, const kit::gl::Program& program) {
    BW_ASSERT_MAIN_THREAD();
    kit::gl::ScopedFbo bound(fbo);
    kit::gl::ScopedProgram used(program);
    // Blending and depth are off while the rectangle covers the whole buffer in its own pixel
    // size, so the program's output replaces the buffer's contents.
    kit::gl::ScopedBlend noBlend(false);
    kit::gl::ScopedDepth noDepth(false, false);
    kit::gl::drawRect(kit::Rect(0, 0, static_cast<float>(fbo.width()), static_cast<float>(fbo.height())));
}

}  // namespace bw::element
