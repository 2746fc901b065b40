/*
 * Exercises UploadManager end to end against simulated KX2 and QPOI props and a remote, all on
 * fake serial ports. The fixture installs a show compiler and builds a track list with one active
 * group. A DeviceList and an UploadManager that holds it share that track list. Each test plugs
 * simulators, runs frames until the scan has read them, selects the upload handles and calls
 * uploadTrackToBank. It then runs frames until the manager's relation count falls to zero and
 * checks what each simulator stored, the handle status codes and the messages reported to the
 * user.
 */
#include "show/UploadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteDevice.h"
#include "comm/ShowCompiler.h"
#include "comm/SlaveDevice.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "model/TrackList.h"
#include "show/DataCacheList.h"
#include "show/iQPOI.h"
#include "support/DeviceScanSupport.h"
#include "support/ShowTestSupport.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::QpoiSim;
using devsim::RemoteSim;
using test::FakePorts;

class UploadManagerTest : public test::ShowTest {
protected:
    // The track has two elements (0–500 and 1000–2000) in group "Spin", activated so that
    // uploadTrackToBank finds it; the manager is made last because it takes both the device list
    // and the track list.
    void SetUp() override {
        ShowTest::SetUp();
        // Uploads to KX2 props compile the show script, as the running program does.
        ShowCompiler::install([](const std::string& script) {
            // The compile error is passed through beside the data, so a failed compile reaches the
            // upload as a Result rather than an empty show.
            QpoiCompileResult result = iQPOI::compileScript(script);
            return ShowCompiler::Result{std::move(result.data), std::move(result.error)};
        });
        trackList = std::make_shared<TrackList>();
        track = makeTrack({test::ShowTestElement::make(0, 500), test::ShowTestElement::make(1000, 2000)});
        group = makeGroup("Spin", {track});
        trackList->getGroups().push_back(group);
        trackList->activateGroup(group, true);
        devices = std::make_shared<DeviceList>(nullptr, test::fastScanTiming());
        manager = std::make_shared<UploadManager>(devices, trackList);
    }
    void TearDown() override {
        // The manager goes first because it was given the device list, so the list is destroyed
        // when devices is reset; the compiler is then cleared so that no later test sees this
        // fixture's lambda.
        manager.reset();
        devices.reset();
        ShowCompiler::install(nullptr, nullptr);
        ShowTest::TearDown();
    }

    // Runs frames (device steps, then the manager) until the condition holds.
    template <class F>
    bool framesUntil(F condition, std::chrono::milliseconds limit = test::WAIT_LIMIT) {
        // The condition is checked before every frame, so one already true returns at once with no
        // frame run; false comes back only once the deadline has passed with the condition still
        // unmet.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            devices->update();
            manager->update();
            // Each frame steps the devices before the manager, so the manager sees this frame's
            // scan and port state.
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    template <class F>
    bool waitFor(F condition) {
        // The same loop with the default limit, used for waits on the scan rather than on the
        // upload.
        return framesUntil(condition);
    }

    // A show of many elements: several upload blocks for every kind of prop.
    void useLongShow() {
        std::vector<std::shared_ptr<test::ShowTestElement>> elements;
        // Forty elements, each 200 ms long and starting every 250 ms: element 39 runs from 9750 to
        // 9950.
        for (int i = 0; i < 40; ++i) elements.push_back(test::ShowTestElement::make(i * 250, i * 250 + 200));
        track = makeTrack(Elements(elements.begin(), elements.end()));
        group = makeGroup("Long", {track});
        trackList->getGroups().push_back(group);
        trackList->activateGroup(group, true);
    }

    // The scan found the one KX2 prop and read it.
    bool oneKx2Ready() {
        // Exactly one KX2 device is required, so a second device found by the scan also keeps this
        // false.
        const auto kx2 = devices->getKx2Devices();
        return kx2.size() == 1 && kx2[0]->isInitialized();
    }

    void selectAll() {
        for (const auto& handle : devices->getUploadHandles()) handle->select();
    }

    FakePorts ports;
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<Track> track;
    std::shared_ptr<TrackGroup> group;
    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<UploadManager> manager;
};

TEST_F(UploadManagerTest, OneRequestReachesUsbPropsAndPairedPropsWithOneShowPerModel) {
    // What each prop on USB shows while it takes its show's data: its progress, and no longer waiting.
    std::atomic<int> shownProgress{0}, shownOther{0};
    Kx2Sim first;
    Kx2Sim second;
    QpoiSim qpoi;
    RemoteSim remote;  // two paired KX2 props of the same model as the USB ones
    ports.plug(first.portPath(), FakePorts::PROP_ID);
    ports.plug(second.portPath(), FakePorts::PROP_ID);
    ports.plug(qpoi.portPath(), FakePorts::PROP_ID);
    ports.plug(remote.portPath(), FakePorts::REMOTE_ID);
    // Every prop read whole: a KX2 prop on USB tells its model once its configuration has been read,
    // and shows a generic one before.
    ASSERT_TRUE(waitFor([&] {
        // Five handles from four plugs: two KX2 props, the QPOI prop and the remote's two paired
        // props; a type of -1 is the generic model shown before the read.
        if (devices->countUploadHandles() != 5) return false;
        for (const auto& handle : devices->getUploadHandles()) {
            if (handle->getDeviceType().type == -1 || handle->getStatusCode() != DeviceHandle::STATUS_READY)
                return false;
        }
        for (const auto& kx2 : devices->getKx2Devices())
            if (!kx2->isInitialized()) return false;
        return true;
    }));
    selectAll();
    for (Kx2Sim* sim : {&first, &second}) {
        std::shared_ptr<Kx2Device> device;
        for (const auto& kx2 : devices->getKx2Devices())
            if (kx2->getPortName() == sim->portPath()) device = kx2;
        ASSERT_TRUE(device);
        // Runs on every arrival at the simulator: a progress of -1 is skipped, and any other
        // arrival counts as shown progress only if it is at most 100 and the device is not
        // waiting.
        sim->watchArrivals([&, device](std::string_view) {
            const int progress = device->progress;
            if (progress == -1) return;  // the commands before and after the upload
            ++(progress <= 100 && !device->waiting ? shownProgress : shownOther);
        });
    }

    // A single request makes a single relation, however many props it reaches.
    manager->uploadTrackToBank(1);
    ASSERT_EQ(manager->getRelationCount(), 1u);
    // The KX2 props on USB and behind the remote share one model: two keys, two shows made.
    ASSERT_TRUE(track->getDataCaches());
    EXPECT_EQ(generatedCachesOf(*track)->size(), 2u);

    // The KX2 handle is taken to be second in the list, and the assert confirms it before its
    // codes are traced.
    const auto kx2Handle = devices->getUploadHandles()[1];
    ASSERT_TRUE(kx2Handle->isKx2());
    std::vector<int> codes{kx2Handle->getStatusCode()};
    ASSERT_TRUE(framesUntil([&] {
        const int code = kx2Handle->getStatusCode();
        // Only changes are recorded, so codes lists each distinct status in order, starting with
        // the one read before any frame.
        if (code != codes.back()) codes.push_back(code);
        // The wait also covers the remote's second paired prop, which can store its show after the
        // USB props have finished.
        return manager->getRelationCount() == 0 && code == DeviceHandle::STATUS_READY &&
               !devices->isRemoteUploading() && remote.props()[1].prop().bankShow(1);
    }));
    for (Kx2Sim* sim : {&first, &second}) sim->watchArrivals({});
    EXPECT_EQ(codes.front(), DeviceHandle::STATUS_WAITING);
    EXPECT_EQ(codes.back(), DeviceHandle::STATUS_READY);
    // The codes between the first and the last are progress percentages, so each must be at most
    // 100.
    for (std::size_t i = 1; i + 1 < codes.size(); ++i) EXPECT_LE(codes[i], 100) << i;
    EXPECT_GT(shownProgress.load(), 0);
    EXPECT_EQ(shownOther.load(), 0);

    for (Kx2Sim* sim : {&first, &second}) {
        // Bank 0 must stay empty: only the requested bank 1 is written.
        ASSERT_TRUE(waitFor([&] { return sim->prop().bankShow(1) != nullptr; }));
        EXPECT_EQ(sim->prop().bankShow(1)->name, "Spin");
        EXPECT_FALSE(sim->prop().bankShow(0));
    }
    // The same show, each stored under an identifier of its own (the first eight bytes).
    EXPECT_EQ(first.prop().bankShow(1)->bytes.substr(8), second.prop().bankShow(1)->bytes.substr(8));
    ASSERT_TRUE(waitFor([&] { return qpoi.banks()[1].name == "Spin"; }));
    EXPECT_FALSE(qpoi.banks()[1].script.empty());
    for (const auto& prop : remote.props()) {
        ASSERT_TRUE(prop.prop().bankShow(1)) << prop.options().address;
        EXPECT_EQ(prop.prop().bankShow(1)->name, "Spin");
    }
    for (const auto& handle : devices->getUploadHandles())
        EXPECT_FALSE(handle->isWaiting()) << handle->getName();
}

// A busy port keeps the prop waiting with its relation open; once the port is free, the same
// request completes without being made again.
TEST_F(UploadManagerTest, ABusyPropWaitsAndIsServedOnceFree) {
    Kx2Sim sim;
    ports.plug(sim.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(waitFor([&] { return oneKx2Ready(); }));
    selectAll();
    const auto port = devices->getKx2Devices()[0]->getPort();
    port->busy = true;
    manager->uploadTrackToBank(2);
    const auto handle = devices->getUploadHandles()[0];
    // Waiting for the cache first means the twenty frames below test the busy port, not the time
    // spent making the show.
    ASSERT_TRUE(framesUntil([&] { return generatedCachesOf(*track)->isReady(handle->getDeviceType()); }));
    for (int frame = 0; frame < 20; ++frame) {
        devices->update();
        manager->update();
    }
    EXPECT_EQ(handle->getStatusCode(), DeviceHandle::STATUS_WAITING);
    EXPECT_EQ(manager->getRelationCount(), 1u);

    port->busy = false;
    ASSERT_TRUE(
        framesUntil([&] { return sim.prop().bankShow(2) != nullptr && manager->getRelationCount() == 0; }));
    EXPECT_EQ(sim.prop().bankShow(2)->name, "Spin");
}

// A prop with a buffer size of 0 has no known model, so it is released at once with a message
// naming it, and nothing is written to it.
TEST_F(UploadManagerTest, DevicesThatCannotBeServedAreReleasedWithAMessage) {
    // A prop that reported no LED count, and a track without any image in the show range.
    Kx2Sim::Options noLeds;
    noLeds.prop.pid = "F010";
    noLeds.prop.bufferSize = 0;
    Kx2Sim unknown(noLeds);
    ports.plug(unknown.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(waitFor([&] { return oneKx2Ready(); }));
    selectAll();
    // Drains messages from the scan so that texts holds only this upload's report.
    takeMessages();
    manager->uploadTrackToBank(0);
    ASSERT_TRUE(framesUntil([&] { return manager->getRelationCount() == 0; }));
    const auto handle = devices->getUploadHandles()[0];
    EXPECT_FALSE(handle->isWaiting());
    // A released device goes back to ready and stays a valid upload target.
    EXPECT_EQ(handle->getStatusCode(), DeviceHandle::STATUS_READY);
    const auto texts = takeMessages();
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Nothing uploaded to " + handle->getName() + ":", "its model is unknown.",
                         "Upload failed on 1 of 1 device:", handle->getName() + " (its model is unknown)"}));
    EXPECT_FALSE(unknown.prop().bankShow(0));

    // The device can be chosen again.
    EXPECT_EQ(devices->getUploadTargets().size(), 1u);
}

// Destroying the manager and the device list mid-upload must finish within the wait limit and must
// leave nothing holding the KX2 device.
TEST_F(UploadManagerTest, ShutdownDuringAnUploadIsQuick) {
    Kx2Sim sim;
    RemoteSim remote;
    ports.plug(sim.portPath(), FakePorts::PROP_ID);
    ports.plug(remote.portPath(), FakePorts::REMOTE_ID);
    ASSERT_TRUE(waitFor([&] {
        const auto kx2 = devices->getKx2Devices();
        return kx2.size() == 1 && kx2[0]->isInitialized() && devices->getRemoteDevices().size() == 1;
    }));
    selectAll();
    manager->uploadTrackToBank(0);
    const std::weak_ptr<Kx2Device> device = devices->getKx2Devices()[0];  // the registry's to release
    // A progress of 0 or more shows the upload to the prop has begun.
    ASSERT_TRUE(framesUntil([&] { return device.lock()->progress >= 0; }));
    const auto start = std::chrono::steady_clock::now();
    manager.reset();
    devices.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::WAIT_LIMIT);
    // An expired pointer shows that no owner outlived the registry, the manager included.
    EXPECT_TRUE(device.expired());
}

TEST_F(UploadManagerTest, EmptyGroupAndNoSelectionDoNothing) {
    // Called before any device has been scanned, so no handle is selected.
    manager->uploadTrackToBank(0);  // nothing selected
    EXPECT_EQ(manager->getRelationCount(), 0u);
    const auto empty = makeGroup("Empty", {makeTrack({})});
    trackList->getGroups().push_back(empty);
    trackList->activateGroup(empty, true);
    takeMessages();
    // The active group now holds only an empty track, so the request ends with one message and no
    // relation.
    manager->uploadTrackToBank(0);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"Uploaded track is empty."});
    EXPECT_EQ(manager->getRelationCount(), 0u);
}

TEST_F(UploadManagerTest, ACacheEmptiedDuringGenerationIsMadeAgain) {
    QpoiSim sim;
    ports.plug(sim.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(waitFor([&] {
        const auto qpoi = devices->getQpoiDevices();
        return qpoi.size() == 1 && qpoi[0]->isInitialized();
    }));
    selectAll();
    manager->uploadTrackToBank(3);
    // Emptying the caches right after the request makes the manager generate them again before it
    // sends anything.
    generatedCachesOf(*track)->clear();  // the track was edited
    ASSERT_TRUE(framesUntil([&] { return manager->getRelationCount() == 0; }));
    ASSERT_TRUE(waitFor([&] { return sim.banks()[3].name == "Spin"; }));
}

// What the user is told after an upload: one summary on the status line, "Upload finished" only when
// every chosen prop confirmed its show.
bool saysFinished(const std::vector<std::string>& texts) {
    // Matches by prefix, so any device count after "Upload finished" still counts.
    return std::any_of(texts.begin(), texts.end(),
                       [](const auto& t) { return t.starts_with("Upload finished"); });
}
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    // Needs an exact match of a whole message line.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    // Puts each message on its own indented line for the failure output.
    for (const auto& t : texts) all += "\n  " + t;
    return all;
}

TEST_F(UploadManagerTest, AKx2BlockNotAcknowledgedIsReportedAndNeverFinished) {
    useLongShow();
    Kx2Sim sim;
    ports.plug(sim.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(waitFor([&] { return oneKx2Ready(); }));
    selectAll();
    const auto handle = devices->getUploadHandles()[0];
    const std::string name = handle->getName();
    // The simulator withholds an acknowledgement, so the upload has to end as an error instead of
    // finishing.
    sim.withholdAck(2);
    takeMessages();
    manager->uploadTrackToBank(1);
    std::vector<std::string> texts;
    ASSERT_TRUE(framesUntil([&] {
        // takeMessages drains the queue, so each frame's messages are gathered here to check the
        // whole report afterwards.
        for (auto& t : takeMessages()) texts.push_back(t);
        return manager->getRelationCount() == 0;
    }));
    EXPECT_FALSE(saysFinished(texts)) << joined(texts);
    EXPECT_TRUE(contains(texts, "Upload failed on 1 of 1 device:") &&
                contains(texts, name + " (not acknowledged)"))
        << joined(texts);
    EXPECT_EQ(handle->getStatusCode(), DeviceHandle::STATUS_ERROR);
    // The reason is kept on the handle after the relation is gone, and the error message repeats
    // it.
    EXPECT_EQ(handle->getUploadOutcome().reason, "not acknowledged");
    EXPECT_NE(handle->takeErrorMessage().find("was not acknowledged"), std::string::npos);
    EXPECT_EQ(sim.prop().bankShow(1), nullptr);

    // The next upload that the prop takes is confirmed.
    handle->deselect();
    handle->select();
    manager->uploadTrackToBank(1);
    texts.clear();
    ASSERT_TRUE(framesUntil([&] {
        for (auto& t : takeMessages()) texts.push_back(t);
        return manager->getRelationCount() == 0;
    }));
    EXPECT_TRUE(contains(texts, "Upload finished on 1 device.")) << joined(texts);
    ASSERT_NE(sim.prop().bankShow(1), nullptr);
    EXPECT_EQ(handle->getStatusCode(), DeviceHandle::STATUS_READY);
}

// Whether a show fits a QPOI prop is decided by the size that comes with it: a prop too small for the
// show is refused before anything is sent, however soon after the show is made the upload begins.
TEST_F(UploadManagerTest, AShowTooLargeForAQpoiPropIsRefusedBeforeAnythingIsSent) {
    QpoiSim::Options small;
    small.memoryKb = 100;  // the smallest show takes a page of 256 kB
    QpoiSim sim(small);
    ports.plug(sim.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(waitFor([&] {
        const auto qpoi = devices->getQpoiDevices();
        return qpoi.size() == 1 && qpoi[0]->isInitialized();
    }));
    selectAll();
    const auto handle = devices->getUploadHandles()[0];
    takeMessages();
    manager->uploadTrackToBank(2);
    std::vector<std::string> texts;
    ASSERT_TRUE(framesUntil([&] {
        for (auto& t : takeMessages()) texts.push_back(t);
        return manager->getRelationCount() == 0;
    }));
    EXPECT_EQ(handle->getUploadOutcome().reason, "too big");
    EXPECT_TRUE(contains(texts, handle->getName() + " (too big)")) << joined(texts);
    // No command beginning with "w" may reach the prop, and bank 2 must keep no name.
    for (const std::string& command : sim.commands()) EXPECT_FALSE(command.starts_with("w")) << command;
    EXPECT_TRUE(sim.banks()[2].name.empty());
}

// A prop unplugged mid-upload loses its row, but not its failure: the status line names it.
TEST_F(UploadManagerTest, AnUnpluggedPropIsReportedAndStoresNothing) {
    // Each case makes its simulator, plugs it under its hardware id, unplugs it after a given
    // number of upload bytes and checks whether bank 2 was stored.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<devsim::DeviceSim>()> make;
        const char* hardwareId;
        std::size_t bytesBeforeUnplug;  // counted from the upload's start
        std::function<bool(devsim::DeviceSim&)> stored;
    };
    RemoteSim::Options oneProp;
    oneProp.props = 1;
    const Case cases[] = {
        {"kx2", [] { return std::make_unique<Kx2Sim>(); }, FakePorts::PROP_ID, 200,
         [](devsim::DeviceSim& s) { return static_cast<Kx2Sim&>(s).prop().bankShow(2) != nullptr; }},
        {"qpoi", [] { return std::make_unique<QpoiSim>(); }, FakePorts::PROP_ID, 200,
         [](devsim::DeviceSim& s) { return !static_cast<QpoiSim&>(s).banks()[2].name.empty(); }},
        {"remote", [&] { return std::make_unique<RemoteSim>(oneProp); }, FakePorts::REMOTE_ID, 300,
         [](devsim::DeviceSim& s) {
             // The remote case has one paired prop, so index 0 is the only prop behind it.
             return static_cast<RemoteSim&>(s).props()[0].prop().bankShow(2) != nullptr;
         }},
    };
    useLongShow();
    for (const Case& c : cases) {
        auto sim = c.make();
        ports.plug(sim->portPath(), c.hardwareId);
        ASSERT_TRUE(waitFor([&] {
            const auto handles = devices->getUploadHandles();
            const auto found = devices->getDevices();
            // Ready means one handle of known type and one initialised device, which also needs
            // the previous case's handle to be gone.
            return handles.size() == 1 && handles[0]->getDeviceType().type != -1 &&
                   handles[0]->getStatusCode() == DeviceHandle::STATUS_READY && found.size() == 1 &&
                   found[0]->isInitialized();
        })) << c.what;
        selectAll();
        const std::string name = devices->getUploadHandles()[0]->getName();
        takeMessages();
        // The simulator only marks itself unplugged; the frame loop below then removes its fake
        // port so the scan loses it.
        sim->unplugAfter(c.bytesBeforeUnplug);
        manager->uploadTrackToBank(2);
        std::vector<std::string> texts;
        ASSERT_TRUE(framesUntil([&] {
            if (sim->isUnplugged()) ports.unplug(sim->portPath());
            for (auto& t : takeMessages()) texts.push_back(t);
            return manager->getRelationCount() == 0;
        })) << c.what;
        // The failure must be reported even though the prop's row is gone.
        EXPECT_FALSE(saysFinished(texts)) << c.what << joined(texts);
        EXPECT_TRUE(contains(texts, "Upload failed on 1 of 1 device:") &&
                    contains(texts, name + " (disconnected)"))
            << c.what << joined(texts);
        EXPECT_FALSE(c.stored(*sim)) << c.what;
        // Waiting for the handle to disappear leaves no device behind for the next case.
        ASSERT_TRUE(waitFor([&] { return devices->countUploadHandles() == 0; })) << c.what;
    }
}

}  // namespace
}  // namespace bw
