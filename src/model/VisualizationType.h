#pragma once
// How the preview shows a prop: spinning like a poi, or as a hoop. Stored as an int in project
// files (key "customVisualization").

#include <cstdint>

namespace bw {

enum class VisualizationType : int32_t {
    Poi = 0,
    Hoop = 1,
};

}  // namespace bw
