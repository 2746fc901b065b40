// devsim: runs one simulated device by hand and prints the port to open, until interrupted.
//
//   devsim kx2
//   devsim qpoi
//   devsim remote [--props N]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"

namespace {

volatile std::sig_atomic_t globInterrupted = 0;

void onSignal(int) {
    globInterrupted = 1;
}

int usage() {
    std::fprintf(stderr, "usage: devsim kx2 | qpoi | remote [--props N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string kind = argv[1];
    int props = 2;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--props") == 0 && i + 1 < argc) {
            props = std::atoi(argv[++i]);
            if (props < 0 || props > 31) return usage();
        } else {
            return usage();
        }
    }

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

    std::string shown = sim->portPath();
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
    while (!globInterrupted) {
        // A QPOI prop that restarts into its boot loader moves to a new port; say where.
        ::usleep(100000);
        const std::string path = sim->portPath();
        if (path != shown) {
            shown = path;
            std::printf("%s\n", shown.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
