// The KX2 configurator against simulated props: opening on the marked prop, the layout of its
// windows and buttons, the status line's timing, and the whole road of a configuration: load, change,
// apply, read back from the prop, save to ".kcfg" and load the file into a prop behind the remote;
// layouts a prop may hold (empty strips, shared addresses) applied as they are.

#include "dialogs/ConfigDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteDevice.h"
#include "core/ActionQueue.h"
#include "core/Developer.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "dialogs/ConfigOutputContent.h"
#include "dialogs/ConfigStatusIndicator.h"
#include "kit/Image.h"
#include "kit/PlantedPause.h"
#include "support/DeviceScanSupport.h"
#include "support/DrawTestSupport.h"
#include "support/Eventually.h"
#include "support/OffscreenRender.h"
#include "support/TempDir.h"
#include "support/WidgetTestSupport.h"
#include "ui/Button.h"
#include "ui/ScrollableWindow.h"

namespace bw::test {
namespace {

using devsim::Kx2Sim;
using devsim::KxProp;
using devsim::RemoteSim;

// The indicator reads time only through the injected clock lambda, so the test moves time by
// setting `now` alone. Four texts queued at once must appear one after another, and the line must
// then clear.
TEST(ConfigStatusIndicatorTest, EveryTextStaysForASecondInTurn) {
    auto queue = std::make_shared<ConfigMessageQueue>();
    double now = 10;
    const kit::Rect page{0, 0, 270, 365};
    // On a 270 by 365 page, anchored at (40, 335) with left and top alignment, the indicator's
    // bounds come out as 40..190 across and 335..350 down.
    ConfigStatusIndicator status(&page, &page, {40, 335}, queue, ALIGN_LEFT, ALIGN_TOP, [&] { return now; });
    EXPECT_EQ(status.getBounds(), kit::Rect(40, 335, 190, 350));
    now = 30;
    status.update();  // empty: the clock restarts, so a late text gets its full second
    for (const char* text : {"one", "two", "three", "four"}) queue->addMessage(text);
    EXPECT_TRUE(status.needsRedraw());
    std::vector<std::string> shown;
    // Sixty frames per clock second over 300 frames move the clock from 30 to about 34.98. That is
    // room for four texts that each stay a little over one second, and for the empty line after
    // them.
    for (int frame = 0; frame < 300; ++frame) {
        now = 30 + frame / 60.0;
        status.update();
        const std::string text = status.getShownText();
        // Only changes are recorded, so `shown` lists each text once, in the order it first
        // appeared.
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        if (frame == 60) {
            // At frame 60 the clock reads exactly 31, one second after "one" arrived at 30, so
            // "one" must still be on the line.
            EXPECT_EQ(text, "one") << "one second is not yet more than one";
        }
    }
    // The final empty string is the line cleared after "four" has had its time.
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "three", "four", ""}));
}

// Simulated devices on fake ports: one KX2 prop, a remote with two paired props at 5A0001 and
// 5A0002, and a QPOI prop. The fixture's SetUp waits until the device list has found all of them.
struct Props {
    Props() {
        // A prop whose first output has one segment over its 144 LEDs.
        kx2.editProp([](KxProp& p) {
            // Segment 0 of strip 0 gets a count of 144 and ends at address 143.
            p.setParam("ls0-vmn.0", "144");
            p.setParam("ls0-vmt.0", "143");
        });
        // Both paired props get the same single segment as the KX2 prop, so that values applied to
        // one can be compared with values stored on the other.
        for (const std::string address : {"5A0001", "5A0002"})
            remote.editProp(address, [](devsim::PairedProp& p) {
                p.prop().setParam("ls0-vmn.0", "144");
                p.prop().setParam("ls0-vmt.0", "143");
            });
        // The constructor body runs only after all four sim members exist, so every port plugged
        // here already has its simulator behind it.
        ports.plug(kx2.portPath(), FakePorts::PROP_ID);
        ports.plug(remote.portPath(), FakePorts::REMOTE_ID);
        ports.plug(qpoi.portPath(), FakePorts::PROP_ID);
    }
    // Members are built in declaration order and destroyed in reverse, so the sims go away before
    // the fake ports do.
    FakePorts ports;
    Kx2Sim kx2;
    RemoteSim remote;
    devsim::QpoiSim qpoi;
};

class ConfigDialogTest : public DrawFixture {
protected:
    // SetUp waits for exactly one KX2, one QPOI and one remote with two paired props, and for both
    // direct props to finish initialising. Only then is the dialog made, so every test opens
    // against a known device list.
    void SetUp() override {
        DrawFixture::SetUp();
        ASSERT_TRUE(eventually([&] {
            const auto remotes = devices->getRemoteDevices();
            return devices->getKx2Devices().size() == 1 && devices->getQpoiDevices().size() == 1 &&
                   remotes.size() == 1 && remotes[0]->getAllSlaves().size() == 2 &&
                   devices->getKx2Devices()[0]->isInitialized() &&
                   devices->getQpoiDevices()[0]->isInitialized();
        }));
        // With a requested size of zero, the opened dialog ends up at its minimum of 800 by 500,
        // as the layout test checks.
        dialog =
            std::make_shared<ConfigDialog>(devices, DialogOptions().setMinSize({800, 500}).setSize({0, 0}));
        Dialog::pushToStack(dialog);
    }
    void TearDown() override {
        // A test may finish with the dialog open or closed; it is closed before the stack is
        // cleared in either case.
        if (dialog->isOpen()) dialog->close();
        Dialog::clearStack();
        DrawFixture::TearDown();
    }
    // Walks the service handles in list order and returns the first one for which the member
    // predicate holds, after passing over `skip` earlier matches. Because `skip--` runs only on a
    // match, handle(&DeviceHandle::isSlave, 1) returns the second paired prop. Returns null when
    // fewer handles match.
    std::shared_ptr<DeviceHandle> handle(bool (DeviceHandle::*is)(), int skip = 0) {
        for (const auto& h : devices->getServiceHandles())
            if (((*h).*is)() && skip-- == 0) return h;
        return nullptr;
    }
    void frames(int n) {
        // Each update is one dialog frame. Tests use a fixed count where the dialog needs a few
        // frames to take in an edit or a result.
        for (int i = 0; i < n; ++i) dialog->update();
    }
    // Runs frames until the condition holds.
    template <class F>
    bool framesUntil(F condition) {
        // Every try runs a frame before it checks the condition, so the dialog keeps taking in
        // results from the prop's worker while the test waits.
        return eventually([&] {
            dialog->update();
            return condition();
        });
    }
    // The configuration commands the prop received from the `from`th on; the prop's worker may read
    // its banks in between.
    static std::vector<std::string> configCommands(const Kx2Sim& sim, std::size_t from) {
        // Only commands beginning with "c" are kept, from index `from` on. For example, an apply
        // that changes only brightness yields its two writes followed by "csf", "cu", "clf" and
        // "cp".
        std::vector<std::string> commands;
        for (const std::string& command : sim.commandsFrom(from))
            if (command.starts_with("c")) commands.push_back(command);
        return commands;
    }
    std::shared_ptr<Button> button(const std::string& text) const {
        // Only the menu content's direct components are searched, matching the label text exactly.
        // The result is null when there is no match, so callers check it before clicking.
        for (const auto& c : dialog->getMenuContent()->getComponents())
            if (auto b = std::dynamic_pointer_cast<Button>(c); b && b->getLabel().text == text) return b;
        return nullptr;
    }
    static void click(const std::shared_ptr<UiComponent>& c) {
        // A left-button press and then a release at the centre of the component's bounds,
        // delivered to the component directly rather than routed through the dialog.
        const kit::vec2 at = c->getBounds().center();
        auto down = mouseAt(at.x, at.y, kit::mod::Left);
        c->mouseDown(down);
        auto up = mouseAt(at.x, at.y);
        c->mouseUp(up);
    }

    // Declared before the sims and the device list, so the 1024 by 700 window size is in place
    // before they are built. The layout test's positions are taken at this size.
    ScopedWindowSize windowSize{{1024, 700}};
    Props sims;
    std::shared_ptr<DeviceList> devices = std::make_shared<DeviceList>(nullptr, fastScanTiming());
    std::shared_ptr<ConfigDialog> dialog;
};

// Opening with nothing marked closes at once, and a QPOI prop opens unbuilt. Marking the KX2
// afterwards builds nothing. A fresh opening on the KX2 builds the pages and buttons, and
// unmarking it closes the dialog on the next frame.
TEST_F(ConfigDialogTest, OpensOnlyOnAMarkedPropWithAConfiguration) {
    devices->clearServiceSelection();
    dialog->open();
    EXPECT_FALSE(dialog->isOpen()) << "nothing marked: closed again at once";

    dialog->open(handle(&DeviceHandle::isQpoi));
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_FALSE(dialog->isBuilt()) << "a QPOI prop has no configuration";
    handle(&DeviceHandle::isKx2)->setServiceSelected();
    frames(2);
    EXPECT_FALSE(dialog->isBuilt()) << "only a new opening fills the dialog";
    dialog->close();

    // The flag is set off before opening, so the layout checked below does not depend on what an
    // earlier test left in it.
    Developer::advancedKxConfig = false;
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    const kit::Rect r = dialog->getRect();
    EXPECT_EQ(r.size(), kit::vec2(800, 500));
    // Worked layout in the 800 by 500 dialog: the params window is 270 wide and 365 high, from
    // y1+70 to y1+435. The outputs window takes the other 530 of the width. The buttons strip
    // takes the remaining 65 at the bottom.
    EXPECT_EQ(dialog->getParamsRect(), kit::Rect(r.x1, r.y1 + 70, r.x1 + 270, r.y1 + 435));
    EXPECT_EQ(dialog->getOutputsRect(), kit::Rect(r.x1 + 270, r.y1 + 70, r.x2, r.y1 + 435));
    EXPECT_EQ(dialog->getButtonsRect(), kit::Rect(r.x1, r.y1 + 435, r.x2, r.y2));
    std::vector<float> xs;
    for (const char* text : {"Apply to device", "Load from device", "Load from file", "Save to file"}) {
        ASSERT_TRUE(button(text)) << text;
        xs.push_back(button(text)->getBounds().x1 - r.x1);
    }
    // The four buttons start 40 from the left edge and sit 191 apart: 40, 231, 422 and 613.
    EXPECT_EQ(xs, (std::vector<float>{40, 231, 422, 613}));
    const auto& status = dialog->getParamContent()->getStatus();
    // The 335 offset matches the indicator built alone in the first test on a 270 by 365 page, the
    // same size as the params window here.
    EXPECT_FLOAT_EQ(status->getBounds().y1 - dialog->getParamsRect().y1, 335);

    // The prop goes away: the dialog closes on the next frame.
    devices->clearServiceSelection();
    frames(1);
    EXPECT_FALSE(dialog->isOpen());
    // Closing also drops the control, so nothing of the closed prop stays reachable.
    EXPECT_FALSE(dialog->getControl());
}

// A full round trip. Read the KX2 prop, edit it, apply and read back, and save to a file. Then
// load that file into the second paired prop and apply it through the remote.
TEST_F(ConfigDialogTest, LoadChangeApplySaveAndLoadTheFileIntoAPropBehindTheRemote) {
    TempDir dir;
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    // The prop's configuration is read on its worker; the dialog takes it in a later frame.
    ASSERT_TRUE(framesUntil([&] { return dialog->getControl()->outputs.size() == 1u; }));
    auto control = dialog->getControl();
    EXPECT_EQ(control->bufferSize, 144);

    // Change: a shorter segment, half brightness, a new name.
    control->outputs[0]->segments[0]->end = 99;
    control->brightness = 50;
    control->userString = "Stage left";
    // Four frames let the dialog fold the edits into its settings before "buf-sz" is read from
    // them.
    frames(4);
    EXPECT_EQ(control->getSettings()->getParam("buf-sz"), "100");
    click(button("Apply to device"));
    // An apply ends by reading the configuration back, so the wait is for no transfer running and
    // the settings loaded again.
    ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && control->getSettings()->isLoaded(); }));
    frames(2);
    // A copy of the prop's parameters, compared later with the paired prop's parameters after the
    // file is applied there.
    const KxProp stored = sims.kx2.prop();
    // The segment end of 99, the count of 100 and the strip and buffer sizes of 100 all follow
    // from the one shortened segment.
    EXPECT_EQ(stored.param("ls0-vmt.0"), "99");
    EXPECT_EQ(stored.param("ls0-vmn.0"), "100");
    EXPECT_EQ(stored.param("ls0-sz"), "100");
    EXPECT_EQ(stored.param("buf-sz"), "100");
    EXPECT_EQ(stored.param("ab-pos"), "0x00020032");  // type 2 kept, split to the middle
    EXPECT_EQ(stored.param("brcfg"), "0x00001C38");
    EXPECT_EQ(stored.param("ls0-cfg"), "0x00000238");
    EXPECT_EQ(stored.param("ustr"), "Stage left");
    // At least one stored configuration on the prop shows that the apply stored what it wrote.
    EXPECT_GE(stored.configSaves(), 1);
    EXPECT_EQ(control->outputs[0]->segments[0]->leds, 100) << "the pages show what was read back";

    // The path is given without an extension, and the file is loaded below as "stage.kcfg".
    ASSERT_TRUE(control->saveToPath(dir / "stage"));
    dialog->close();

    // Into the second prop behind the remote.
    dialog->open(handle(&DeviceHandle::isSlave, 1));
    ASSERT_TRUE(dialog->isBuilt());
    control = dialog->getControl();
    ASSERT_TRUE(framesUntil([&] { return control->getSettings()->isLoaded() && !control->isBusy(); }));
    frames(1);
    ASSERT_TRUE(control->getSettings()->canEditLayout());
    // "prop2" is the paired prop's own name, shown before the file replaces it.
    EXPECT_EQ(control->userString, "prop2");
    control->loadFromPath(dir / "stage.kcfg");
    frames(3);
    EXPECT_EQ(control->userString, "Stage left");
    EXPECT_EQ(control->outputs[0]->segments[0]->end, 99);
    click(button("Apply to device"));
    // The wait reads the prop through the remote simulator, so it ends only once the write has
    // reached the paired prop itself.
    ASSERT_TRUE(framesUntil([&] {
        const auto prop = sims.remote.findProp("5A0002");
        return prop && prop->prop().param("ustr") == "Stage left" && !control->isBusy();
    }));
    const KxProp paired = sims.remote.findProp("5A0002")->prop();
    // The layout, brightness and strip values on the paired prop match those stored on the KX2
    // prop after its apply.
    for (const char* key : {"ls0-vmt.0", "buf-sz", "brcfg", "ab-pos", "ls0-cfg"})
        EXPECT_EQ(paired.param(key), stored.param(key)) << key;
    EXPECT_EQ(sims.remote.findProp("5A0001")->prop().param("ustr"), "prop1") << "the other prop is untouched";
}

TEST_F(ConfigDialogTest, AFileThatEmptiesAnOutputIsAppliedAndSavedAsItStands) {
    // The file the lost outputs used to leave: strip 0 without LEDs in front of a strip 1.
    TempDir dir;
    // Strip 0 has size 0, while strip 1 maps a single 144-LED segment from address 144 to 287.
    const std::map<std::string, std::string> lost{
        {"ls0-sz", "0"}, {"ls1-sz", "144"}, {"ls1-vmn.0", "144"}, {"ls1-vmf.0", "144"}, {"ls1-vmt.0", "287"}};
    std::ofstream file(dir / "lost.kcfg", std::ios::binary);
    // Written as one "key:value" line each, ended by CR LF, in the map's key order.
    for (const auto& [key, value] : lost) file << key << ":" << value << "\r\n";
    file.close();
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    auto control = dialog->getControl();
    // The prop's own configuration is read on its worker first; the file comes after it.
    ASSERT_TRUE(framesUntil([&] { return control->getSettings()->isLoaded() && !control->isBusy(); }));
    control->loadFromPath(dir / "lost.kcfg");
    frames(3);
    click(button("Apply to device"));
    ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && control->getSettings()->isLoaded(); }));
    // Every value from the file reaches the prop as it stands. The empty strip 0 is neither
    // dropped nor renumbered.
    for (const auto& [key, value] : lost) EXPECT_EQ(sims.kx2.prop().param(key), value) << key;
    // An empty notice means the prop refused no write.
    EXPECT_TRUE(control->getNotice().empty());
    // The configuration with an empty strip still saves.
    EXPECT_TRUE(control->saveToPath(dir / "again.kcfg"));
    EXPECT_TRUE(std::filesystem::exists(dir / "again.kcfg"));
}

// A load that fails leaves the reason on the outputs page, with the way to load again, however the
// prop answered: with numbers at the integer limits, an empty list, a list without end or nothing.
TEST_F(ConfigDialogTest, ALoadThatFailsSaysWhyOnTheDialogAndOffersToLoadAgain) {
    using namespace std::chrono_literals;
    // Each case installs its fault on the sim before the opening, together with the reason
    // expected after the fixed prefix.
    const struct {
        std::function<void()> fault;
        std::string reason;
    } cases[] = {
        {[&] {
             sims.kx2.editProp([](KxProp& p) {
                 // The integer limits at both ends. The expected reason gives them back and names
                 // the address range 0 to 65535.
                 p.setParam("ls0-vmf.0", "2147483647");
                 p.setParam("ls0-vmt.0", "-2147483648");
             });
         },
         "Sim prop reported output 1, segment 1 from 2147483647 to -2147483648 (addresses run from 0 to "
         "65535)"},
        {[&] { sims.kx2.failNext("cp", 1, "OK"); }, "Sim prop sent an empty parameter list"},
        {[&] { sims.kx2.streamAfter("cp"); }, "Sim prop sent a parameter list that did not end"},
        {[&] { sims.kx2.delayNext("cp", 1, 10 * test::WAIT_LIMIT); }, "Sim prop did not answer"},
    };
    const auto& page = [&] { return dialog->getOutputContent(); };
    for (const auto& c : cases) {
        c.fault();
        dialog->open(handle(&DeviceHandle::isKx2));
        ASSERT_TRUE(dialog->isBuilt());
        // The load ends whatever the fault was. One further frame lets the page show the result.
        ASSERT_TRUE(framesUntil([&] { return !dialog->getControl()->isBusy(); })) << c.reason;
        frames(1);
        std::string shown = page()->getStateText();
        // Newlines become spaces, so the comparison does not depend on where the page wraps the
        // text.
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        EXPECT_EQ(shown, "Loading configuration failed: " + c.reason);
        std::shared_ptr<Button> again;
        for (const auto& component : page()->getComponents())
            if (auto b = std::dynamic_pointer_cast<Button>(component);
                b && b->getLabel().text == "Load again")
                again = b;
        ASSERT_TRUE(again) << c.reason;

        // The prop answers properly again, once an answer it held back has come and gone.
        if (c.reason.ends_with("did not answer")) {
            // The held answer is released, and the test waits until more than 1000 further bytes
            // have gone out. The late answer is then behind the next request instead of being
            // taken as its reply.
            const std::size_t sent = sims.kx2.bytesSent();
            sims.kx2.sendDelayedNow();
            ASSERT_TRUE(sims.kx2.waitFor([&] { return sims.kx2.bytesSent() > sent + 1000; }));
        }
        // Streaming is stopped for the endless-list case, and the segment goes back to 0..143, so
        // "Load again" reads a valid configuration.
        sims.kx2.stopStreaming();
        sims.kx2.editProp([](KxProp& p) {
            p.setParam("ls0-vmf.0", "0");
            p.setParam("ls0-vmt.0", "143");
        });
        click(again);
        // Success shows as one output with the state text cleared.
        ASSERT_TRUE(framesUntil([&] {
            return dialog->getControl()->outputs.size() == 1u && page()->getStateText().empty();
        })) << c.reason;
        // Closing between cases makes the next open a fresh opening, which builds the dialog and
        // starts a new load.
        dialog->close();
    }
}

// A frame may take the reload that a transfer's end asks for just before the transfer lets go of the
// prop; the pages then show the transfer as running. The frames after its end still show how it ended.
TEST_F(ConfigDialogTest, ThePagesShowHowATransferEndedWhereverAFrameFalls) {
    // Three flags pass between the transfer's worker thread and the test thread under one mutex.
    // `armed` means the next pass through the hook should stop, `reached` means the worker is
    // stopped there, and `go` means the test has run its frame.
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool reached = false;
    bool go = false;
    // Holds the transfer's end between its reload request and its release of the prop until the
    // test has run a frame there.
    kit::PauseHook hold("configurator transfer ended", [&] {
        std::unique_lock lock(mutex);
        // Passes while not armed, such as later reloads, go straight through.
        if (!armed) return;
        // Disarming at once means only one pass stops per arm().
        armed = false;
        reached = true;
        changed.notify_all();
        // The wait is bounded by WAIT_LIMIT, so a test that fails before setting `go` cannot hold
        // the worker forever.
        changed.wait_for(lock, WAIT_LIMIT, [&] { return go; });
    });
    // Waits until the worker is stopped in the hook, runs one frame there, and lets the worker go.
    // It then waits until no transfer runs and adds two frames, so the page shows how the transfer
    // ended.
    const auto frameInTheGap = [&] {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, WAIT_LIMIT, [&] { return reached; }));
        }
        frames(1);
        // In the gap the reload request is already taken while the prop is still held, so the page
        // must still show the loading text.
        EXPECT_EQ(dialog->getOutputContent()->getStateText(), ConfigOutputContent::LOADING_TEXT);
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        changed.notify_all();
        ASSERT_TRUE(framesUntil([&] { return !dialog->getControl()->isBusy(); }));
        frames(2);
    };
    // arm() must come before the action that starts a transfer. Clearing `reached` and `go` keeps
    // a wait from passing on the flags left by an earlier gap.
    const auto arm = [&] {
        std::lock_guard lock(mutex);
        armed = true;
        reached = go = false;
    };
    const auto& page = [&] { return dialog->getOutputContent(); };

    // A load that fails: the reason and "Load again".
    sims.kx2.failNext("cp", 1, "OK");
    arm();
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    frameInTheGap();
    std::string shown = page()->getStateText();
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    EXPECT_EQ(shown, "Loading configuration failed: Sim prop sent an empty parameter list");
    std::shared_ptr<Button> again;
    for (const auto& component : page()->getComponents())
        if (auto b = std::dynamic_pointer_cast<Button>(component); b && b->getLabel().text == "Load again")
            again = b;
    ASSERT_TRUE(again);

    // The load that follows goes through: the values.
    arm();
    click(again);
    frameInTheGap();
    auto control = dialog->getControl();
    // After the gap and the final frames, the successful load clears the failure text and shows
    // the prop's values.
    EXPECT_EQ(page()->getStateText(), "");
    ASSERT_EQ(control->outputs.size(), 1u);
    EXPECT_EQ(control->bufferSize, 144);

    // An apply: the values read back, and the user's next change is kept and applied.
    control->userString = "Stage left";
    frames(2);
    arm();
    click(button("Apply to device"));
    frameInTheGap();
    EXPECT_EQ(sims.kx2.prop().param("ustr"), "Stage left");
    EXPECT_EQ(page()->getStateText(), "");
    ASSERT_EQ(control->outputs.size(), 1u);
    // The read-back holds the written name, so the control keeps the user's value.
    EXPECT_EQ(control->userString, "Stage left");
    control->brightness = 50;
    frames(2);
    // This apply runs without the hook armed, as an ordinary transfer.
    click(button("Apply to device"));
    ASSERT_TRUE(
        framesUntil([&] { return sims.kx2.prop().param("brcfg") == "0x00001C38" && !control->isBusy(); }));
    // The name written by the earlier apply is still on the prop after the brightness apply.
    EXPECT_EQ(sims.kx2.prop().param("ustr"), "Stage left");
}

// A prop as the simulator starts: a strip of 144 LEDs that no segment maps. The configurator shows it as
// reported, saves every parameter, has nothing to apply until the user changes something, and then
// writes only that change.
TEST_F(ConfigDialogTest, APropWithoutSegmentsOpensAsReportedAndAppliesOnlyWhatChanged) {
    // Zeroing the count and end that the fixture set leaves strip 0 with no segment.
    sims.kx2.editProp([](KxProp& p) {
        p.setParam("ls0-vmn.0", "0");
        p.setParam("ls0-vmt.0", "0");
    });
    // A snapshot of every parameter before opening, compared with the saved file and with the prop
    // after each apply.
    const auto reported = sims.kx2.prop().params();
    TempDir dir;
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    ASSERT_TRUE(framesUntil([&] { return dialog->getControl()->outputs.size() == 1u; }));
    auto control = dialog->getControl();
    frames(3);
    EXPECT_TRUE(control->outputs[0]->segments.empty());
    EXPECT_EQ(control->outputs[0]->totalLeds, 144);
    EXPECT_EQ(control->bufferSize, 144);
    // No changed parameters: loading did not alter the reported state.
    EXPECT_TRUE(control->getSettings()->getChangedParams().empty());

    ASSERT_TRUE(control->saveToPath(dir / "as-reported"));
    std::map<std::string, std::string> saved;
    std::ifstream file(dir / "as-reported.kcfg", std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        const auto colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        // The value runs from after the colon up to the carriage return. For "brcfg:0x00001C38\r"
        // that gives "0x00001C38". On a line without '\r', find returns npos and substr takes the
        // rest.
        saved[line.substr(0, colon)] = line.substr(colon + 1, line.find('\r') - colon - 1);
    }
    // The file holds exactly the prop's parameters, none added and none left out.
    EXPECT_EQ(saved, reported);

    std::size_t received = sims.kx2.commands().size();
    // With nothing changed, the apply ends at once with a message and sends no command.
    click(button("Apply to device"));
    const auto told = control->getMessages()->all();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "No changes for apply");
    EXPECT_FALSE(control->isBusy());
    EXPECT_EQ(sims.kx2.commands().size(), received) << "nothing reached the prop";
    EXPECT_EQ(sims.kx2.prop().params(), reported);

    control->brightness = 50;
    frames(2);
    received = sims.kx2.commands().size();
    const int saves = sims.kx2.prop().configSaves();
    click(button("Apply to device"));
    ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && control->getSettings()->isLoaded(); }));
    EXPECT_EQ(
        configCommands(sims.kx2, received),
        (std::vector<std::string>{"cw brcfg=0x00001C38", "cw ls0-cfg=0x00000238", "csf", "cu", "clf", "cp"}));
    auto expected = reported;
    expected["brcfg"] = "0x00001C38";
    expected["ls0-cfg"] = "0x00000238";
    // Only those two values change, and no segment is added to the empty strip.
    EXPECT_EQ(sims.kx2.prop().params(), expected) << "the brightness, and no segment";
    // The apply stores the configuration exactly once.
    EXPECT_EQ(sims.kx2.prop().configSaves(), saves + 1);
}

// A prop that itself reports an empty strip in front of a used one, or two strips on the same
// addresses, takes a brightness change: only that is written, and the layout stays as it was.
TEST_F(ConfigDialogTest, APropReportingAnEmptyStripOrSharedAddressesTakesABrightnessChange) {
    const std::string brightness = "cw brcfg=0x00001C38";
    const std::string stripLevel = "=0x00000238";  // each shown output's "cfg" follows the brightness
    const struct {
        const char* what;
        std::map<std::string, std::string> layout;
        std::vector<std::string> writes;
    } cases[] = {
        {"strip 0 empty in front of strip 1",
         {{"ls0-sz", "0"}, {"ls1-sz", "144"}, {"ls1-vmn.0", "144"}, {"ls1-vmf.0", "0"}, {"ls1-vmt.0", "143"}},
         {brightness}},
        {"strips 0 and 1 on the same addresses",
         {{"buf-sz", "72"},
          {"ls0-sz", "72"},
          {"ls0-vmn.0", "72"},
          {"ls0-vmt.0", "71"},
          {"ls1-sz", "72"},
          {"ls1-vmn.0", "72"},
          {"ls1-vmt.0", "71"}},
         {brightness, "cw ls0-cfg" + stripLevel, "cw ls1-cfg" + stripLevel}},
    };
    // Each case builds its own sim with product id F030 and plugs it in beside the fixture's
    // props.
    for (const auto& c : cases) {
        // A prop whose product id offers the configurator in the service dialog.
        Kx2Sim::Options options;
        options.prop.pid = "F030";
        Kx2Sim sim(options);
        sim.editProp([&](KxProp& p) {
            for (const auto& [key, value] : c.layout) p.setParam(key, value);
        });
        // Snapshot of this prop's parameters, taken before any transfer.
        const auto reported = sim.prop().params();
        sims.ports.plug(sim.portPath(), FakePorts::PROP_ID);
        std::shared_ptr<DeviceHandle> prop;
        // The fixture's KX2 is also among the handles, so the new prop is picked out by its
        // product id once it has initialised.
        ASSERT_TRUE(eventually([&] {
            for (const auto& h : devices->getServiceHandles())
                if (const auto kx2 = h->getKx2Device();
                    kx2 && kx2->isInitialized() && kx2->getMainVariables().pid == "F030")
                    prop = h;
            return prop != nullptr;
        })) << c.what;
        dialog->open(prop);
        ASSERT_TRUE(dialog->isBuilt()) << c.what;
        auto control = dialog->getControl();
        ASSERT_TRUE(framesUntil([&] { return control->getSettings()->isLoaded() && !control->isBusy(); }));
        frames(3);
        // Loading does not queue any change, however unusual the reported layout is.
        EXPECT_TRUE(control->getSettings()->getChangedParams().empty()) << "shown as reported: " << c.what;

        control->brightness = 50;
        frames(2);
        const std::size_t received = sim.commands().size();
        const int saves = sim.prop().configSaves();
        click(button("Apply to device"));
        ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && control->getSettings()->isLoaded(); }));
        frames(2);
        // The case's writes, followed by the closing commands every apply here sends.
        std::vector<std::string> expectedSent = c.writes;
        expectedSent.insert(expectedSent.end(), {"csf", "cu", "clf", "cp"});
        EXPECT_EQ(configCommands(sim, received), expectedSent) << c.what;
        auto expected = reported;
        // Worked for "cw brcfg=0x00001C38": substr(3, eq - 3) skips "cw " and takes "brcfg", and
        // the text after '=' is the value.
        for (const std::string& write : c.writes) {
            const auto eq = write.find('=');
            expected[write.substr(3, eq - 3)] = write.substr(eq + 1);
        }
        EXPECT_EQ(sim.prop().params(), expected) << "the brightness, and the layout as it was: " << c.what;
        EXPECT_EQ(sim.prop().configSaves(), saves + 1) << c.what;
        EXPECT_EQ(control->brightness, 50) << c.what;
        // The read-back matches what was written, so nothing is left pending.
        EXPECT_TRUE(control->getSettings()->getChangedParams().empty()) << "read back as written: " << c.what;
        EXPECT_EQ(control->getNotice(), "") << c.what;

        dialog->close();
        // The prop is unplugged, and the test waits until the list is back to the fixture's one
        // KX2, so the next case's search finds only its own new prop. The sim itself ends with the
        // loop iteration.
        sims.ports.unplug(sim.portPath());
        ASSERT_TRUE(eventually([&] { return devices->getKx2Devices().size() == 1; })) << c.what;
    }
}

TEST_F(ConfigDialogTest, KeepsWhyAnApplyWasRefusedUntilOneGoesThrough) {
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(framesUntil([&] { return dialog->getControl()->outputs.size() == 1u; }));
    auto control = dialog->getControl();
    control->userString = "Stage left";
    frames(2);
    // The next "cw ustr" is refused with E3. The notice names the parameter and the code, and the
    // prop keeps its own "sim".
    sims.kx2.failNext("cw ustr", 1, "E3");
    click(button("Apply to device"));
    // The wait is for both the end of the transfer and a notice, since the refusal arrives with
    // the transfer's end.
    ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && !control->getNotice().empty(); }));
    frames(3);
    EXPECT_EQ(control->getNotice(), "Sim prop refused ustr (E3)");
    EXPECT_EQ(sims.kx2.prop().param("ustr"), "sim");

    // A second output on the first one's addresses, as a mirrored pair of strips has it, goes through.
    control->addOutput();
    frames(3);
    ASSERT_EQ(control->outputs.size(), 2u);
    control->outputs[1]->segments[0]->start = 0;
    control->outputs[1]->segments[0]->end = 143;
    frames(4);
    click(button("Apply to device"));
    ASSERT_TRUE(framesUntil([&] { return !control->isBusy() && control->getSettings()->isLoaded(); }));
    frames(2);
    // The refusal notice stays until an apply succeeds, and is cleared then.
    EXPECT_EQ(control->getNotice(), "");
    const KxProp stored = sims.kx2.prop();
    // Shared addresses keep the buffer at 144; it does not grow to 288.
    EXPECT_EQ(stored.param("ls1-vmf.0"), "0");
    EXPECT_EQ(stored.param("ls1-vmt.0"), "143");
    EXPECT_EQ(stored.param("ls1-sz"), "144");
    EXPECT_EQ(stored.param("buf-sz"), "144");
}

TEST_F(ConfigDialogTest, ThreeOutputsScrollDownwardsAndStayClearOfTheScrollBar) {
    // One output at the opening; a file then brings three, so the page outgrows its window.
    TempDir dir;
    std::string text;
    // Worked for n = 0, 1 and 2: each strip holds 48 LEDs on addresses 48n to 48n+47, that is
    // 0-47, 48-95 and 96-143, which fills 144 addresses.
    for (int n = 0; n < 3; ++n) {
        const std::string ls = "ls" + std::to_string(n) + "-";
        text += ls + "sz:48\r\n" + ls + "vmn.0:48\r\n" + ls + "vmf.0:" + std::to_string(48 * n) + "\r\n" +
                ls + "vmt.0:" + std::to_string(48 * n + 47) + "\r\n";
    }
    std::ofstream(dir / "three.kcfg", std::ios::binary) << text;
    // A larger window, for this test only.
    ScopedWindowSize large({1280, 800});
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    ASSERT_TRUE(framesUntil(
        [&] { return dialog->getControl()->getSettings()->isLoaded() && !dialog->getControl()->isBusy(); }));
    // The file is loaded only after the prop's own read has finished, so that read cannot
    // overwrite the file.
    dialog->getControl()->loadFromPath(dir / "three.kcfg");
    frames(4);
    const auto& page = dialog->getOutputContent();
    ASSERT_EQ(dialog->getControl()->outputs.size(), 3u);
    const kit::Rect window = dialog->getOutputsRect();
    EXPECT_GT(page->getPageHeight(), window.height()) << "taller than its window: it scrolls";
    // 12 pixels are left for the vertical bar, and neither the page nor any of its components
    // reaches into them.
    EXPECT_FLOAT_EQ(page->getSize().x, window.width() - 12) << "as wide as the view beside the bar";
    for (const auto& c : page->getComponents()) EXPECT_LE(c->getBounds().x2, window.x2 - 12);
    // The dialog's second window has to be a scrollable window.
    const auto scrolled = std::dynamic_pointer_cast<ScrollableWindow>(dialog->getWindows()[1]);
    ASSERT_TRUE(scrolled);
    EXPECT_TRUE(scrolled->verticalBar.shown);
    EXPECT_FALSE(scrolled->horizontalBar.shown) << "a bar along the bottom would cover the last row";
}

TEST_F(ConfigDialogTest, DrawsTheTitleThePagesAndTheOutputs) {
    // Two outputs, the first of two segments, the second running backwards.
    sims.kx2.editProp([](KxProp& p) {
        // Strip 0 gets segments 0..59 (60 LEDs) and 60..99 (40 LEDs), for a size of 100. Strip 1
        // runs from 143 down to 100, which is 44 LEDs, backwards because its start is above its
        // end.
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"ls0-vmn.0", "60"},
                                                              {"ls0-vmf.0", "0"},
                                                              {"ls0-vmt.0", "59"},
                                                              {"ls0-vmn.1", "40"},
                                                              {"ls0-vmf.1", "60"},
                                                              {"ls0-vmt.1", "99"},
                                                              {"ls0-sz", "100"},
                                                              {"ls1-sz", "44"},
                                                              {"ls1-vmn.0", "44"},
                                                              {"ls1-vmf.0", "143"},
                                                              {"ls1-vmt.0", "100"},
                                                              {"ab-pos", "0x00010048"}})
            p.setParam(key, value);
    });
    // The offscreen render below uses the same 800 by 500 size as this window.
    ScopedWindowSize small({800, 500});
    dialog->open(handle(&DeviceHandle::isKx2));
    ASSERT_TRUE(dialog->isBuilt());
    ASSERT_TRUE(framesUntil([&] { return dialog->getControl()->outputs.size() == 2u; }));
    // A message, so the status line has text in the drawing.
    dialog->getControl()->getMessages()->addMessage("Configuration loaded");
    frames(2);
    const kit::Surface s = test::renderOffscreen({800, 500}, {1, 0, 0}, [&] { dialog->draw(); });
    // Setting BW_CONFIG_PICTURE writes the rendered image to that path. The checks do not depend
    // on it.
    if (const char* file = std::getenv("BW_CONFIG_PICTURE")) kit::writeImage(file, s);
    EXPECT_NEAR(s.pixel(5, 5)[0], 41, 2) << "the page grey";
    // The title's white letters somewhere in its band, centred at y 55.
    int white = 0;
    // The band from x 300 to 500 and y 40 to 57 is searched, counting pixels whose channel 1
    // exceeds 200.
    for (int x = 300; x < 500; ++x)
        for (int y = 40; y < 58; ++y) white += s.pixel(x, y)[1] > 200;
    EXPECT_GT(white, 20);
    // The buffer bar of the outputs page (page x 20, y 20 + 22): red at its left end.
    const auto left = s.pixel(270 + 22, 70 + 44);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_EQ(dialog->getControl()->outputs.size(), 2u);
}

}  // namespace
}  // namespace bw::test
