// A KX2 prop's configuration over USB against the simulated prop: loads, applies on the device's
// worker with their status texts, and a prop unplugged while an apply runs.

#include "comm/UsbFactorySettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/FirmwareConfig.h"
#include "comm/Kx2Device.h"
#include "devsim/Kx2Sim.h"
#include "support/AnswerWait.h"
#include "support/Eventually.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::KxProp;
using Texts = std::vector<std::string>;

// The driver looks for each answer once the simulated prop has given it whole (see AnswerWait), so
// that its one-second window for the answer holds on a loaded machine too.
struct UsbRig {
    explicit UsbRig(KxProp::Options prop = {}) : sim(Kx2Sim::Options{.prop = prop}) {
        port = test::openWaitingForAnswers(sim.portPath());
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
    // What the dialog reads, and whether the port is held, as each write reaches the prop: the running
    // text of a write stays until the prop has answered it. The prop takes the first write only once
    // the test has read what the call left, so that the worker cannot be further along by then.
    std::mutex mutex;
    std::vector<std::pair<Texts, bool>> atWrites;
    std::promise<void> looked;
    rig.sim.watchLines([&, lookedAt = looked.get_future().share()](const std::string& line) {
        if (line.rfind("cw ", 0) != 0) return;
        {
            std::lock_guard lock(mutex);
            atWrites.emplace_back(rig.messages(), rig.port->busy.load());
        }
        lookedAt.wait_for(test::WAIT_LIMIT);
    });
    rig.settings->apply([&] { ++rig.completions; });
    // "Applying 0 %" is posted before the call returns; the worker may already have replaced it with
    // the first step's text (on a single core it often has).
    const Texts first = rig.messages();
    looked.set_value();
    EXPECT_TRUE(first == Texts{"Applying 0 %"} || first == Texts{"Applying 25 %"})
        << (first.empty() ? std::string("(none)") : first.front());
    rig.device->waitIdle();
    rig.sim.watchArrivals({});
    {
        // The apply holds the port: the driver's own commands wait for it.
        std::lock_guard lock(mutex);
        EXPECT_EQ(atWrites, (std::vector<std::pair<Texts, bool>>{{{"Applying 25 %"}, true},
                                                                 {{"Applying 50 %"}, true},
                                                                 {{"Applying 75 %"}, true},
                                                                 {{"Applying 100 %"}, true}}));
    }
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
    // The cable is pulled as the third of 32 writes arrives.
    rig.sim.unplugDuring("cw", 0, 2);
    rig.settings->apply([&] { ++rig.completions; });
    ASSERT_TRUE(rig.sim.waitFor([&] { return rig.sim.isUnplugged(); }));
    EXPECT_EQ(rig.sim.prop().param("ls0-vmn.1"), "7");
    rig.device.reset();  // joins the worker, which ends the apply before its next command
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
    rig.settings->load([&] { ++rig.completions; });
    // It returned before the prop's answer was given up on: the failure comes later, from the worker.
    EXPECT_EQ(rig.completions, 0);
    rig.device->waitIdle();
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.messages(),
              (Texts{"Loading configuration from device...", "Loading configuration failed"}));
    EXPECT_FALSE(rig.settings->isLoaded());
}

// Whatever the prop answers to "cp", the load ends: with the parameters, or without them and with a
// reason that names the prop. Numbers past the layout's bounds are refused before anything computes
// with them.
TEST(UsbConfigTest, AFailedLoadKeepsAReasonThatNamesTheProp) {
    auto edit = [](std::string key, std::string value) {
        return [key, value](Kx2Sim& sim) {
            sim.editProp([&](KxProp& p) {
                p.setParam("ls0-vmn.0", "144");
                p.setParam(key, value);
            });
        };
    };
    auto failCp = [](std::string answer) { return [answer](Kx2Sim& sim) { sim.failNext("cp", 1, answer); }; };
    const struct {
        std::function<void(Kx2Sim&)> fault;
        std::string reason;
    } cases[] = {
        // An answer later than any wait of the tests, so that it never comes in time.
        {[](Kx2Sim& sim) { sim.delayNext("cp", 1, 10 * test::WAIT_LIMIT); }, "did not answer"},
        {[](Kx2Sim& sim) { sim.streamAfter("cp"); }, "sent a parameter list that did not end"},
        {failCp("OK"), "sent an empty parameter list"},
        {failCp("buf-sz 144\r\nustr\r\nOK"), "sent no readable parameter"},
        {failCp("E6"), "refused to list its parameters (E6)"},
        {edit("ls0-vmf.0", "2147483647"),
         "reported output 1, segment 1 from 2147483647 to 0 (addresses run from 0 to 65535)"},
        {edit("ls0-vmt.0", "-2147483648"),
         "reported output 1, segment 1 from 0 to -2147483648 (addresses run from 0 to 65535)"},
        {edit("ls0-vmn.0", "65537"), "reported output 1, segment 1 with 65537 LEDs (at most 65536)"},
        {edit("ls0-sz", "2147483647"), "reported output 1 with 2147483647 LEDs (at most 65536)"},
        {edit("buf-sz", "-2147483648"), "reported a resolution of -2147483648 (at most 65536)"},
    };
    for (const auto& c : cases) {
        UsbRig rig;
        rig.device->refresh();  // reads the prop's name, which the reasons give
        rig.device->waitIdle();
        c.fault(rig.sim);
        rig.settings->load([&] { ++rig.completions; });
        rig.device->waitIdle();
        EXPECT_EQ(rig.completions, 1) << c.reason;
        EXPECT_FALSE(rig.settings->isLoaded()) << c.reason;
        EXPECT_TRUE(rig.settings->getParams(KxFactorySettings::EDITED_VALUES).empty()) << c.reason;
        EXPECT_EQ(rig.settings->getLoadError(), "Sim prop " + c.reason);
        EXPECT_EQ(rig.messages().back(), "Loading configuration failed") << c.reason;
    }

    // A prop that answers again loads, and the reason goes.
    UsbRig rig;
    rig.sim.streamAfter("cp");
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    ASSERT_FALSE(rig.settings->getLoadError().empty());
    rig.sim.stopStreaming();
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    EXPECT_TRUE(rig.settings->isLoaded());
    EXPECT_EQ(rig.settings->getLoadError(), "");
}

TEST(UsbConfigTest, ARefreshRefusesAResolutionPastTheBound) {
    UsbRig rig;
    rig.sim.editProp([](KxProp& p) { p.setParam("buf-sz", "2147483647"); });
    rig.device->refresh();
    rig.device->waitIdle();
    EXPECT_EQ(rig.settings->getBufferSize(), -1) << "as unknown, not as a show of two billion pixels";
}

// The first write the prop refuses ends the apply before the configuration is saved, and says why.
TEST(UsbConfigTest, AnApplyThePropRefusesStopsUnsavedWithTheReason) {
    UsbRig rig;
    rig.device->refresh();
    rig.device->waitIdle();
    rig.settings->load(nullptr);
    rig.device->waitIdle();
    rig.settings->setParam("ustr", "New name");
    rig.settings->setParam("vmin", "3.6");
    rig.sim.failNext("cw ustr", 1, "E3");
    rig.settings->apply([&] { ++rig.completions; });
    rig.device->waitIdle();
    EXPECT_EQ(rig.completions, 1);
    EXPECT_EQ(rig.settings->getApplyError(), "Sim prop refused ustr (E3)");
    const KxProp prop = rig.sim.prop();
    EXPECT_EQ(prop.configSaves(), 0);
    EXPECT_EQ(prop.param("vmin"), "3.5") << "nothing written after the refusal";
    EXPECT_TRUE(rig.settings->isLoaded()) << "read back: the dialog shows what the prop holds";

    rig.settings->setParam("vmin", "3.6");
    rig.settings->apply(nullptr);
    rig.device->waitIdle();
    EXPECT_EQ(rig.settings->getApplyError(), "");
    EXPECT_EQ(rig.sim.prop().param("vmin"), "3.6");
}

}  // namespace
}  // namespace bw
