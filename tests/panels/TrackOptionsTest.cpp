// The track panels: hand-over between the empty, standard and custom panels, the column limit, the
// custom prop's fields with their ranges, "Calculate" and "Reset", and renaming a group.

#include "PanelFixture.h"

#include "kit/Log.h"
#include "panels/TrackOptions.h"
#include "ui/CheckBox.h"
#include "ui/TextArray.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace bw::test {
namespace {

// Records every ElementType raised on selectedKindListeners, and the panel helper empties that
// record after show, so a test sees only what its later calls raise. The tests act on the shared
// track list, changing the current and selected groups, their device types and the list's custom
// device type. They then call update or a panel's callbacks directly. Finally they check the kinds
// raised, the panel's fields, each group's device type and the list's custom type.
struct TrackOptionsTest : PanelFixture {
    void SetUp() override {
        PanelFixture::SetUp();
        kinds = std::make_shared<std::vector<ElementType>>();
        // Held weakly, so a call of this listener made after the fixture has released the vector
        // writes nothing.
        selectedKindListeners.add([weak = std::weak_ptr(kinds)](ElementType k) {
            if (auto l = weak.lock()) l->push_back(k);
        });
    }
    // Group 0 comes from the fixture's own track; in these tests each newTrack call adds the next
    // index.
    std::shared_ptr<TrackGroup> group(size_t i) { return list->getGroups()[i]; }
    // Makes the group current and selected; with `only`, the others are deselected.
    void activate(size_t i, bool only = true) { list->activateGroup(group(i), only); }

    template <class P>
    std::shared_ptr<P> panel() {
        auto p = std::make_shared<P>(&area, &area, list, previewRedraw);
        p->show();
        // show may already raise a kind, so the record starts empty after it.
        kinds->clear();
        return p;
    }

    std::shared_ptr<std::vector<ElementType>> kinds;
};

TEST_F(TrackOptionsTest, PanelsHandOverByTheCurrentGroupsType) {
    auto standard = panel<TrackOptions>();
    auto custom = panel<TrackCustomOptions>();

    // With no current group the standard panel asks for the empty panel.
    list->clearCurrentGroup();
    standard->update();
    EXPECT_EQ(kinds->back(), ElementType::Empty);

    activate(0);
    // A custom device type on the current group makes the standard panel hand over to the custom
    // one.
    list->setDeviceTypeOfSelected(list->getCustomDeviceType());
    standard->update();
    EXPECT_EQ(kinds->back(), ElementType::CustomTrack);

    // A numbered type sends the custom panel back to the standard one, which then raises nothing,
    // since it already fits, and reads type 136.
    list->setDeviceTypeOfSelected(DeviceType(136));
    custom->update();
    EXPECT_EQ(kinds->back(), ElementType::Track);
    kinds->clear();
    standard->update();
    EXPECT_TRUE(kinds->empty());
    EXPECT_EQ(standard->deviceType.type, 136);
}

TEST_F(TrackOptionsTest, LimitCheckBoxGivesEverySelectedGroupTheCurrentTypeWithTheLimit) {
    list->newTrack(DeviceType(136));
    list->newTrack(DeviceType(200));
    auto standard = panel<TrackOptions>();
    activate(1);
    group(2)->setSelected(true);
    standard->update();
    EXPECT_FALSE(standard->hwLimitEnabled);

    // Groups 1 and 2 are selected with 1 current; toggling gives both group 1's type, 136, with a
    // lower limit of 10000 µs, and leaves the unselected group 0 alone.
    standard->hwLimitEnabled = true;
    standard->onHwLimitToggled(true);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(group(i)->getDeviceType().type, 136) << i;
        EXPECT_DOUBLE_EQ(group(i)->getDeviceType().customLowerLimitMicros, 10000) << i;
    }
    EXPECT_EQ(group(0)->getDeviceType().type, 1);
    standard->update();
    EXPECT_TRUE(standard->hwLimitEnabled);
    // 10000 µs per column is 1,000,000 / 10000 = 100 columns per second.
    EXPECT_EQ(standard->maxColPerSec, 100);

    // Turning the box off sets the lower limit back to -1.
    standard->onHwLimitToggled(false);
    EXPECT_DOUBLE_EQ(group(1)->getDeviceType().customLowerLimitMicros, -1);
    // The box follows the group that becomes current.
    activate(2);
    list->setDeviceTypeOfSelected([] {
        DeviceType limited(200);
        limited.setMaxColPerSec(100);
        return limited;
    }());
    standard->update();
    EXPECT_TRUE(standard->hwLimitEnabled);
}

TEST_F(TrackOptionsTest, CustomFieldsAreClampedAndRoundedAndApplied) {
    list->setCustomDeviceType(DeviceType(3));
    activate(0);
    list->setDeviceTypeOfSelected(list->getCustomDeviceType());
    auto custom = panel<TrackCustomOptions>();
    custom->update();

    // A count of 5 is raised to 10 and a density of 45.6 rounded to 46; editEndCallback writes
    // both to the current group and the list's custom type.
    type(*custom->getLedCountField(), "5");
    custom->getLedCountField()->editEndCallback();
    EXPECT_EQ(custom->ledCount, 10);
    type(*custom->getLedDensityField(), "45.6");
    custom->getLedDensityField()->editEndCallback();
    EXPECT_FLOAT_EQ(custom->ledDensity, 46);
    EXPECT_EQ(group(0)->getDeviceType().resolution, 10);
    EXPECT_FLOAT_EQ(group(0)->getDeviceType().ledDensity, 46);
    EXPECT_FLOAT_EQ(list->getCustomDeviceType().ledDensity, 46);
}

TEST_F(TrackOptionsTest, CalculateKeepsPixelsSquareForTheQpoiPreviewOnly) {
    activate(0);
    auto custom = panel<TrackCustomOptions>();
    custom->ledCount = 100;
    custom->ledDensity = 96;
    custom->firstLedDistance = 38;
    custom->rpm = -1;
    // With the hoop preview, updateColumnRate keeps scaleOne and leaves group 0 on type 1.
    custom->previewType = 1;  // Hoop
    custom->scaleOne = 1234;
    custom->updateColumnRate();
    EXPECT_DOUBLE_EQ(custom->scaleOne, 1234);
    EXPECT_EQ(group(0)->getDeviceType().type, 1);

    custom->previewType = 0;
    custom->updateColumnRate();
    EXPECT_DOUBLE_EQ(custom->scaleOne, 789);
    EXPECT_EQ(group(0)->getDeviceType().type, 3);
    EXPECT_DOUBLE_EQ(group(0)->getDeviceType().customScaleOne, 789);
    EXPECT_DOUBLE_EQ(list->getCustomDeviceType().customScaleOne, 789);

    // Half of 789 is 394.5, which the check expects as 394.
    custom->rpm = 280;  // twice as fast: half the time
    custom->updateColumnRate();
    EXPECT_DOUBLE_EQ(custom->scaleOne, 394);
}

TEST_F(TrackOptionsTest, ResetRestoresTheCustomDefaultsOnEverySelectedGroup) {
    list->newTrack(DeviceType(136));
    activate(0);
    group(1)->setSelected(true);
    DeviceType edited(3, 77);
    edited.customScaleOne = 999;
    list->setCustomDeviceType(edited);
    list->setDeviceTypeOfSelected(edited);
    auto custom = panel<TrackCustomOptions>();

    // Both selected groups and the list's custom type go back to DeviceType(3), and the panel
    // rereads its LED count from it.
    custom->resetCustomDevice();
    for (size_t i : {0u, 1u}) EXPECT_EQ(group(i)->getDeviceType(), DeviceType(3)) << i;
    EXPECT_EQ(list->getCustomDeviceType(), DeviceType(3));
    EXPECT_EQ(custom->ledCount, DeviceType(3).resolution);
}

TEST_F(TrackOptionsTest, RenamingTheGroupLogsOnceAndRedrawsThePreview) {
    activate(0);
    auto standard = panel<TrackOptions>();
    standard->update();
    auto sink = std::make_shared<kit::log::MemorySink>();
    kit::log::ScopedSink scoped(sink);
    // The baseline is taken after show and update, so only the rename's redraws count.
    const int redraws = previewRedraws;

    standard->getNameField()->text.setText("Left poi");
    standard->getNameField()->editEndCallback();
    // Two updates after the edit still give one preview redraw and one "Track changed!" line, so
    // the change is reported once, not on each update.
    standard->update();
    standard->update();

    EXPECT_EQ(group(0)->getName(), "Left poi");
    EXPECT_EQ(previewRedraws, redraws + 1);
    const auto m = sink->messages();
    EXPECT_EQ(
        std::count_if(m.begin(), m.end(),
                      [](const std::string& s) { return s.find("Track changed!") != std::string::npos; }),
        1);
}

}  // namespace
}  // namespace bw::test
