/*
 * Provides the base handle's bank-name lookup by index, and the progress-scaled bank size that
 * subclasses can apply to their bank sizes.
 */
#include "comm/DeviceHandle.h"

#include "kit/ThreadCheck.h"

namespace bw {

std::string DeviceHandle::getBankName(int bank) {
    BW_ASSERT_MAIN_THREAD();
    const auto names = getBankNames();
    return bank >= 0 && bank < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(bank)] : "";
}

void DeviceHandle::applyUploadProgress(std::vector<int32_t>& sizes, int bank, int32_t uploadSize,
                                       int progress) {
    BW_ASSERT_MAIN_THREAD();
    if (progress < 0 || bank < 0 || bank >= static_cast<int>(sizes.size())) return;
    // For example, uploadSize 2000 at progress 50 gives 1000. A negative progress, such as
    // getProgress's default -1, leaves the sizes unchanged.
    sizes[static_cast<std::size_t>(bank)] = static_cast<int32_t>(uploadSize / 100.0 * progress);
}

}  // namespace bw
