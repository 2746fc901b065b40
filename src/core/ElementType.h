#pragma once
// The kind of a light element. The same numbers are stored in project files (key "type") and double
// as the keys of the option panels, which add three values that no element carries.

#include <cstdint>

namespace bw {

enum class ElementType : int32_t {
    Empty = 0,  // option panels only: nothing selected
    Image = 1,
    Solid = 2,
    Gradient = 3,
    Flash = 4,
    Rainbow = 5,
    Dots = 6,
    Pulse = 7,
    Track = 1000,        // option panels only: a track is selected
    CustomTrack = 1001,  // option panels only: a track of a custom device is selected
};

}  // namespace bw
