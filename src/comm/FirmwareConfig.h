#pragma once
// The program's firmware package: the library of firmware images unpacked in the application-data
// folder, with its manifest. The device list owns the one package of the run.
//
// Stand-in until the device connection's firmware support lands: a dropped package is not unpacked
// yet; the user is told so. Main thread.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bw {

class FirmwareConfig {
public:
    FirmwareConfig() = default;
    virtual ~FirmwareConfig() = default;
    FirmwareConfig(const FirmwareConfig&) = delete;
    FirmwareConfig& operator=(const FirmwareConfig&) = delete;

    // Replaces the firmware library with the contents of a dropped package (".bfw").
    virtual void importFirmware(const std::filesystem::path& package);
    // A newer QPOI prop (types 72, 136, 200) whose known firmware is older than the package's.
    bool isRemoteFirmwareOutdated(uint32_t) const { return false; }
    bool isPairedPropOutdated(uint32_t, const std::string&, uint32_t) const { return false; }
    bool isQpoiFirmwareOutdated(int typeCode, float version) const {
        return (typeCode == 72 || typeCode == 136 || typeCode == 200) && version > 0 && version < 0.45f;
    }
};

}  // namespace bw
