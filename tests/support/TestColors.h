#pragma once
// Pure colours that tests paint with and look for.

#include "kit/Types.h"

namespace bw::test {

inline const kit::Color RED{1, 0, 0};
inline const kit::Color GREEN{0, 1, 0};
inline const kit::Color BLUE{0, 0, 1};

}  // namespace bw::test
