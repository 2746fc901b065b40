#include "kit/PlantedPause.h"

#include <chrono>
#include <thread>

namespace kit {

void plantedPause() {
#if BW_PLANTED_PAUSES
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
#endif
}

}  // namespace kit
