// A KX2 prop's configuration over USB against the simulated prop: loads, applies on the device's
// worker with their status texts, and a prop unplugged while an apply runs.

#include "comm/UsbFactorySettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/FirmwareConfig.h"
#include "comm/Kx2Device.h"
#include "devsim/Kx2Sim.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::KxProp;
using Texts = std::vector<std::string>;

struct UsbRig {
    explicit UsbRig(KxProp::Options prop = {}) : sim(Kx2Sim::Options{.prop = prop}) {
        port = AbstractSerial::makePort(sim.portPath());
        EXPECT_TRUE(port);
        device = std::make_shared<Kx2Device>(port, sim.identification() + "\r\n",
                                             std::make_shared<FirmwareConfig>());
        settings = device->getFactorySettings();
    }
    Texts messages() const { return settings->getMessages()->all(); }
    void clearMessages() const {
        while (!settings->getMessages()->isEmpty()) settings->getMessages()->pop();
    }

    Kx2Sim sim;
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<Kx2Device> device;
    std::shared_ptr<UsbFactorySettings> settings;
    std::atomic<int> completions{0};
};

TEST(UsbConfigTest, ALoadReadsEveryParameterAndSingleReadsKeepKnownValues) {
    UsbRig rig;
    rig.device->refresh();  // opens the configuration and reads "buf-sz", "ustr", "pid"
    rig.device->waitIdle();
    EXPECT_EQ(rig.settings->getParams(KxFactorySettings::DEVICE_VALUES).size(), 3u);
    rig.sim.editProp([](KxProp& p) { p.setParam("ustr", "renamed"); });
    rig.settings->readParam("ustr");
    EXPECT_EQ(rig.settings->getValue("ustr"), "sim");  // known already

    rig.settings->load([&] { ++rig.completions; });
    rig.device->waitIdle();  // the reading runs on the prop's worker
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.messages(), (Texts{"Loading configuration from device...", "Configuration loaded"}));
    EXPECT_TRUE(rig.settings->isLoaded());
    EXPECT_EQ(rig.settings->getParams(KxFactorySettings::DEVICE_VALUES).size(), 161u);
    EXPECT_EQ(rig.settings->getValue("ustr"), "renamed");
    EXPECT_EQ(rig.settings->getParam("buf-sz"), "144");
}

TEST(UsbConfigTest, AnApplyWritesInKeyOrderOnTheWorkerAndReadsThePropBack) {
    UsbRig rig;
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    rig.clearMessages();
    rig.settings->setParam("vmin", "3.6");
    rig.settings->setParam("ustr", "New name");
    rig.settings->setStripSize(0, 100);
    rig.settings->setParam("buf-sz", "100");
    const std::size_t from = rig.sim.commands().size();
    rig.sim.delayNext("cw", 4, 400ms);  // each running text stays long enough to be seen on a busy machine
    rig.settings->apply([&] { ++rig.completions; });
    // "Applying 0 %" is posted before the call returns; the worker may already have replaced it with
    // the first step's text (on a single core it often has).
    const Texts first = rig.messages();
    EXPECT_TRUE(first == Texts{"Applying 0 %"} || first == Texts{"Applying 25 %"})
        << (first.empty() ? std::string("(none)") : first.front());
    for (const char* text : {"Applying 25 %", "Applying 50 %", "Applying 75 %", "Applying 100 %"}) {
        EXPECT_TRUE(rig.sim.waitFor([&] { return rig.messages() == Texts{text}; })) << text;
        // The apply holds the port: the driver's own commands wait for it.
        EXPECT_TRUE(rig.port->busy);
    }
    rig.device->waitIdle();
    EXPECT_FALSE(rig.port->busy);
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.messages(), (Texts{"Applying 100 %", "Applying 100 %",
                                     "Loading configuration from device...", "Configuration loaded"}));
    const Texts sent = rig.sim.commandsFrom(from);
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(Texts(sent.begin(), sent.begin() + 6),
              (Texts{"cw buf-sz=100", "cw ls0-sz=100", "cw ustr=New name", "cw vmin=3.6", "csf", "cu"}));
    const KxProp prop = rig.sim.prop();
    EXPECT_EQ(prop.param("ustr"), "New name");
    EXPECT_EQ(prop.param("buf-sz"), "100");
    EXPECT_EQ(prop.configSaves(), 1);
    EXPECT_TRUE(rig.settings->getChangedParams().empty());
    EXPECT_EQ(rig.settings->getParam("vmin", false), "3.6");
}

TEST(UsbConfigTest, NoChangesAndWritesThePropDropped) {
    UsbRig rig({.droppedWrites = -1});
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    rig.clearMessages();
    const std::size_t from = rig.sim.commands().size();
    rig.settings->apply([&] { ++rig.completions; });
    EXPECT_EQ(rig.messages(), Texts{"No changes for apply"});
    EXPECT_TRUE(rig.sim.commandsFrom(from).empty());
    EXPECT_EQ(rig.completions, 0);

    // The reload shows what the prop really holds: the dropped write is still a change.
    rig.settings->setParam("vmin", "3.6");
    rig.settings->apply([&] { ++rig.completions; });
    rig.device->waitIdle();
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.settings->getParam("vmin", false), "3.5");
    EXPECT_TRUE(rig.settings->getChangedParams().empty());  // the reload made the edits a copy again
}

TEST(UsbConfigTest, UnplugMidApplyStopsCleanly) {
    UsbRig rig;
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < 16; ++i) rig.settings->setVmn(n, i, 7);
    rig.sim.delayNext("cw", 40, 50ms);
    rig.settings->apply([&] { ++rig.completions; });
    ASSERT_TRUE(rig.sim.waitFor([&] { return rig.sim.prop().param("ls0-vmn.1") == "7"; }));
    rig.sim.unplug();
    const auto start = std::chrono::steady_clock::now();
    rig.device.reset();  // joins the worker, which ends the apply before its next command
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(rig.completions, 0);
    EXPECT_NE(rig.messages().back(), "Applying 100 %");
    EXPECT_LT(rig.sim.prop().configSaves(), 1);
    // The settings outlive their device: a new apply is not started.
    rig.settings->apply([&] { ++rig.completions; });
    EXPECT_EQ(rig.completions, 0);
}

// A silent prop holds nobody: the load returns at once and ends with a failure the dialog shows.
TEST(UsbConfigTest, ALoadFromASilentPropReturnsAtOnceAndFails) {
    UsbRig rig;
    rig.device->refresh();
    rig.device->waitIdle();
    rig.clearMessages();
    rig.sim.setSilent(true);
    const auto start = std::chrono::steady_clock::now();
    rig.settings->load([&] { ++rig.completions; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    rig.device->waitIdle();
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.messages(),
              (Texts{"Loading configuration from device...", "Loading configuration failed"}));
    EXPECT_FALSE(rig.settings->isLoaded());
}

}  // namespace
}  // namespace bw
