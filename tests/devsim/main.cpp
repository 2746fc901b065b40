// devsim: runs one simulated device by hand and prints the port to open, until interrupted.
//
//   devsim [--ports-file FILE] kx2 [--pid ID] [--layout LAYOUT]
//   devsim [--ports-file FILE] qpoi
//   devsim [--ports-file FILE] remote [--props N] [--boot] [--update-mode]
//   ... [--misbehave MODE]
//
// --boot starts the remote in its boot loader, as holding its buttons 1 and 4 while switching it on
// does, ready for its own firmware update. --update-mode puts its first paired prop (a KX2 prop) in
// update mode, as ten clicks of the prop's button do, so the wizard's KX2 update finds it.
//
// MODE makes the device misbehave on purpose: for kx2 "bare-header" (the upload header is answered with
// bare line ends) or "refuse-header" (the upload header is refused with the error line "E7"), for qpoi
// "stream" (endless bytes after the bank list), "late" (the identification 150 ms late), "unplug"
// (unplugged a few bytes into the second show it is sent), or a firmware update's faults:
// "ignore-restart" (the prop ignores the restart into its boot loader), "no-boot-port" (it leaves the
// bus and no boot loader comes), "silent-boot" (the boot loader never greets), "boot02" (a boot loader
// that greets "BOOT02"), "boot-error" (every record is answered "ERROR"), "boot-stream" (endless "OK"
// lines after the first record); for remote "flood" (endless pairing reports while pairing),
// "offset-zero" (every upload block acknowledged with next offset 0), "many-props" (10,000 paired
// props) or "ns" (a paired-prop count of 4.4e29).
//
// --pid gives the KX2 prop another product id, either as the program shows it ("F030") or as the
// prop's "pid" parameter holds it ("0x46303330"); without it the prop is the club prop "F020".
// With --ports-file the device's port is also listed in FILE (and taken out again at the end); a
// program started with SHOWCRAFT_EXTRA_PORTS=FILE then finds the device as if it were plugged in.
//
// --layout sets up the KX2 prop's LED outputs otherwise than its one strip of 144 LEDs without
// segments: "empty-first" (strip 0 without LEDs in front of strip 1, whose one segment maps addresses
// 0 to 143) or "shared" (strips 0 and 1 of 72 LEDs each on the same addresses 0 to 71, one picture
// shown twice). The prop reports them as they are, as a prop set up that way does.
//
// SIGUSR1 makes the device fall silent and, sent again, answer again (kill -USR1 <pid>).
//
// While it runs, devsim prints every command line the device receives ("<- ...") and, whenever it
// changes, what the device stores ("stored: ..."): its shows, and a KX2 prop's configuration
// parameters as "stored: key=value" when they change, so a run by hand shows what reached the device.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// SIGUSR1 makes the device fall silent (it still takes commands, it answers nothing), and speak again.
volatile std::sig_atomic_t globSilenceToggles = 0;

void onSilenceSignal(int) {
    globSilenceToggles = globSilenceToggles + 1;
}

// What the device stores now, one line per show, for the by-hand record.
std::vector<std::string> storedShows(const bw::devsim::DeviceSim& sim) {
    std::vector<std::string> lines;
    auto kxBanks = [&lines](const std::string& owner, const bw::devsim::KxProp& prop) {
        for (int bank = 0; bank < 4; ++bank) {
            if (const auto* show = prop.bankShow(bank)) {
                lines.push_back(owner + " bank " + std::to_string(bank + 1) + ": \"" + show->name +
                                "\" uid " + show->uid + ", " + std::to_string(show->bytes.size()) + " bytes");
            }
        }
    };
    if (const auto* kx2 = dynamic_cast<const bw::devsim::Kx2Sim*>(&sim)) {
        kxBanks("KX2", kx2->prop());
    } else if (const auto* qpoi = dynamic_cast<const bw::devsim::QpoiSim*>(&sim)) {
        const auto banks = qpoi->banks();
        for (std::size_t bank = 0; bank < banks.size(); ++bank) {
            if (banks[bank].name.empty() && banks[bank].script.empty()) continue;
            lines.push_back("QPOI bank " + std::to_string(bank + 1) + ": \"" + banks[bank].name + "\", " +
                            std::to_string(banks[bank].script.size()) + " bytes of script");
        }
    } else if (const auto* remote = dynamic_cast<const bw::devsim::RemoteSim*>(&sim)) {
        for (const auto& prop : remote->props()) kxBanks("paired prop " + prop.address(), prop.prop());
    }
    return lines;
}

// The configuration parameters a KX2 prop stores, for the by-hand record of what an apply changed;
// empty for other devices.
std::map<std::string, std::string> storedParams(const bw::devsim::DeviceSim& sim) {
    if (const auto* kx2 = dynamic_cast<const bw::devsim::Kx2Sim*>(&sim)) return kx2->prop().params();
    return {};
}

// A command line as printed: binary bytes escaped, long lines cut.
std::string printable(const std::string& line) {
    std::string out;
    for (unsigned char c : line) {
        if (out.size() >= 100) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: devsim [--ports-file FILE] kx2 [--pid ID] [--layout empty-first|shared] | qpoi | "
                 "remote [--props N] [--boot] [--update-mode] [--misbehave MODE]\n");
    return 2;
}

// The product id text from "--pid": up to four characters as shown, or "0x" and the hexadecimal word
// of the "pid" parameter, whose bytes are the characters from the highest one. Empty when malformed.
std::string productId(const std::string& arg) {
    if (!arg.starts_with("0x")) return arg.size() <= 4 ? arg : std::string();
    char* end = nullptr;
    const unsigned long word = std::strtoul(arg.c_str() + 2, &end, 16);
    if (arg.size() < 3 || arg.size() > 10 || *end != '\0') return {};
    std::string id;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char c = static_cast<char>((word >> shift) & 0xFF); c != '\0') id += c;
    return id;
}

// The parameters of a layout named by "--layout"; empty for a name it does not know.
std::vector<std::pair<std::string, std::string>> layoutParams(const std::string& name) {
    if (name == "empty-first")
        return {{"ls0-sz", "0"},
                {"ls1-sz", "144"},
                {"ls1-vmn.0", "144"},
                {"ls1-vmf.0", "0"},
                {"ls1-vmt.0", "143"}};
    if (name == "shared")
        return {{"buf-sz", "72"},    {"ls0-sz", "72"},    {"ls0-vmn.0", "72"},
                {"ls0-vmf.0", "0"},  {"ls0-vmt.0", "71"}, {"ls1-sz", "72"},
                {"ls1-vmn.0", "72"}, {"ls1-vmf.0", "0"},  {"ls1-vmt.0", "71"}};
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string kind;
    std::string portsFile;
    int props = 2;
    std::string pid;
    std::string layout;
    bool boot = false;
    bool updateMode = false;
    std::string misbehave;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--misbehave") == 0 && i + 1 < argc) {
            misbehave = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--pid") == 0 && i + 1 < argc) {
            pid = productId(argv[++i]);
            if (pid.empty()) return usage();
        } else if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
            layout = argv[++i];
            if (layoutParams(layout).empty()) return usage();
        } else if (std::strcmp(argv[i], "--props") == 0 && i + 1 < argc) {
            props = std::atoi(argv[++i]);
            if (props < 0 || props > 31) return usage();
        } else if (std::strcmp(argv[i], "--boot") == 0) {
            boot = true;
        } else if (std::strcmp(argv[i], "--update-mode") == 0) {
            updateMode = true;
        } else if (std::strcmp(argv[i], "--ports-file") == 0 && i + 1 < argc) {
            portsFile = argv[++i];
        } else if (kind.empty() && argv[i][0] != '-') {
            kind = argv[i];
        } else {
            return usage();
        }
    }
    if (kind.empty() || ((!pid.empty() || !layout.empty()) && kind != "kx2")) return usage();
    if ((boot || updateMode) && kind != "remote") return usage();
    if (updateMode && props < 1) return usage();

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onSilenceSignal);

    std::unique_ptr<bw::devsim::DeviceSim> sim;
    try {
        if (kind == "kx2") {
            bw::devsim::Kx2Sim::Options options;
            if (!pid.empty()) options.prop.pid = pid;
            auto kx2 = std::make_unique<bw::devsim::Kx2Sim>(options);
            kx2->editProp([&layout](bw::devsim::KxProp& prop) {
                for (const auto& [key, value] : layoutParams(layout)) prop.setParam(key, value);
            });
            if (misbehave == "bare-header") {
                kx2->failNext("fW e", 1 << 30, "\r\n");
            } else if (misbehave == "refuse-header") {
                kx2->failNext("fW e", 1 << 30, "E7");
            } else if (!misbehave.empty()) {
                return usage();
            }
            sim = std::move(kx2);
        } else if (kind == "qpoi") {
            bw::devsim::QpoiSim::Options options;
            options.ignoreRestart = misbehave == "ignore-restart";
            options.bootPortAppears = misbehave != "no-boot-port";
            if (misbehave == "silent-boot") options.bootGreeting.clear();
            if (misbehave == "boot02") options.bootGreeting = "BOOT02\r\n";
            if (misbehave == "boot-error") options.recordRefusal = "ERROR\r\n";
            auto qpoi = std::make_unique<bw::devsim::QpoiSim>(options);
            const bool updateFault = misbehave == "ignore-restart" || misbehave == "no-boot-port" ||
                                     misbehave == "silent-boot" || misbehave == "boot02";
            if (misbehave == "boot-error") {
                qpoi->refuseNextRecords(1 << 30);
            } else if (misbehave == "boot-stream") {
                qpoi->streamAfter(":");
            } else if (updateFault) {
                // Set in the options above.
            } else if (misbehave == "stream") {
                qpoi->streamAfter("d");
            } else if (misbehave == "late") {
                qpoi->setIdentificationDelay(std::chrono::milliseconds(150));
            } else if (misbehave == "unplug") {
                qpoi->unplugDuring("w", 64, 1);
            } else if (!misbehave.empty()) {
                return usage();
            }
            sim = std::move(qpoi);
        } else if (kind == "remote") {
            bw::devsim::RemoteSim::Options options;
            options.props = misbehave == "many-props" ? 10'000 : props;
            auto remote = std::make_unique<bw::devsim::RemoteSim>(options);
            if (misbehave == "flood") {
                remote->floodPairing(true);
            } else if (misbehave == "offset-zero") {
                remote->dropNextBlocks(1 << 30);
            } else if (misbehave == "ns") {
                remote->setReportedPropCount("4.4e29");
            } else if (!misbehave.empty() && misbehave != "many-props") {
                return usage();
            }
            if (updateMode) {
                // A KX2 prop with a new boot loader (family digit 3) as recent as the simulator package's,
                // so that its update sends the application straight away.
                bw::devsim::RemoteSim::UpdateTarget target;
                const std::string address = bw::devsim::RemoteSim::defaultProp(0).address;
                target.uid = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
                target.cpuId = 0x13000000;
                target.bootloaderVersion = 0x2A6A;
                target.propAddress = address;
                remote->setUpdateTarget(target);
            }
            if (boot) remote->enterBootMode();
            sim = std::move(remote);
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
    std::size_t commandsShown = 0;
    std::vector<std::string> storedShown;
    std::map<std::string, std::string> paramsShown = storedParams(*sim);
    try {
        int silenceToggles = 0;
        while (!globInterrupted) {
            if (globSilenceToggles != silenceToggles) {
                silenceToggles = globSilenceToggles;
                sim->setSilent(silenceToggles % 2 == 1);
                std::printf("silent: %s\n", silenceToggles % 2 == 1 ? "yes" : "no");
            }
            for (const auto& command : sim->commandsFrom(commandsShown)) {
                std::printf("<- %s\n", printable(command).c_str());
                ++commandsShown;
            }
            if (const auto params = storedParams(*sim); params != paramsShown) {
                for (const auto& [key, value] : params)
                    if (const auto was = paramsShown.find(key);
                        was == paramsShown.end() || was->second != value)
                        std::printf("stored: %s=%s\n", printable(key).c_str(), printable(value).c_str());
                paramsShown = params;
            }
            const auto stored = storedShows(*sim);
            if (stored != storedShown) {
                storedShown = stored;
                std::printf("stored:%s\n", stored.empty() ? " nothing" : "");
                for (const auto& line : stored) std::printf("  %s\n", line.c_str());
            }
            // A QPOI prop that restarts into its boot loader moves to a new port; say where.
            const std::string path = sim->isUnplugged() ? std::string() : sim->portPath();
            if (path != shown) {
                shown = path;
                std::printf("%s\n", shown.empty() ? "(unplugged)" : shown.c_str());
                std::fflush(stdout);
                if (listing) listing->setPort(shown);
            }
            std::fflush(stdout);
            ::usleep(100000);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "devsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
