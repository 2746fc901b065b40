// The device service dialog against simulated devices on pseudo-terminals: the list's order,
// numbering, separators and filters, the selection and the pane it chooses, the rebuild after a device
// was swapped for another, the lines' battery, warning, pulse and renaming, the panes' button rules,
// and the remote controller's pane driving pairing, group commands and turn-off end to end.

#include "dialogs/ServiceDialog.h"

#include <gtest/gtest.h>

#include "comm/AbstractSerial.h"
#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/KxMainVariables.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "core/ActionQueue.h"
#include "core/Developer.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "dialogs/ServiceDetailKx2.h"
#include "dialogs/ServiceDetailMaster.h"
#include "dialogs/ServiceDetailQpoi.h"
#include "dialogs/ServiceDetailSlave.h"
#include "dialogs/ServiceFilterContent.h"
#include "dialogs/ServiceListContent.h"
#include "dialogs/ServiceListLine.h"
#include "kit/Json.h"
#include "support/Actions.h"
#include "support/DeviceScanSupport.h"
#include "support/GlFixture.h"
#include "ui/Draw.h"
#include "ui/TextArray.h"
#include "ui/UiComponent.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::PairedProp;
using devsim::QpoiSim;
using devsim::RemoteSim;
using test::eventually;
using test::FakePorts;
using Lines = std::vector<std::string>;

// These identifiers are passed to ports.plug to tell the scan what kind of device each
// pseudo-terminal is.
constexpr const char* PROP_ID = FakePorts::PROP_ID;
constexpr const char* REMOTE_ID = FakePorts::REMOTE_ID;

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Sets the simulated KX2 prop's name and product id; the default F020 allows factory configuration
// only with the developer switch.
Kx2Sim::Options kx2Named(const std::string& name, const std::string& pid = "F020") {
    Kx2Sim::Options options;
    options.prop.name = name;
    options.prop.pid = pid;
    return options;
}

class ServiceDialogTest : public test::GlFixture {
protected:
    // Resets the global dialog stack, recorded actions and focus and cursor ids so no test leaks
    // state into the next. The window size is fixed at 1280 by 800, the dialog rescans every 0.1
    // s, and the dialog reads its clock from now so that pulse timings can be stepped.
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        Dialog::clearStack();
        test::clearActions();
        globFocusedId = -1;
        globCursorId = -1;
        setAppWindowSizeSource([] { return kit::ivec2{1280, 800}; });
        auto timing = test::fastScanTiming();
        timing.dialogRescanSeconds = 0.1;
        devices = std::make_shared<DeviceList>(nullptr, timing);
        DialogOptions options;
        options.setMinSize({975, 500}).setSize({50, 50}).setFixedWidth(true);
        dialog = std::make_shared<ServiceDialog>(options, devices, [this] { return now; });
        // The hooks only count how often the configurator and the firmware update would be opened.
        dialog->setHooks({.openConfigurator = [this] { ++configuratorOpened; },
                          .openFirmwareUpdate = [this] { ++updatesOpened; }});
        Dialog::pushToStack(dialog);
    }

    void TearDown() override {
        // The dialog is released before the stack and the device list, and the developer switch
        // that some tests turn on is turned off again.
        dialog.reset();
        Dialog::clearStack();
        devices.reset();
        setAppWindowSizeSource({});
        Developer::advancedKxConfig = false;
        globFocusedId = -1;
        globCursorId = -1;
    }

    // One frame of the main loop, as far as the dialog is concerned.
    void frame() {
        // The device list goes first, so the dialog sees the devices of this same frame.
        devices->update();
        dialog->update();
    }

    // Plugs a remote and waits until it has read its group.
    std::shared_ptr<RemoteDevice> plugRemote(RemoteSim& sim, std::size_t props) {
        // The count before plugging identifies the new remote as the one beyond it at the back of
        // the list. The wait lasts until that remote has its full group of props, has left the
        // initializing status and is idle.
        const std::size_t before = devices->getRemoteDevices().size();
        ports.plug(sim.portPath(), REMOTE_ID);
        std::shared_ptr<RemoteDevice> remote;
        EXPECT_TRUE(eventually([&] {
            const auto remotes = devices->getRemoteDevices();
            if (remotes.size() <= before) return false;
            remote = remotes.back();
            return remote->isInitialized() && remote->getAllSlaves().size() == props &&
                   remote->getStatusText() != "initializing..." && remote->isIdle();
        }));
        return remote;
    }

    void plugProp(devsim::DeviceSim& sim) {
        const std::size_t before = devices->getDevices().size();
        ports.plug(sim.portPath(), PROP_ID);
        // The newest device is taken to be the last in the list, and the wait ends once it has
        // initialized.
        ASSERT_TRUE(eventually([&] {
            const auto all = devices->getDevices();
            return all.size() > before && all.back()->isInitialized();
        }));
    }

    ServiceListContent& list() { return *dialog->getListContent(); }

    Lines names() {
        Lines result;
        for (int i = 0; i < list().getLineCount(); ++i)
            result.push_back(list().getLine(i)->getHandle()->getName());
        return result;
    }
    // Each entry is true where a line closes a group and a separator follows it.
    std::vector<bool> separators() {
        std::vector<bool> result;
        for (int i = 0; i < list().getLineCount(); ++i)
            result.push_back(list().getLine(i)->getHandle()->groupEnd);
        return result;
    }

    void press(kit::vec2 p) {
        // A left press with the left-button modifier, then a release at the same point with no
        // modifiers.
        kit::MouseEvent down(kit::Button::Left, {int(p.x), int(p.y)}, kit::mod::Left);
        dialog->mouseDown(down);
        kit::MouseEvent up(kit::Button::Left, {int(p.x), int(p.y)}, 0);
        dialog->mouseUp(up);
    }
    void doubleClick(kit::vec2 p) {
        kit::MouseEvent e(kit::Button::Left, {int(p.x), int(p.y)}, kit::mod::Left);
        dialog->mouseDoubleClick(e);
    }
    void key(int code, char32_t character = 0) {
        kit::KeyEvent e(code, character, 0);
        dialog->keyDown(e);
    }
    void type(const std::string& text) {
        for (char c : text) key(c, static_cast<char32_t>(c));
    }
    // A press on the line's bank columns, away from its name field, then the frame that rebuilds.
    void clickLine(int index) {
        const auto line = list().getLine(index);
        ASSERT_TRUE(line) << index;
        press({line->getBounds().x1 + 300, line->getBounds().center().y});
        // The frame applies the rebuild that the press triggered, so callers can check the list
        // and pane right away.
        frame();
    }
    void clickFilter(std::size_t index) {
        const auto& buttons = dialog->getFilterContent()->getComponents();
        ASSERT_LT(index, buttons.size());
        press(buttons[index]->getBounds().center());
        frame();
    }
    void clickButton(const std::shared_ptr<UiComponent>& button) {
        ASSERT_TRUE(button);
        press(button->getBounds().center());
        frame();
    }
    template <class Pane>
    Pane& pane(ServiceDialog::Pane which) {
        // The cast is unchecked, so the caller must name the pane class that matches the pane
        // requested.
        return static_cast<Pane&>(*dialog->getPane(which));
    }
    int lineOf(const std::string& name) {
        const Lines all = names();
        const auto it = std::find(all.begin(), all.end(), name);
        // Returns -1 when no line has that name; callers assert on it before indexing.
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    void loadManifest(const std::string& json) {
        // The tests use manifest firmware dates to make a device's firmware count as current or
        // outdated.
        devices->getFirmwareConfig()->loadFirmwareData(kit::Json::parse(json));
    }

    FakePorts ports;  // first: outlives the device list's scan
    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<ServiceDialog> dialog;
    // The dialog's clock starts at 100; the pulse test moves it forward explicitly.
    double now = 100;
    int configuratorOpened = 0;
    int updatesOpened = 0;
};

TEST_F(ServiceDialogTest, EntriesInOrderWithNumberingSeparatorsAndFilters) {
    dialog->open();
    frame();
    EXPECT_EQ(dialog->getFilterContent()->getComponents().size(), 2u);  // "All" and USB
    EXPECT_EQ(list().getLineCount(), 0);
    EXPECT_EQ(dialog->getShownPane(), ServiceDialog::PANE_EMPTY);
    EXPECT_EQ(dialog->getTitle(), "");

    Kx2Sim kx2;
    QpoiSim qpoi;
    RemoteSim first;
    RemoteSim second(RemoteSim::Options{.props = 1});
    plugProp(kx2);
    plugProp(qpoi);
    plugRemote(first, 2);
    plugRemote(second, 1);
    frame();  // the open dialog follows the devices that came

    const std::string model = devices->getQpoiDevices().front()->getModelName();
    // KX2 props come first, then QPOI props, then each remote followed by its own paired props;
    // the two remotes are numbered in the order they were plugged.
    const Lines all{"Sim prop",           model,   "> Remote control 1", "Prop 1", "Prop 2",
                    "> Remote control 2", "Prop 1"};
    EXPECT_EQ(names(), all);
    // Separators follow the last USB prop and the last prop of the first remote's group; the final
    // line has none.
    EXPECT_EQ(separators(), (std::vector<bool>{false, true, false, false, true, false, false}));
    // Lines are stacked exactly 30 apart, counted from the first line.
    for (int i = 0; i < list().getLineCount(); ++i)
        EXPECT_FLOAT_EQ(list().getLine(i)->getBounds().y1 - list().getLine(0)->getBounds().y1, 30.0f * i);
    // "All", USB and one filter per remote make four.
    ASSERT_EQ(dialog->getFilterContent()->getComponents().size(), 4u);

    struct Case {
        std::size_t button;
        Lines names;
    };
    const Case cases[] = {
        {1, {"Sim prop", model}},                         // USB
        {3, {"> Remote control 2", "Prop 1"}},            // the second remote keeps its number
        {2, {"> Remote control 1", "Prop 1", "Prop 2"}},  // the first remote
        {0, all},                                         // all again
    };
    for (const Case& c : cases) {
        clickFilter(c.button);
        EXPECT_EQ(names(), c.names) << c.button;
        // A filtered view shows a single group, so no line carries a separator.
        if (c.button != 0) {
            EXPECT_EQ(separators(), std::vector<bool>(c.names.size(), false)) << c.button;
        }
    }
}

TEST_F(ServiceDialogTest, AClickSelectsPingsAndShowsThePaneOfTheDevicesKind) {
    Kx2Sim kx2;
    QpoiSim qpoi;
    RemoteSim remoteSim;
    RemoteSim otherSim(RemoteSim::Options{.props = 1});
    plugProp(kx2);
    plugProp(qpoi);
    plugRemote(remoteSim, 2);
    plugRemote(otherSim, 1);
    dialog->open();
    frame();

    struct Case {
        int line;
        ServiceDialog::Pane pane;
    };
    // Each kind of line opens its own pane: KX2, QPOI, the remote (master) and a paired prop
    // (slave).
    for (const Case c : {Case{0, ServiceDialog::PANE_KX2}, Case{1, ServiceDialog::PANE_QPOI},
                         Case{2, ServiceDialog::PANE_MASTER}, Case{3, ServiceDialog::PANE_SLAVE}}) {
        clickLine(c.line);
        EXPECT_EQ(dialog->getShownPane(), c.pane) << c.line;
        EXPECT_EQ(dialog->getTitle(), names()[static_cast<std::size_t>(c.line)]);
        // Exactly one line may hold the service mark after any click.
        int marked = 0;
        for (int i = 0; i < list().getLineCount(); ++i)
            marked += list().getLine(i)->getHandle()->isServiceSelected();
        EXPECT_EQ(marked, 1) << c.line;
        EXPECT_TRUE(list().getLine(c.line)->getHandle()->isServiceSelected());
        dialog->draw();  // every pane draws its lines over real device data
        Draw::flush();
    }
    // The QPOI pane's memory bar shows the selected prop's banks.
    clickLine(1);
    frame();
    const auto& memory = pane<ServiceDetailQpoi>(ServiceDialog::PANE_QPOI).getMemoryIndicator();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->getMemorySize(), 0);
    // The QPOI pane's bar has one segment for each of the prop's four banks.
    EXPECT_EQ(memory->getSegments().size(), 4u);

    // The KX2 prop flashed when it was clicked; a paired prop flashes through its remote, each click.
    EXPECT_TRUE(kx2.waitFor([&] { return kx2.prop().pings() == 1; }));
    clickLine(3);
    // The remote's own line pinged its whole group (mask 6) before.
    EXPECT_TRUE(remoteSim.waitFor([&] { return remoteSim.pings() == Lines{"6", "2", "2"}; }));

    // A filter that hides the selected prop shows the empty pane; "All" brings its pane back.
    clickLine(6);
    ASSERT_EQ(dialog->getShownPane(), ServiceDialog::PANE_SLAVE);
    clickFilter(1);
    EXPECT_EQ(dialog->getShownPane(), ServiceDialog::PANE_EMPTY);
    EXPECT_EQ(dialog->getTitle(), "");
    clickFilter(0);
    EXPECT_EQ(dialog->getShownPane(), ServiceDialog::PANE_SLAVE);

    // Filter and selection outlive the dialog.
    clickFilter(3);
    dialog->close();
    dialog->open();
    frame();
    EXPECT_EQ(names(), (Lines{"> Remote control 2", "Prop 1"}));
    EXPECT_EQ(dialog->getShownPane(), ServiceDialog::PANE_SLAVE);
    // Closing and reopening leaves exactly one open-dialog count on the device list.
    EXPECT_EQ(devices->getOpenDialogCount(), 1);
}

TEST_F(ServiceDialogTest, ADeviceSwappedForAnotherWithinOneScanIsShown) {
    Kx2Sim before(kx2Named("Before"));
    Kx2Sim after(kx2Named("After"));
    plugProp(before);
    dialog->open();
    frame();
    ASSERT_EQ(names(), Lines{"Before"});
    // The count is taken before the swap, so the rebuild it causes can be measured.
    const int rebuilds = dialog->getRebuildCount();

    // Between two frames one prop goes and another comes: the number of entries stays 1.
    ports.unplug(before.portPath());
    ports.plug(after.portPath(), PROP_ID);
    // Waits until the only KX2 device is the one on the new port and has initialized, so the line
    // count alone cannot reveal the swap.
    ASSERT_TRUE(eventually([&] {
        const auto kx2 = devices->getKx2Devices();
        return kx2.size() == 1 && kx2.front()->getPortName() == after.portPath() &&
               kx2.front()->isInitialized();
    }));
    frame();
    EXPECT_GT(dialog->getRebuildCount(), rebuilds);
    ASSERT_EQ(list().getLineCount(), 1);
    // The line must point at the new device object, not only show the same number of lines.
    EXPECT_EQ(list().getLine(0)->getHandle()->getKx2Device(), devices->getKx2Devices().front());
    EXPECT_EQ(list().getLine(0)->getNameField().getText(), "After");

    // A frame without changes rebuilds nothing.
    const int settled = dialog->getRebuildCount();
    frame();
    EXPECT_EQ(dialog->getRebuildCount(), settled);
}

TEST_F(ServiceDialogTest, LinesShowBatteryWarningShortNamesAndBankNames) {
    // The remote starts without props, so both paired props come from the options set here, one
    // flat and one charged.
    RemoteSim sim(RemoteSim::Options{.props = 0});
    PairedProp::Options flat = RemoteSim::defaultProp(0);
    flat.battery = 0;
    flat.prop.name = "A paired prop with a rather long name";
    PairedProp::Options charged = RemoteSim::defaultProp(1);
    charged.battery = 80;
    sim.addProp(flat);
    sim.addProp(charged);
    // A 60-character show name is meant to overflow the bank column and force an ellipsis.
    const std::string longShow(60, 'w');
    sim.editProp(charged.address, [&](PairedProp& p) { p.prop().storeShow(1, "ab12cd34", longShow, "xyz"); });
    plugRemote(sim, 2);
    dialog->open();
    frame();
    ASSERT_EQ(names(), (Lines{"> Remote control 1", flat.prop.name, "Prop 2"}));

    // Level 0 draws the outline only; 0.8 fills 0.8 of the 17-point bar.
    EXPECT_FLOAT_EQ(list().getLine(1)->getBatteryBarWidth(), 0.0f);
    EXPECT_FLOAT_EQ(list().getLine(2)->getBatteryBarWidth(), 0.8f * 17);
    const auto& banks = list().getLine(2)->getBankTexts();
    // Bank 0 holds no show, so its text stays empty.
    EXPECT_TRUE(banks[0].empty());
    EXPECT_LT(banks[1].size(), longShow.size());
    EXPECT_EQ(banks[1].substr(banks[1].size() - 3), "...");
    // The cut text, ellipsis included, must fit the bank column at text size 13.
    EXPECT_LE(Draw::measureText(banks[1], 13).x, ServiceListLine::BANK_NAME_WIDTH);

    // A paired prop's name makes room for the battery (25) and, once outdated, the warning (20).
    const auto nameWidth = [&] {
        return Draw::measureText(list().getLine(1)->getNameField().getText(), 13).x;
    };
    // The 160-wide name field gives up 25 for the battery; the lower bound shows the name is not
    // cut by the warning's extra room until the firmware is outdated.
    EXPECT_LE(nameWidth(), 160 - 25);
    EXPECT_GT(nameWidth(), 160 - 45 - 10);
    // Firmware dates this far ahead mark the paired prop's firmware as outdated, which adds the
    // warning icon.
    loadManifest(R"({"kx2firmware": 20300101, "remoteFirmware": 20300101})");
    frame();
    EXPECT_TRUE(list().getLine(1)->getHandle()->isFirmwareOutdated());
    EXPECT_LE(nameWidth(), 160 - 45);
    // The warning rectangle starts 623 left of the line's right edge.
    EXPECT_EQ(list().getLine(1)->getWarningRect().x1 - list().getLine(1)->getBounds().x2, -623);

    // The paired prop's pane reads the level cut to whole percent.
    struct Case {
        float level;
        const char* text;
    };
    // The level is cut, not rounded: 0.736 reads 73 %, and 0 and 1 give the ends of the range.
    for (const Case c : {Case{0.736f, "Battery: 73 %"}, Case{0.29f, "Battery: 29 %"}, Case{0, "Battery: 0 %"},
                         Case{1, "Battery: 100 %"}})
        EXPECT_EQ(ServiceDetailSlave::batteryText(c.level), c.text);
}

TEST_F(ServiceDialogTest, RenamingSendsOnlyAChangedNameAndOnlyForPropsThatTakeIt) {
    Kx2Sim kx2(kx2Named("Sim prop"));
    RemoteSim sim(RemoteSim::Options{.props = 1});
    plugProp(kx2);
    plugRemote(sim, 1);
    dialog->open();
    frame();
    const auto field = [&] { return list().getLine(0)->getNameField().getBox().center(); };
    // Counts commands that begin with "tsn"; rfind at position 0 is a prefix test.
    const auto tsn = [&] {
        int n = 0;
        for (const auto& c : kx2.commands()) n += c.rfind("tsn", 0) == 0;
        return n;
    };

    doubleClick(field());
    ASSERT_TRUE(list().getLine(0)->isEditing());
    EXPECT_EQ(list().getLine(0)->getNameField().getText(), "Sim prop");
    // Return with the name unchanged ends the edit without sending anything, which the later tsn
    // count of 1 confirms.
    key(kit::key::Return);
    EXPECT_FALSE(list().getLine(0)->isEditing());
    frame();

    doubleClick(field());
    // Four backspaces remove "prop" from "Sim prop", and "Spark" makes "Sim Spark".
    for (int i = 0; i < 4; ++i) key(kit::key::Backspace);
    type("Spark");
    key(kit::key::Return);
    EXPECT_TRUE(kx2.waitFor([&] { return kx2.prop().name() == "Sim Spark"; }));
    EXPECT_EQ(tsn(), 1);

    // Escape closes the dialog and the edit with it, renaming nothing.
    frame();
    doubleClick(field());
    type("XX");
    key(kit::key::Escape);
    EXPECT_FALSE(dialog->isOpen());
    // Closing the dialog also drops keyboard focus from the name field.
    EXPECT_EQ(globFocusedId, -1);
    EXPECT_EQ(tsn(), 1);

    // An online paired prop is renamed through its remote; out of reach it offers no renaming.
    dialog->open();
    frame();
    const std::string address = RemoteSim::defaultProp(0).address;
    const auto slaveField = [&] {
        return list().getLine(lineOf("Prop 1"))->getNameField().getBox().center();
    };
    doubleClick(slaveField());
    ASSERT_TRUE(list().getLine(lineOf("Prop 1"))->isEditing());
    // One backspace removes the "1" of "Prop 1", so the new name is "Prop 9".
    key(kit::key::Backspace);
    type("9");
    key(kit::key::Return);
    ASSERT_TRUE(eventually([&] {
        frame();  // the remote sends a pending name in its per-frame step
        return sim.findProp(address)->prop().name() == "Prop 9" && lineOf("Prop 9") >= 0;  // read back
    }));

    // With the prop offline, the remote is refreshed and the wait lasts until it has read that
    // state.
    sim.setPropOnline(address, false);
    const auto remote = devices->getRemoteDevices().front();
    remote->refresh();
    ASSERT_TRUE(eventually([&] { return remote->isIdle() && !remote->getAllSlaves().front()->isOnline(); }));
    frame();
    const int slaveLine = lineOf("Prop 9");
    ASSERT_GE(slaveLine, 0);
    doubleClick(list().getLine(slaveLine)->getNameField().getBox().center());
    // An offline paired prop opens no edit and is drawn in the offline colour.
    EXPECT_FALSE(list().getLine(slaveLine)->isEditing());
    EXPECT_EQ(list().getLine(slaveLine)->getTextColor(), ServiceListLine::OFFLINE_COLOR);
}

TEST(ServiceFactoryConfigRule, ExactProductIdsOrTheDeveloperSwitch) {
    struct Case {
        const char* pid;
        bool developer;
        bool allowed;
    };
    // Only the exact ids F030 and F000 allow factory configuration: a longer id, another id or an
    // empty one does not, unless the developer switch is on.
    const Case cases[] = {{"F030", false, true},  {"F000", false, true}, {"F0301", false, false},
                          {"F020", false, false}, {"", false, false},    {"F020", true, true}};
    for (const Case& c : cases) {
        Developer::advancedKxConfig = c.developer;
        KxMainVariables v;
        v.pid = c.pid;
        EXPECT_EQ(v.allowsFactoryConfig(), c.allowed) << c.pid << " " << c.developer;
    }
    // The switch is global, so it is reset for the tests that follow.
    Developer::advancedKxConfig = false;
}

TEST_F(ServiceDialogTest, Kx2PaneButtonsFollowProductIdSwitchAndFirmware) {
    Kx2Sim configurable(kx2Named("Configurable", "F030"));
    Kx2Sim club(kx2Named("Club", "F020"));
    // A show stored in bank 0 lets the test see when the erase has taken effect.
    configurable.editProp([](devsim::KxProp& p) { p.storeShow(0, "ab12cd34", "Kept", "xyz"); });
    plugProp(configurable);
    plugProp(club);
    // A manifest date older than the prop's firmware keeps the update button hidden.
    loadManifest(R"({"kx2firmware": 20000101})");
    dialog->open();
    frame();
    auto& kx2Pane = pane<ServiceDetailKx2>(ServiceDialog::PANE_KX2);

    clickLine(lineOf("Configurable"));
    ASSERT_EQ(dialog->getShownPane(), ServiceDialog::PANE_KX2);
    EXPECT_FALSE(kx2Pane.getFactoryConfigButton()->isHidden());
    clickButton(kx2Pane.getFactoryConfigButton());
    EXPECT_EQ(configuratorOpened, 1);
    // With current firmware, the update button stays hidden even on the configurable prop.
    EXPECT_TRUE(kx2Pane.getUpdateButton()->isHidden());

    // "Erase Chip" erases at once, without a question.
    devices->getKx2Devices().front()->waitIdle();  // the flash of the click has ended
    clickButton(kx2Pane.findButton("Erase Chip"));
    // The erase is checked on the simulator: bank 0 no longer holds a show.
    EXPECT_TRUE(configurable.waitFor([&] { return configurable.prop().bankShow(0) == nullptr; }));

    clickLine(lineOf("Club"));
    EXPECT_TRUE(kx2Pane.getFactoryConfigButton()->isHidden());
    Developer::advancedKxConfig = true;
    frame();
    // The switch takes effect on the next frame without another click.
    EXPECT_FALSE(kx2Pane.getFactoryConfigButton()->isHidden());

    // Outdated firmware: the icon appears 13 above the firmware line's baseline, at x 134.
    loadManifest(R"({"kx2firmware": 20300101})");
    frame();
    const auto& update = kx2Pane.getUpdateButton();
    ASSERT_FALSE(update->isHidden());
    EXPECT_FLOAT_EQ(update->getBounds().x1 - kx2Pane.getAreaRect()->x1, 134);
    // Both offsets are measured from the pane's area: 134 across, and 80 - 13 = 67 down.
    EXPECT_FLOAT_EQ(update->getBounds().y1 - kx2Pane.getAreaRect()->y1, 80 - 13);
    clickButton(update);
    EXPECT_EQ(updatesOpened, 1);
}

TEST_F(ServiceDialogTest, PingTellsOnThePaneOnlyWhenTheBusyPropWasNotPinged) {
    Kx2Sim sim(kx2Named("Hostile"));
    plugProp(sim);
    dialog->open();
    frame();
    auto& kx2Pane = pane<ServiceDetailKx2>(ServiceDialog::PANE_KX2);
    clickLine(0);
    const auto device = devices->getKx2Devices().front();
    ASSERT_TRUE(sim.waitFor([&] { return sim.prop().pings() == 1; }));  // the click's flash
    device->waitIdle();
    // Draining here leaves the final check with only what the pings posted.
    globStatusMessageQueue.drain();

    // Busy: the prop stays dark, and the pane says why, whole.
    device->getPort()->busy = true;
    clickButton(kx2Pane.findButton("Ping"));
    device->getPort()->busy = false;
    device->waitIdle();
    // The count is still 1 from the selecting click, so the busy ping did not reach the prop.
    EXPECT_EQ(sim.prop().pings(), 1);
    EXPECT_EQ(kx2Pane.getNotice(), "Not pinged: Hostile is busy. Try again when it is free.");
    dialog->draw();
    Draw::flush();
    // A failure the main window hands the dialog lands on the pane shown.
    dialog->showNotice("Hostile is busy: erasing was not done.");
    EXPECT_EQ(kx2Pane.getNotice(), "Hostile is busy: erasing was not done.");

    // Free: pinged, the notice goes, and nothing claims on the status line what the prop shows.
    clickButton(kx2Pane.findButton("Ping"));
    EXPECT_TRUE(sim.waitFor([&] { return sim.prop().pings() == 2; }));
    EXPECT_EQ(kx2Pane.getNotice(), "");
    // A successful ping leaves the status queue empty.
    EXPECT_TRUE(globStatusMessageQueue.drain().messages.empty());
}

TEST_F(ServiceDialogTest, PairingCommandFollowsTheRemotesDateAndTheChosenMode) {
    struct Case {
        int date;
        bool broadcast;
        bool newPairing;
        const char* command;
    };
    // Firmware dated 20210802 gets "gadd 1" regardless of mode. From 20210803 on, "b1" is sent for
    // broadcast and "g1" for a new group pairing, while adding to a group sends "g0".
    const Case cases[] = {
        {20210802, true, true, "gadd 1"},
        {20210803, true, true, "gadd b1"},
        {20210803, false, true, "gadd g1"},
        {20210803, false, false, "gadd g0"},
    };
    dialog->open();
    for (const Case& c : cases) {
        RemoteSim sim(RemoteSim::Options{.firmwareDate = c.date, .props = 1});
        plugRemote(sim, 1);
        frame();
        clickLine(0);
        auto& master = pane<ServiceDetailMaster>(ServiceDialog::PANE_MASTER);
        ASSERT_EQ(dialog->getShownPane(), ServiceDialog::PANE_MASTER) << c.command;
        // Item 1 of the mode menu is Broadcast and item 0 is Group.
        master.getModeDropdown()->getMenu()->getItems()[c.broadcast ? 1 : 0]->activate();
        frame();
        clickButton(c.newPairing ? master.getNewButton() : master.getAddButton());
        EXPECT_TRUE(sim.waitFor([&] { return contains(sim.commands(), c.command); })) << c.command;
        EXPECT_EQ(master.getPairingStep(),
                  c.newPairing ? ServiceDetailMaster::STEP_NEW : ServiceDetailMaster::STEP_ADD);
        ports.unplug(sim.portPath());
        ASSERT_TRUE(eventually([&] { return devices->getRemoteDevices().empty(); }));
        frame();
    }
}

TEST_F(ServiceDialogTest, RemotePaneDrivesPairingBlackoutTurnOffAndReset) {
    RemoteSim sim;
    const auto remote = plugRemote(sim, 2);
    ASSERT_TRUE(remote);
    dialog->open();
    frame();
    clickLine(0);
    auto& master = pane<ServiceDetailMaster>(ServiceDialog::PANE_MASTER);
    ASSERT_EQ(dialog->getShownPane(), ServiceDialog::PANE_MASTER);
    // A freshly paired remote starts in Group mode, with every command available.
    EXPECT_EQ(master.getModeDropdown()->getText(), "Group");
    EXPECT_FALSE(master.isDisabled());

    clickButton(master.findButton("Blackout"));
    EXPECT_TRUE(sim.waitFor([&] { return sim.blackouts() == 1; }));
    // The blackout reaches the remote as "gmute 1".
    EXPECT_TRUE(contains(sim.commands(), "gmute 1"));

    // A new pairing in broadcast mode: the remote forgets its group and pairs.
    PairedProp::Options newcomer = RemoteSim::defaultProp(5);
    // The candidate is what the simulated remote finds once it starts pairing; it shows up in the
    // list as "Device 1".
    sim.addPairingCandidate(newcomer);
    master.getModeDropdown()->getMenu()->getItems()[1]->activate();
    frame();
    clickButton(master.getNewButton());
    EXPECT_TRUE(sim.waitFor([&] { return sim.state() == "pair"; }));
    ASSERT_TRUE(eventually([&] {
        frame();
        return remote->getStatusText() == "pairing" && lineOf("Device 1") >= 0;
    }));
    // During a new pairing only the finish and add buttons are offered; the other commands are
    // inert until it ends.
    EXPECT_TRUE(master.getNewButton()->isHidden());
    EXPECT_FALSE(master.getNewFinishButton()->isHidden());
    EXPECT_FALSE(master.getAddButton()->isHidden());
    EXPECT_TRUE(master.isDisabled());
    for (const char* text : {"Add to Group", "Reset", "Blackout", "Turn off Devices", "Ping"})
        EXPECT_TRUE(master.findButton(text)->isInert()) << text;
    clickButton(master.findButton("Blackout"));  // ignored while pairing
    EXPECT_FALSE(master.getNewFinishButton()->isInert());

    // The remote's line pulses every 0.56 s, up to 0.5 while it is the selected device.
    const auto remoteLine = [&] { return list().getLine(0); };
    struct Pulse {
        double at;
        float alpha;
    };
    now = 200;
    // Setting the clock to 200 and running a frame restarts the pulse, so the phases below count
    // from 200.
    frame();  // the pulse starts over
    // The period is 0.56 s: the peak of 0.5 is at 200, 0 is reached at half the period (200.28),
    // and 0.25 is halfway back up at 200.42.
    for (const Pulse p : {Pulse{200, 0.5f}, Pulse{200.28, 0.0f}, Pulse{200.42, 0.25f}}) {
        now = p.at;
        frame();
        EXPECT_TRUE(remoteLine()->isBlinking());
        EXPECT_NEAR(remoteLine()->getBlinkColor().a, p.alpha, 1e-3) << p.at;
    }

    // A pairing entry holds no mark: clicking it shows the empty pane.
    clickLine(lineOf("Device 1"));  // the new lines start their pulse at 200.42
    EXPECT_EQ(dialog->getShownPane(), ServiceDialog::PANE_EMPTY);
    now = 200.42 + 0.14;
    frame();
    // Counted from 200.42, 0.14 s is a quarter of the period: halfway from the unselected peak of
    // 0.2 down to 0 gives 0.1.
    EXPECT_NEAR(remoteLine()->getBlinkColor().a, 0.1f, 1e-3);  // not selected: up to 0.2
    clickLine(0);
    ASSERT_FALSE(master.getNewFinishButton()->isHidden());  // the pane kept its pairing step

    clickButton(master.getNewFinishButton());
    // After the finish, the simulated remote is idle with only the newcomer paired, because the
    // new pairing dropped the old group.
    EXPECT_TRUE(sim.waitFor([&] { return sim.state() == "idle" && sim.props().size() == 1; }));
    ASSERT_TRUE(eventually([&] {
        frame();
        remote->refresh();
        // The remote has to leave pairing, report broadcast firmware and list the newcomer under
        // its name before the checks below.
        return !remote->pairing && remote->firmware->isBroadcast() &&
               lineOf(RemoteSim::defaultProp(5).prop.name) >= 0;
    }));
    frame();
    EXPECT_FALSE(master.isDisabled());
    EXPECT_FALSE(master.getNewButton()->isHidden());
    EXPECT_FALSE(remoteLine()->isBlinking());
    // A remote in broadcast mode is drawn in the broadcast colour.
    EXPECT_EQ(remoteLine()->getTextColor(), ServiceListLine::BROADCAST_COLOR);
    clickLine(0);
    EXPECT_EQ(master.getModeDropdown()->getText(), "Broadcast");

    clickButton(master.findButton("Ping"));
    // In broadcast mode the ping reaches the remote as mask "0".
    EXPECT_TRUE(sim.waitFor([&] { return contains(sim.pings(), "0"); }));
    clickButton(master.findButton("Reset"));
    EXPECT_TRUE(sim.waitFor([&] { return sim.resets() == 1; }));
    // Last: the remote holds its queue for five seconds after a turn-off.
    clickButton(master.findButton("Turn off Devices"));
    EXPECT_TRUE(sim.waitFor([&] {
        const auto props = sim.props();
        return !props.empty() &&
               std::none_of(props.begin(), props.end(), [](const auto& p) { return p.online(); });
    }));
    // The turn-off reaches the remote as "goff 0", and every simulated prop goes offline.
    EXPECT_TRUE(contains(sim.commands(), "goff 0"));

    // A remote that stops answering greys every command.
    remote->notResponding = true;
    frame();
    // Once the remote stops answering, the next frame greys its pane and draws its line in the
    // offline colour.
    EXPECT_TRUE(master.isDisabled());
    EXPECT_EQ(remoteLine()->getTextColor(), ServiceListLine::OFFLINE_COLOR);
}

}  // namespace
}  // namespace bw
