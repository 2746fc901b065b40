#pragma once
// The program's firmware package: the library of firmware images unpacked in the application-data
// folder, with its manifest. The device list owns the one package of the run.
//
// Stand-in until the device connection's firmware support lands: a dropped package is not unpacked
// yet; the user is told so. Main thread.

#include <atomic>
#include <filesystem>

namespace bw {

class FirmwareConfig {
public:
    FirmwareConfig() = default;
    virtual ~FirmwareConfig() = default;
    FirmwareConfig(const FirmwareConfig&) = delete;
    FirmwareConfig& operator=(const FirmwareConfig&) = delete;

    // Replaces the firmware library with the contents of a dropped package (".bfw").
    virtual void importFirmware(const std::filesystem::path& package);

    // The date (yyyymmdd) of the KX2 firmware in the package; a KX2 prop with an older firmware is
    // outdated. 0 while the package holds none. Any thread.
    int getKx2FirmwareDate() const { return kx2FirmwareDate_.load(); }
    void setKx2FirmwareDate(int date) { kx2FirmwareDate_ = date; }

private:
    std::atomic<int> kx2FirmwareDate_{0};
};

}  // namespace bw
