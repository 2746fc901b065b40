/*
 * Implements the four prop drawings on two shared paths: the spinning ring and hoop set the same
 * timing uniforms (setSpinUniforms), the still bar and hoop circle the same position and sampling
 * uniforms (setColumnUniforms), and every drawing ends in drawQuad. Each render call checks its
 * inputs, fetches its lazily built program, sets the uniforms on it and only then draws, since
 * drawQuad expects them in place.
 */
#include "timeline/PropRenderers.h"

#include "core/StaticObjects.h"
#include "kit/Files.h"
#include "kit/GlDraw.h"
#include "kit/GlProgram.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

#include <cmath>
#include <string_view>

namespace bw {

namespace {

constexpr const char* VERTEX_RESOURCE = "../resources/glsl/default.vert";
// Divided by the column time to get the averaged column count: at C = 300 µs that is 20000 / 300 ≈
// 66.7, rounded to 67.
constexpr float SAMPLE_WINDOW_MICROS = 20000;  // the eye blends the columns shown within 20 ms
constexpr float RING_ALPHA_AMOUNT = 0.8f;
constexpr float HOOP_TRAIL_ANIMATED = 0.5f;  // turns
constexpr float HOOP_TRAIL_STILL = 0.75f;

// One program per drawing, built on first use and released with the program-wide GL objects.
const kit::gl::Program& program(kit::gl::ProgramRef& slot, std::string_view fragmentResource) {
    // The slot is a function-local static of each accessor below, so the release lambda's
    // reference to it stays valid for the run; after a release the next call builds the program
    // again and registers another release.
    if (!slot) {
        slot = kit::gl::Program::create(kit::loadResourceText(VERTEX_RESOURCE),
                                        kit::loadResourceText(fragmentResource));
        registerGlStatic([&slot] { slot.reset(); });
    }
    return *slot;
}

const kit::gl::Program& poiRingProgram() {
    static kit::gl::ProgramRef slot;
    return program(slot, "../resources/glsl/poiRing.frag");
}
const kit::gl::Program& hoopAnimatedProgram() {
    static kit::gl::ProgramRef slot;
    return program(slot, "../resources/glsl/hoopAnimated.frag");
}
const kit::gl::Program& poiColumnProgram() {
    static kit::gl::ProgramRef slot;
    return program(slot, "../resources/glsl/poiColumn.frag");
}
const kit::gl::Program& hoopCircleProgram() {
    static kit::gl::ProgramRef slot;
    return program(slot, "../resources/glsl/hoopCircle.frag");
}

// False for NaN, infinities, 0 and negatives; the render calls use it to refuse speeds, column
// times and widths that feed divisions.
bool positive(float v) {
    return std::isfinite(v) && v > 0;
}

bool drawable(const kit::gl::TextureRef& texture, const kit::Rect& rect) {
    return texture && rect.x2 > rect.x1 && rect.y2 > rect.y1;
}

// Draws the rectangle with the program and the texture on unit 0. The uniforms are set already.
void drawQuad(const kit::gl::Program& shader, const kit::gl::TextureRef& texture, const kit::Rect& rect) {
    // What is queued lies beneath the quad.
    DrawRealtime::flush();
    Draw::flush();
    // Saved before the wrap and filters change, so both can be put back after the scoped GL state
    // below has ended.
    const kit::gl::TexFormat previous = texture->format();
    texture->setWrap(kit::gl::Wrap::ClampToEdge, kit::gl::Wrap::ClampToEdge);
    // One texel per LED and column: neighbouring columns must not blend.
    texture->setFilters(kit::gl::TexFilter::Nearest, kit::gl::TexFilter::Nearest);
    {
        // The scoped objects restore matrices, program, texture binding, blending and depth state
        // when this block ends, before the texture's own settings are restored.
        kit::gl::ScopedMatrices matrices;
        kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
        kit::gl::ScopedProgram used(shader);
        kit::gl::ScopedTextureBind bound(*texture, 0);
        kit::gl::ScopedBlend blend(true);
        kit::gl::ScopedDepth noDepth(false, false);
        kit::gl::drawRect(rect, {0, 1}, {1, 0});
    }
    texture->setWrap(previous.wrapS, previous.wrapT);
    texture->setFilters(previous.minFilter, previous.magFilter);
}

// The uniforms the two spinning drawings share.
void setSpinUniforms(const kit::gl::Program& p, float rpm, float C, float S, float W, float offset,
                     float startOffset, float endOffset, bool animate, bool beginAndEnd) {
    // Converts pattern time into turns: at 60 rpm a turn lasts 1,000,000 µs, so C = 1000 µs gives
    // a column of 0.001 turns and W = 100 columns a texture of 0.1 turns.
    const float turnMicros = rpmToMicros(rpm);
    const float columnTurns = C / turnMicros;
    p.set("tex0", 0);
    p.set("texPixWidth", 1.0f / W);
    p.set("columnWidth", columnTurns);
    p.set("spacingWidth", S / W);
    p.set("textureWidth", columnTurns * W);
    // With animate off the offset and the start offset are zeroed, while the end offset is passed
    // as given.
    p.set("offset", animate ? offset : 0.0f);
    p.set("startOffset", animate ? startOffset : 0.0f);
    p.set("endOffset", endOffset);
    p.set("beginAndEnd", beginAndEnd);
}

void setColumnUniforms(const kit::gl::Program& p, float C, float S, float W, float timeMs, bool multisample) {
    p.set("tex0", 0);
    p.set("pixelWidth", 1.0f / W);
    p.set("position", columnPosition(timeMs, C, S, W));
    p.set("frameSpacingWidth", S / W + 1.0f);
    p.set("numOfPix", columnSampleCount(C, multisample));
}

}  // namespace

float rpmToMicros(float rpm) {
    // Single precision throughout; the render calls check rpm above 0 before they reach it.
    return (60000.0f / rpm) * 1000.0f;
}

float columnPosition(float timeMs, float C, float S, float W) {
    // Traced: C = 1000 µs, W = 10, S = 2 give a period of 12000 µs; at timeMs = 25, t = 25000 /
    // 12000 ≈ 2.083, whose fraction 0.083 times 1.2 yields 0.1 texture widths, the start of column
    // 1.
    const float periodMicros = C * (W + S);
    if (!positive(periodMicros) || !positive(W)) return 0;
    const float t = std::max(0.0f, timeMs) * 1000.0f / periodMicros;
    return (t - std::floor(t)) * (S / W + 1.0f);
}

int columnSampleCount(float C, bool multisample) {
    if (!multisample || !positive(C)) return 1;
    const float n = std::round(SAMPLE_WINDOW_MICROS / C);
    // Also catches a result rounded to 0, such as C = 100000 µs giving 0.2; a tiny C gives a huge
    // or infinite n, which is capped at MAX_COLUMN_SAMPLES.
    if (!(n >= 1)) return 1;
    return n > MAX_COLUMN_SAMPLES ? MAX_COLUMN_SAMPLES : static_cast<int>(n);
}

void renderPoiRing(const kit::gl::TextureRef& texture, const kit::Rect& rect, int resolution, float ringSize,
                   float rpm, float C, float S, float W, float offset, float startOffset, float endOffset,
                   bool animate, bool beginAndEnd, bool drawUpperHalf, bool drawLowerHalf) {
    BW_ASSERT_MAIN_THREAD();
    // Checked before the program is fetched, so a rejected call neither builds a shader nor
    // flushes the 2-D batches.
    if (!drawable(texture, rect) || !positive(rpm) || !positive(C) || !positive(W)) return;
    const kit::gl::Program& p = poiRingProgram();
    setSpinUniforms(p, rpm, C, S, W, offset, startOffset, endOffset, animate, beginAndEnd);
    p.set("ringSize", ringSize);
    p.set("resolution", resolution);
    p.set("screen", true);
    p.set("blending", animate);
    p.set("alphaAmount", RING_ALPHA_AMOUNT);
    p.set("drawLowerHalf", drawLowerHalf);
    p.set("drawUpperHalf", drawUpperHalf);
    drawQuad(p, texture, rect);
}

void renderHoopAnimated(const kit::gl::TextureRef& texture, const kit::Rect& rect, int resolution,
                        float hoopRadius, float rpm, float C, float S, float W, float offset,
                        float startOffset, float endOffset, bool animate, bool beginAndEnd) {
    BW_ASSERT_MAIN_THREAD();
    if (!drawable(texture, rect) || !positive(rpm) || !positive(C) || !positive(W)) return;
    const kit::gl::Program& p = hoopAnimatedProgram();
    setSpinUniforms(p, rpm, C, S, W, offset, startOffset, endOffset, animate, beginAndEnd);
    p.set("pixels", resolution);
    p.set("hoopR", hoopRadius);
    // A still hoop gets the longer trail of 0.75 turns, an animated one 0.5.
    p.set("trailLength", animate ? HOOP_TRAIL_ANIMATED : HOOP_TRAIL_STILL);
    drawQuad(p, texture, rect);
}

void renderPoiColumn(const kit::gl::TextureRef& texture, const kit::Rect& rect, float C, float S, float W,
                     int resolution, float timeMs, bool multisample) {
    BW_ASSERT_MAIN_THREAD();
    // The still drawings need no speed, so only the column time and the width are checked.
    if (!drawable(texture, rect) || !positive(C) || !positive(W)) return;
    const kit::gl::Program& p = poiColumnProgram();
    setColumnUniforms(p, C, S, W, timeMs, multisample);
    p.set("deviceResolution", resolution);
    drawQuad(p, texture, rect);
}

void renderHoopCircle(const kit::gl::TextureRef& texture, const kit::Rect& rect, float C, float S, float W,
                      float timeMs, int resolution, bool multisample, float thickness) {
    BW_ASSERT_MAIN_THREAD();
    if (!drawable(texture, rect) || !positive(C) || !positive(W)) return;
    const kit::gl::Program& p = hoopCircleProgram();
    setColumnUniforms(p, C, S, W, timeMs, multisample);
    p.set("resolution", resolution);
    p.set("thickness", thickness);
    drawQuad(p, texture, rect);
}

}  // namespace bw
