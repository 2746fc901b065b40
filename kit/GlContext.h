#pragma once
// Tracks whether the program's OpenGL context exists. GL objects are created and released on the
// main thread; one released after the context is gone (a program-wide static destroyed at exit)
// must not call GL, so its release becomes a no-op. The flag itself is atomic: any thread may ask it.

namespace kit::gl {

bool contextAlive();
// Called by whoever creates or destroys the context: the window, or a test fixture.
void setContextAlive(bool alive);

}  // namespace kit::gl
