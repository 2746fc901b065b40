#include "dialogs/UploadDevices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UploadTestSupport.h"
#include "comm/DeviceList.h"
#include "comm/QpoiDevice.h"
#include "devsim/QpoiSim.h"
#include "dialogs/UploadSelectDevice.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"

namespace bw::test {
namespace {

// Props without a port: selection marks only, nothing is sent (a flash needs a port).
class UploadDevicesTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        list = std::make_shared<DeviceList>(nullptr, fastScanTiming());
    }

    std::shared_ptr<QpoiDevice> addProp(bool isNew = false) {
        auto device = std::make_shared<QpoiDevice>(nullptr, "QPOI_136_v0.45_A", nullptr);
        device->isNew = isNew;
        list->addDevice(device);
        props.push_back(device);
        return device;
    }
    // "s" selected, "a" active and selected, "-" neither, one letter per prop.
    std::string marks() const {
        std::string text;
        for (const auto& p : props) text += p->active ? (p->selected ? 'a' : '!') : (p->selected ? 's' : '-');
        return text;
    }
    void click(UploadDevices& devices, int row, unsigned mods = 0) {
        const kit::vec2 at = devices.getRows()[static_cast<std::size_t>(row)]->getBounds().center();
        kit::MouseEvent e(kit::Button::Left, {static_cast<int>(at.x), static_cast<int>(at.y)},
                          mods | kit::mod::Left);
        devices.mouseDown(e);
    }

    FakePorts ports;
    std::shared_ptr<DeviceList> list;
    std::vector<std::shared_ptr<QpoiDevice>> props;
};

TEST_F(UploadDevicesTest, ClickShiftAndCtrlFollowTheAnchorAndKeepOneActiveDevice) {
    for (int i = 0; i < 5; ++i) addProp();
    UploadDevices devices(&area_, &viewport_, list);
    devices.show();
    struct Step {
        const char* what;
        int row;
        unsigned mods;
        const char* marks;
        int anchor;
    };
    const Step steps[] = {
        {"shift without an anchor selects only the row", 2, kit::mod::Shift, "--a--", 2},
        {"plain click", 1, 0, "-a---", 1},
        {"shift downwards from the anchor", 3, kit::mod::Shift, "-ssa-", 1},
        {"shift upwards; the anchor stays", 0, kit::mod::Shift, "as---", 1},
        {"ctrl adds a row and makes it active", 4, kit::mod::Ctrl, "ss--a", 4},
        {"ctrl on the active row: the first selected becomes active", 4, kit::mod::Ctrl, "as---", 4},
        {"ctrl on a selected row that is not active only deselects", 1, kit::mod::Ctrl, "a----", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        click(devices, step.row, step.mods);
        EXPECT_EQ(marks(), step.marks);
        EXPECT_EQ(devices.getAnchor(), step.anchor);
    }
}

TEST_F(UploadDevicesTest, OpeningSelectsTheFirstOnlyWithoutASelectionAndANewPropTakesOver) {
    addProp();
    addProp();
    UploadDevices devices(&area_, &viewport_, list);
    devices.show();
    devices.ensureSelection();
    EXPECT_EQ(marks(), "a-");
    EXPECT_EQ(devices.getAnchor(), -1);

    props[0]->active = false;
    props[0]->selected = false;
    props[1]->selected = true;
    devices.rebuild();
    devices.ensureSelection();
    EXPECT_EQ(marks(), "-s");  // a stored selection is kept as it is

    addProp(true);
    devices.update();  // the count changed: rebuilt, the new prop is the only one selected and active
    ASSERT_EQ(devices.getRows().size(), 3u);
    EXPECT_EQ(marks(), "--a");
    EXPECT_EQ(devices.getAnchor(), 2);
    EXPECT_FALSE(props[2]->isNew);
}

// A prop swapped for another between two scans keeps the number of rows: the rows must follow the
// devices all the same, or a click would select (and an upload reach) a prop no longer there.
TEST_F(UploadDevicesTest, APropSwappedWithinOneScanRebuildsTheRows) {
    DeviceList::Timing timing = fastScanTiming();
    timing.dialogRescanSeconds = 0.01;
    list = std::make_shared<DeviceList>(nullptr, timing);
    devsim::QpoiSim first;
    devsim::QpoiSim second;
    ports.plug(first.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(eventually([&] { return list->getQpoiDevices().size() == 1; }));
    const auto before = list->getQpoiDevices()[0];
    UploadDevices devices(&area_, &viewport_, list);
    devices.show();
    list->setOpenedDialog();
    ports.unplug(first.portPath());
    ports.plug(second.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(eventually([&] {
        const auto now = list->getQpoiDevices();
        return now.size() == 1 && now[0] != before;
    }));
    devices.update();
    ASSERT_EQ(devices.getRows().size(), 1u);
    EXPECT_EQ(UploadDevices::identityOf(*devices.getRows()[0]->getHandle()), list->getQpoiDevices()[0].get());
    list->setClosedDialog();
}

}  // namespace
}  // namespace bw::test
