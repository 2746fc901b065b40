/*
 * Builds lists of bank names and sizes, works out the free memory, and tests the product id to
 * pick the prop's family and whether its factory configuration may be edited.
 */
#include "comm/KxMainVariables.h"

#include <algorithm>
#include <cstdint>

#include "core/Developer.h"

namespace bw {

std::vector<std::string> KxMainVariables::getBankNames() const {
    std::vector<std::string> names;
    for (const KxBank& bank : banks) names.push_back(bank.name);
    return names;
}

std::vector<int32_t> KxMainVariables::getBankSizes() const {
    std::vector<int32_t> sizes;
    for (const KxBank& bank : banks) sizes.push_back(bank.size);
    // The free memory follows the banks as one more entry.
    sizes.push_back(freeMemory);
    return sizes;
}

void KxMainVariables::updateFreeMemory() {
    if (memorySize < 0 || reservedSize < 0) return;
    // Summed in 64 bits: memory 1000, reserved 100 and banks 200, 300, -1, -1 step through 900,
    // 700, 400, 401, 402.
    int64_t free = static_cast<int64_t>(memorySize) - reservedSize;
    for (const KxBank& bank : banks) free -= bank.size;
    // Figures the prop reported may add up past what 32 bits hold; the free memory is told as far as
    // it can be.
    freeMemory = static_cast<int32_t>(std::clamp<int64_t>(free, INT32_MIN, INT32_MAX));
}

void KxMainVariables::resetBanks() {
    banks.assign(BANK_COUNT, KxBank{});
}

bool KxMainVariables::hasKx1Pid() const {
    // Only the first character is tested, case-sensitively.
    return !pid.empty() && (pid[0] == 'L' || pid[0] == 'P' || pid[0] == 'X');
}

bool KxMainVariables::isPidL070() const {
    return pid == "L070";
}

bool KxMainVariables::isVexa() const {
    return pid == "F020";
}

bool KxMainVariables::allowsFactoryConfig() const {
    return Developer::advancedKxConfig || pid == "F000" || pid == "F030";
}

}  // namespace bw
