#include "comm/FirmwareConfig.h"

#include "core/StatusMessageQueue.h"
#include "kit/Log.h"

namespace bw {

void FirmwareConfig::importFirmware(const std::filesystem::path& package) {
    // Saying so is better than pretending the package was taken.
    KIT_LOG_WARNING("Firmware import is not available, package: " << package.string());
    postStatusMessage("Firmware import is not available yet.");
}

}  // namespace bw
