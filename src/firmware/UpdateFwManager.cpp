#include "firmware/UpdateFwManager.h"

#include <utility>

namespace bw {

UpdateFwManager::UpdateFwManager(std::shared_ptr<DeviceList> deviceList)
    : deviceList_(std::move(deviceList)) {}

}  // namespace bw
