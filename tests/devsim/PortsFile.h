#pragma once
// One simulated device's line in an extra-ports file ("path<TAB>hardware id<TAB>description"), which the
// program reads at every port listing when SHOWCRAFT_EXTRA_PORTS names the file. Several simulators may
// share a file: each rewrites only its own line under a lock on "<file>.lock", and every rewrite
// replaces the file in one step, so that a listing never reads half a file.
//
// One thread at a time; the destructor takes the line out again.

#include <string>

namespace bw::devsim {

class PortsFile {
public:
    PortsFile(std::string file, std::string hardwareId, std::string description);
    ~PortsFile();
    PortsFile(const PortsFile&) = delete;
    PortsFile& operator=(const PortsFile&) = delete;

    // Lists the device under `path` (replacing its earlier line); "" takes the line out (unplugged).
    // Throws std::runtime_error when the file cannot be written.
    void setPort(const std::string& path);

private:
    std::string file_;
    std::string hardwareId_;
    std::string description_;
    std::string listed_;  // the path of this device's line in the file, "" when none
};

}  // namespace bw::devsim
