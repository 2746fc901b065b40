/*
 * Implements a circular percentage gauge: update watches the shared value and marks a redraw only
 * when it changes. Draw renders the ring with a shader over the bounds and then writes the value
 * as a percentage text centred on top. A null pointer or a negative value draws nothing.
 */
#include "ui/ProgressCircle.h"

#include "kit/Files.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <string>

namespace bw {

namespace {
constexpr const char* VERTEX_RESOURCE = "../resources/glsl/default.vert";
constexpr const char* FRAGMENT_RESOURCE = "../resources/glsl/progressCircle.frag";
}  // namespace

ProgressCircle::ProgressCircle(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                               const int* value, const ProgressCircleOptions& options)
    : UiComponent(parentRect, clipRect, offset, options.horizontalAlign, options.verticalAlign),
      percent(value),
      textColor(options.textColor),
      fullColor(options.fullColor),
      emptyColor(options.emptyColor),
      fontSize(options.fontSize),
      program(kit::gl::Program::create(kit::loadResourceText(VERTEX_RESOURCE),
                                       kit::loadResourceText(FRAGMENT_RESOURCE))) {
    BW_ASSERT_MAIN_THREAD();
    // Square: both sides take options.size.
    size = {0, 0, options.size, options.size};
    updatePosition();
}

void ProgressCircle::update() {
    BW_ASSERT_MAIN_THREAD();
    // A null pointer counts as -1, the same as a hidden negative value.
    const int now = percent ? *percent : -1;
    // Only a changed value marks a redraw.
    if (now == lastSeen) return;
    lastSeen = now;
    dirty = true;
}

std::string ProgressCircle::valueText(int value) {
    BW_ASSERT_MAIN_THREAD();
    return std::to_string(value) + "%";
}

kit::vec2 ProgressCircle::textPosition(const std::string& text) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 measured = Draw::measureText(text, fontSize);
    // Centres the text horizontally, for example width 60 and text 30 wide gives bounds.x1 + 15.
    return {bounds.x1 + (getWidth() - measured.x) / 2,
            bounds.y1 + (getHeight() - measured.y) / 2 + fontSize * 0.76f};
}

void ProgressCircle::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !percent || *percent < 0) return;
    const int value = *percent;
    // Flushes what Draw holds before drawing with GL directly, so the ring comes after it.
    Draw::flush();
    {
        // The scoped objects restore the matrices, blending and program when the block ends,
        // before the text is drawn through Draw.
        kit::gl::ScopedMatrices matrices;
        kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
        kit::gl::ScopedBlend blend(true);
        kit::gl::ScopedProgram used(*program);
        program->set("iThickness", THICKNESS);
        program->set("iPercent", static_cast<float>(value));
        program->set("iFullColor", fullColor);
        program->set("iEmptyColor", emptyColor);
        // One point as a fraction of the width, for example 1/60 for a circle 60 wide.
        program->set("iBorder", 1.0f / getWidth());
        kit::gl::drawRect(bounds, {0, 1}, {1, 0});
    }
    const std::string text = valueText(value);
    Draw::drawText(text, textPosition(text), {textColor, 1}, fontSize);
}

}  // namespace bw
