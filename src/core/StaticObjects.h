#pragma once
// Program-wide objects that hold GL resources (shared icon textures, cursor images, default element
// textures, shader programs) must let them go while the GL context still exists: a static destroyed at
// program exit runs after the window and its context are gone. Their owners register a release
// function here when they fill such an object; the application calls releaseGlStatics while the context
// is current, at the end of the run.
//
// Main thread only.

#include <functional>

namespace bw {

// Adds a function that empties one program-wide GL-owning object. It may run more than once over the
// program's life (each application object releases at its end), so it must leave the object empty and
// usable: owners fill it again on next use.
void registerGlStatic(std::function<void()> release);

// Runs every registered release function, the last registered first. The registrations stay.
void releaseGlStatics();

}  // namespace bw
