/*
 * Provides the drawing resources the buffer bars share. Each is a function-local static, made on
 * its first call and kept for the program's run, and drawRainbow draws a rect with the shader.
 */
#include "dialogs/BufferIndicatorStyle.h"

#include "kit/Files.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/Image.h"
#include "ui/Draw.h"

namespace bw::buffer_indicator {

const kit::gl::ProgramRef& rainbowProgram() {
    // The static is initialised on first use, so this first call must happen with the GL context
    // current.
    static const kit::gl::ProgramRef program =
        kit::gl::Program::create(kit::loadResourceText("../resources/glsl/default.vert"),
                                 kit::loadResourceText("../resources/glsl/bufferIndicator.frag"));
    return program;
}

const kit::gl::TextureRef& chipTexture() {
    static const kit::gl::TextureRef texture =
        kit::gl::Texture::create(kit::loadImage(kit::loadResource("../resources/kxChip.png")));
    return texture;
}

void drawRainbow(const kit::Rect& rect, float hueOffset, float scale) {
    Draw::flush();
    const kit::gl::ProgramRef& program = rainbowProgram();
    kit::gl::ScopedMatrices matrices;
    kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
    kit::gl::ScopedProgram used(*program);
    program->set("iHueOffset", hueOffset);
    program->set("iScale", scale);
    kit::gl::drawRect(rect, {0, 1}, {1, 0});
}

void advancePhase(float& phase) {
    phase += PHASE_STEP;
    // Subtracting 1 instead of resetting to 0 keeps any overshoot. At 0.005 a step, the phase
    // comes back to 0 after 200 hovered frames.
    if (phase >= 1.0f) phase -= 1.0f;
}

}  // namespace bw::buffer_indicator
