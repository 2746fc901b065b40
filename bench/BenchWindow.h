#pragma once
// The hidden window with an OpenGL 3.3 core context and no vsync that the drawing benchmarks render
// in, with both batch renderers up at content scale 1 and the two font sizes of the interface loaded.

#include <memory>

#include "kit/Window.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

namespace bench {

inline std::unique_ptr<kit::Window> openRenderWindow(int width, int height) {
    kit::WindowSettings ws;
    ws.size = {width, height};
    ws.hidden = true;
    kit::GlSettings gl;
    gl.major = 3;
    gl.minor = 3;
    gl.vsync = false;
    auto window = std::make_unique<kit::Window>(ws, gl);
    bw::Draw::init();
    bw::DrawRealtime::init();
    bw::Draw::setContentScale(window->contentScale());
    bw::Draw::getFont(13);
    bw::Draw::getFont(10);
    return window;
}

}  // namespace bench
