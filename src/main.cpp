// Placeholder entry point: opens the program's window through the kit and keeps it black until it is
// closed. The application object replaces it.

#include "kit/App.h"
#include "kit/GlState.h"
#include "kit/Log.h"
#include "kit/TypeName.h"

#include <exception>

namespace {

class PlaceholderApp : public kit::App {
public:
    void draw() override { kit::gl::clear(kit::ColorA(0, 0, 0, 1)); }
};

}  // namespace

int main() {
    try {
        kit::GlSettings gl;  // OpenGL 3.2 core, no multisampling, 24-bit depth, 8 bits per channel
        return kit::run<PlaceholderApp>(gl, [](kit::WindowSettings& s) {
            s.title = "BwShowcraft3App";
            s.size = {700, 400};
            s.highDensity = true;
        });
    } catch (const std::exception& e) {
        KIT_LOG_FATAL("Cannot run, exception type: " << kit::typeName(e) << ", what: " << e.what());
        return 1;
    }
}
