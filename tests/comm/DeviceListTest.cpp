/*
 * Runs a live device list against simulated props and remotes on fake ports. The scan runs on its
 * own thread, so each check waits with eventually. The tests cover which ports are opened by their
 * USB hardware id, how scan passes probe, keep, reopen and drop devices, how upload and service
 * handle lists are built and filtered, and that a prop that never stops sending holds neither the
 * scan nor the shutdown. FakePorts is created before the list in every test, and fastScanTiming
 * keeps passes short. Opening a dialog forces a pass, which tests use to trigger one on demand.
 */
#include "comm/DeviceList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/DeviceHandle.h"
#include "comm/Kx2Device.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "core/Globals.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "support/DeviceScanSupport.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::QpoiSim;
using devsim::RemoteSim;

using test::eventually;
using test::FakePorts;
// Hardware ids that FakePorts gives to a plugged port, recognised as a prop and as a remote
// respectively.
constexpr const char* PROP_ID = FakePorts::PROP_ID;
constexpr const char* REMOTE_ID = FakePorts::REMOTE_ID;

// Counts exact matches in a simulator's command log; this shows whether a probe was repeated.
int countOf(const std::vector<std::string>& commands, const std::string& command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// A vendor and product pair must match exactly and case-sensitively, but it may sit anywhere in
// the id. A known vendor with the wrong product matches neither kind.
TEST(DeviceListTest, MatchesUsbIdsExactlyAnywhereInTheHardwareId) {
    struct Case {
        const char* hardwareId;
        bool prop;
        bool remote;
    };
    const Case cases[] = {
        {"USB\\VID_7C2E&PID_1026\\5&1", true, false},
        {"xx USB\\VID_1A86&PID_7523 yy", false, true},
        {"USB\\VID_04B4&PID_0102", false, true},
        {"USB\\VID_04D8&PID_00DF", false, true},
        {"USB\\VID_7c2e&PID_1026", false, false},
        {"USB\\VID_04D8&PID_0102", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceList::isQpoiOrKx2(c.hardwareId), c.prop) << c.hardwareId;
        EXPECT_EQ(DeviceList::isKxRemote(c.hardwareId), c.remote) << c.hardwareId;
    }
    EXPECT_TRUE(DeviceList::matchVidPid("04D8", "00DF", "USB\\VID_04D8&PID_00DF"));
}

TEST(DeviceListTest, DevicesAppearWhenPluggedAndLeaveWhenUnplugged) {
    FakePorts ports;
    Kx2Sim kx2;
    QpoiSim qpoi;
    RemoteSim remote;
    DeviceList devices(nullptr, test::fastScanTiming());
    // With no ports listed, no pass completes within 50 ms.
    EXPECT_FALSE(devices.waitForScan(50ms));  // no port, no pass

    // The flag is global, so it is reset here to make sure only this list's pass can set it.
    globPlayableDevices = false;  // whatever an earlier test left
    ports.plug(kx2.portPath(), PROP_ID);
    ports.plug(qpoi.portPath(), PROP_ID);
    ports.plug(remote.portPath(), REMOTE_ID);
    // Its id matches neither kind, so this path is never opened.
    ports.plug("/dev/does-not-matter", "USB\\VID_1234&PID_5678");  // other ids: never opened
    ASSERT_TRUE(eventually([&] {
        return devices.getKx2Devices().size() == 1 && devices.getQpoiDevices().size() == 1 &&
               devices.getRemoteDevices().size() == 1;
    }));
    const auto kx2Device = devices.getKx2Devices().front();
    const auto qpoiDevice = devices.getQpoiDevices().front();
    // The pass tells that something can play once it has refreshed every new device, the remote too.
    ASSERT_TRUE(eventually(
        [&] { return kx2Device->isInitialized() && qpoiDevice->isInitialized() && globPlayableDevices; }));
    EXPECT_EQ(kx2Device->getPortName(), kx2.portPath());

    // Props are probed with "v"; a remote never is.
    EXPECT_EQ(kx2.commands().front(), "v");
    EXPECT_EQ(qpoi.commands().front(), "v");
    // The remote is asked after it is opened, so its log has to be waited for before the first
    // command is checked.
    ASSERT_TRUE(eventually([&] { return !remote.commands().empty(); }));
    EXPECT_EQ(remote.commands().front(), "minfo");
    EXPECT_EQ(countOf(remote.commands(), "v"), 0);

    // A device found once is not probed again on later passes.
    const int probes = countOf(kx2.commands(), "v");
    const int passes = devices.getScanCount();
    devices.setOpenedDialog();
    ASSERT_TRUE(eventually([&] { return devices.getScanCount() > passes; }));
    devices.setClosedDialog();
    EXPECT_EQ(countOf(kx2.commands(), "v"), probes);

    // Unplugging removes only that device, and the other two stay listed.
    ports.unplug(kx2.portPath());
    ASSERT_TRUE(eventually([&] { return devices.getKx2Devices().empty(); }));
    EXPECT_EQ(devices.getQpoiDevices().size(), 1u);
    EXPECT_EQ(devices.getRemoteDevices().size(), 1u);
}

// A port with a prop id that gives no prop identification is not listed, and every later pass
// probes it again; three probes prove the retries happen.
TEST(DeviceListTest, AnUnrecognisedPropPortIsProbedAgainUntilItAnswers) {
    FakePorts ports;
    RemoteSim stranger;  // answers "v" with nothing a prop would say
    DeviceList devices(nullptr, test::fastScanTiming());
    ports.plug(stranger.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return countOf(stranger.commands(), "v") >= 3; }));
    EXPECT_TRUE(devices.getDevices().empty());
}

// The probe waits out a 150 ms delay in identification, so one "v" is enough and no second probe
// is sent.
TEST(DeviceListTest, APropThatIdentifiesLateIsRecognisedAtTheFirstProbe) {
    FakePorts ports;
    QpoiSim qpoi;
    qpoi.setIdentificationDelay(150ms);
    DeviceList devices(nullptr, test::fastScanTiming());
    ports.plug(qpoi.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return devices.getQpoiDevices().size() == 1; }));
    EXPECT_EQ(devices.getQpoiDevices().front()->getModelName(), "Qpoi V4 CLASSIC");
    EXPECT_EQ(countOf(qpoi.commands(), "v"), 1);
}

TEST(DeviceListTest, AStreamingPropHoldsNeitherTheScanNorTheShutdown) {
    FakePorts ports;
    QpoiSim qpoi;
    qpoi.streamAfter("d");  // from its first bank list on, the prop never stops sending
    auto devices = std::make_unique<DeviceList>(nullptr, test::fastScanTiming());
    ports.plug(qpoi.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return qpoi.streaming(); }));
    // Other devices still come and go.
    Kx2Sim kx2;
    ports.plug(kx2.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return devices->getKx2Devices().size() == 1; }));
    ports.unplug(kx2.portPath());
    ASSERT_TRUE(eventually([&] { return devices->getKx2Devices().empty(); }));
    // Destroying the list with the prop still streaming must finish within the test's wait limit.
    EXPECT_LT(test::timeToRelease(devices), test::WAIT_LIMIT);
}

// A port that failed while still listed (a write that stalled, a read error) is opened and identified
// again on the next pass, and a silent prop never holds the scan of a prop plugged beside it.
TEST(DeviceListTest, AFailedPortIsReopenedAndASilentPropHoldsNoOtherProp) {
    FakePorts ports;
    Kx2Sim kx2;
    DeviceList devices(nullptr, test::fastScanTiming());
    ports.plug(kx2.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] {
        const auto found = devices.getKx2Devices();
        return found.size() == 1 && found[0]->isInitialized();
    }));
    const auto first = devices.getKx2Devices().front();
    // Closing the serial link fails the port while its path stays plugged. The next pass must
    // build a new device object, which the pointer comparison below checks.
    first->getPort()->getSerial()->close();  // the port fails; its path stays listed
    ASSERT_FALSE(first->getPort()->isOpen());
    devices.setOpenedDialog();  // a pass
    ASSERT_TRUE(eventually([&] {
        const auto found = devices.getKx2Devices();
        return found.size() == 1 && found[0] != first && found[0]->isInitialized();
    }));
    devices.setClosedDialog();
    EXPECT_TRUE(devices.getKx2Devices().front()->getPort()->isOpen());

    // A prop that answers its probe and then leaves its reading waiting is read on its own worker; the
    // scan goes on. The prop takes the reading's first command only once the prop plugged beside it has
    // been found: a reading on the scan thread would hold the scan until then, and nothing would be.
    std::atomic<bool> asked{false};
    std::promise<void> found;
    Kx2Sim silent;
    // The watcher blocks on "trn" until the Qpoi has been found. If this reading ran on the scan
    // thread, no further pass could find the Qpoi, and the wait would only end at WAIT_LIMIT.
    silent.watchLines([&asked, held = found.get_future().share()](const std::string& line) {
        if (line != "trn") return;
        asked = true;
        held.wait_for(test::WAIT_LIMIT);
    });
    ports.plug(silent.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return devices.getKx2Devices().size() == 2 && asked; }));
    QpoiSim qpoi;
    ports.plug(qpoi.portPath(), PROP_ID);
    EXPECT_TRUE(eventually([&] {
        const auto props = devices.getQpoiDevices();
        return props.size() == 1 && props[0]->isInitialized();
    }));
    // While the watcher holds it, "trn" has not reached the command log.
    EXPECT_EQ(countOf(silent.commands(), "trn"), 0);
    // Releases the held watcher, so the simulator does not sit out its full wait when the test
    // ends.
    found.set_value();
}

TEST(DeviceListTest, SeveralPropsOfOneModelAreSeparateDevicesWithHandlesThatOutliveThem) {
    FakePorts ports;
    Kx2Sim first;
    Kx2Sim second;
    DeviceList devices(nullptr, test::fastScanTiming());
    ports.plug(first.portPath(), PROP_ID);
    ports.plug(second.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return devices.getKx2Devices().size() == 2; }));
    // Each prop of the same model gets its own device and its own upload handle.
    ASSERT_EQ(devices.countUploadHandles(), 2);

    auto handles = devices.getUploadHandles();
    handles[0]->select();
    EXPECT_EQ(devices.getSelectedKx2Devices().size(), 1u);
    ASSERT_EQ(devices.getUploadTargets().size(), 1u);
    handles[0]->setWaiting();  // a waiting device is no upload target
    EXPECT_TRUE(devices.getUploadTargets().empty());
    EXPECT_EQ(handles[0]->getStatusCode(), DeviceHandle::STATUS_WAITING);
    handles[0]->stopWaiting();

    // A stale handle keeps working on its detached device after the prop went.
    ports.unplug(devices.getKx2Devices().front()->getPortName());
    ASSERT_TRUE(eventually([&] { return devices.getKx2Devices().size() == 1; }));
    EXPECT_TRUE(handles[0]->isSelected());
    EXPECT_TRUE(devices.getUploadTargets().empty());  // the selected prop is gone
    // Deselecting also works through the stale handle.
    handles[0]->deselect();
}

TEST(DeviceListTest, ServiceListGroupsRemotesAndMarksGroupEnds) {
    FakePorts ports;
    Kx2Sim kx2;
    RemoteSim first;
    RemoteSim::Options single;
    single.props = 1;
    RemoteSim second(single);
    DeviceList devices(nullptr, test::fastScanTiming());
    ports.plug(kx2.portPath(), PROP_ID);
    ports.plug(first.portPath(), REMOTE_ID);
    // A second remote id is recognised as well. This remote has one prop where the default has
    // two.
    ports.plug(second.portPath(), "USB\\VID_1A86&PID_7523");
    ASSERT_TRUE(eventually([&] {
        const auto remotes = devices.getRemoteDevices();
        return devices.getKx2Devices().size() == 1 && remotes.size() == 2 &&
               remotes[0]->getAllSlaves().size() == 2 && remotes[1]->getAllSlaves().size() == 1;
    }));
    // One KX2, a first remote with two slaves (3 entries) and a second with one slave (2 entries)
    // make 6.
    EXPECT_EQ(devices.countServiceHandles(), 1 + 3 + 2);

    const auto list = devices.getServiceHandles();
    ASSERT_EQ(list.size(), 6u);
    std::vector<bool> ends;
    for (const auto& handle : list) ends.push_back(handle->groupEnd);
    // The last entry of each group is marked when another group follows it. The final group
    // carries no mark, which is why the single USB entry below is unmarked.
    EXPECT_EQ(ends, (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_TRUE(list[0]->isKx2());
    EXPECT_TRUE(list[1]->isMaster());
    EXPECT_EQ(list[4]->getName(), "> Remote control 2");
    EXPECT_TRUE(list[2]->isSlave());

    devices.usbFilter = true;
    const auto usbOnly = devices.getServiceHandles();
    ASSERT_EQ(usbOnly.size(), 1u);
    EXPECT_FALSE(usbOnly[0]->groupEnd);
    devices.clearServiceFilter();
    // A remote's own filter keeps only its master and its slave. The count ignores filters and
    // stays at 6.
    devices.getRemoteDevices()[1]->serviceFilter = true;
    const auto secondOnly = devices.getServiceHandles();
    ASSERT_EQ(secondOnly.size(), 2u);
    EXPECT_EQ(secondOnly[0]->getName(), "> Remote control 2");
    EXPECT_EQ(devices.countServiceHandles(), 6);
    devices.clearServiceFilter();

    // Selecting a slave entry makes it the selected service handle, and clearing the selection
    // leaves none.
    list[2]->setServiceSelected();
    EXPECT_TRUE(devices.getSelectedServiceHandle());
    devices.clearServiceSelection();
    EXPECT_FALSE(devices.getSelectedServiceHandle());
}

TEST(DeviceListTest, DialogCountNeverGoesBelowZero) {
    FakePorts ports;
    DeviceList devices(nullptr, test::fastScanTiming());
    // Closing with no dialog open leaves the count at zero instead of going negative.
    devices.setClosedDialog();
    EXPECT_EQ(devices.getOpenDialogCount(), 0);
    const int passes = devices.getScanCount();
    devices.setOpenedDialog();
    devices.setOpenedDialog();
    devices.setClosedDialog();
    EXPECT_EQ(devices.getOpenDialogCount(), 1);
    devices.setOpenedDialog();  // an open dialog forces a pass even without ports
    EXPECT_TRUE(eventually([&] { return devices.getScanCount() > passes; }));
}

TEST(DeviceListTest, QpoiChosenForFirmwareUpdateIsMarkedOnce) {
    FakePorts ports;
    QpoiSim first;
    QpoiSim second;
    DeviceList devices(nullptr, test::fastScanTiming());
    // With no Qpoi listed there is nothing to choose.
    EXPECT_FALSE(devices.getQpoiForFwUpdate());
    ports.plug(first.portPath(), PROP_ID);
    ports.plug(second.portPath(), PROP_ID);
    ASSERT_TRUE(eventually([&] { return devices.getQpoiDevices().size() == 2; }));
    // The first listed Qpoi is chosen and marked, later calls return the same one, and the other
    // Qpoi stays unmarked.
    const auto chosen = devices.getQpoiForFwUpdate();
    EXPECT_EQ(chosen, devices.getQpoiDevices().front());
    EXPECT_EQ(devices.getQpoiForFwUpdate(), chosen);
    EXPECT_FALSE(devices.getQpoiDevices()[1]->updateMark);
}

TEST(DeviceListTest, ShutdownWithDevicesConnectedIsQuick) {
    FakePorts ports;
    Kx2Sim kx2;
    RemoteSim remote;
    auto devices = std::make_unique<DeviceList>(nullptr, test::fastScanTiming());
    ports.plug(kx2.portPath(), PROP_ID);
    ports.plug(remote.portPath(), REMOTE_ID);
    ASSERT_TRUE(eventually([&] { return devices->getDevices().size() == 2; }));
    // The list is released with a prop and a remote still connected, and must finish within the
    // wait limit.
    EXPECT_LT(test::timeToRelease(devices), test::WAIT_LIMIT);
}

}  // namespace
}  // namespace bw
