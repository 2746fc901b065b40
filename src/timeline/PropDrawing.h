#pragma once
// One element as a preview monitor draws it: which prop drawing, where, and with which timing. The
// monitors first work out what they will draw (headless, so it can be checked) and then render it.
// A plain value; the element is shared with its track. Main thread only.

#include "kit/Types.h"
#include "model/AbstractElement.h"

#include <memory>

namespace bw {

struct PropDrawing {
    enum class Kind { PoiRing, HoopAnimated, PoiColumn, HoopCircle };

    Kind kind = Kind::PoiRing;
    std::shared_ptr<AbstractElement> element;
    kit::Rect rect;
    int resolution = 0;  // LEDs
    float radius = 0;    // ring: the strip's share of the radius; spinning hoop: the hoop's radius
    float rpm = 0;       // spinning drawings
    float C = 0;         // column time, us
    float S = 0;         // gap after each period, columns
    float W = 0;         // period, columns
    float offset = 0;    // spinning drawings: turns
    float startOffset = 0;
    float endOffset = 0;
    bool animate = false;
    bool beginAndEnd = false;
    bool upperHalf = true;  // poi ring: channel A
    bool lowerHalf = true;  // poi ring: channel B
    float timeMs = 0;       // still drawings: since the element's start
    bool multisample = false;
    float thickness = 0;  // hoop circle
};

// Renders the drawing with the element's texture (nothing without one).
void renderPropDrawing(const PropDrawing& d);

}  // namespace bw
