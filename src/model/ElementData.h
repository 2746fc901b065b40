#pragma once
// One element rendered for one prop model: the input of the image-prop show generator. Made by
// AbstractElement::getElementData from plain surfaces in memory, so a worker thread may make and
// read it.

#include <cstdint>

#include "kit/Surface.h"

namespace bw {

struct ElementData {
    int32_t startTime = 0;          // ms
    int32_t endTime = 0;            // ms
    double limitedScaleMicros = 0;  // column time the prop will use, us (clamped to its limits)
    double scaleMicros = 0;         // column time the element asks for, us
    double scale = 0;               // the element's scale for the prop
    int32_t spacing = 0;            // blank columns after each period
    kit::Surface surface;           // one pattern period, RGB, the prop's resolution high
};

}  // namespace bw
