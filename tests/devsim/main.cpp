// devsim: runs one simulated device by hand and prints the port to open, until interrupted.
//
//   devsim [--ports-file FILE] kx2
//   devsim [--ports-file FILE] qpoi
//   devsim [--ports-file FILE] remote [--props N]
//
// With --ports-file the device's port is also listed in FILE (and taken out again at the end); a
// program started with SHOWCRAFT_EXTRA_PORTS=FILE then finds the device as if it were plugged in.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "devsim/Kx2Sim.h"
#include "devsim/PortsFile.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "kit/Serial.h"

namespace {

volatile std::sig_atomic_t globInterrupted = 0;

void onSignal(int) {
    globInterrupted = 1;
}

int usage() {
    std::fprintf(stderr, "usage: devsim [--ports-file FILE] kx2 | qpoi | remote [--props N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind;
    std::string portsFile;
    int props = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--props") == 0 && i + 1 < argc) {
            props = std::atoi(argv[++i]);
            if (props < 0 || props > 31) return usage();
        } else if (std::strcmp(argv[i], "--ports-file") == 0 && i + 1 < argc) {
            portsFile = argv[++i];
        } else if (kind.empty() && argv[i][0] != '-') {
            kind = argv[i];
        } else {
            return usage();
        }
    }
    if (kind.empty()) return usage();

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::unique_ptr<bw::devsim::DeviceSim> sim;
    try {
        if (kind == "kx2") {
            sim = std::make_unique<bw::devsim::Kx2Sim>();
        } else if (kind == "qpoi") {
            sim = std::make_unique<bw::devsim::QpoiSim>();
        } else if (kind == "remote") {
            bw::devsim::RemoteSim::Options options;
            options.props = props;
            sim = std::make_unique<bw::devsim::RemoteSim>(options);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 1;
    }

    // The ids the program recognises the device kind by.
    const std::string hardwareId = kind == "remote" ? kit::serial::usbHardwareId(0x04D8, 0x00DF, "DEVSIM")
                                                    : kit::serial::usbHardwareId(0x7C2E, 0x1026, "DEVSIM");
    std::unique_ptr<bw::devsim::PortsFile> listing;
    if (!portsFile.empty())
        listing = std::make_unique<bw::devsim::PortsFile>(portsFile, hardwareId, "devsim " + kind);

    std::string shown;
    try {
        while (!globInterrupted) {
            // A QPOI prop that restarts into its boot loader moves to a new port; say where.
            const std::string path = sim->isUnplugged() ? std::string() : sim->portPath();
            if (path != shown) {
                shown = path;
                std::printf("%s\n", shown.empty() ? "(unplugged)" : shown.c_str());
                std::fflush(stdout);
                if (listing) listing->setPort(shown);
            }
            ::usleep(100000);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
