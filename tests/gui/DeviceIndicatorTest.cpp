// The device indicator: its texts, icons and colours for each state of the registry, the width the
// warning adds, hover, tooltip and click, and upload mode.

#include "gui/DeviceIndicator.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"

#include <cmath>
#include <optional>
#include <string>

namespace bw {
namespace {

using Icon = DeviceIndicator::Icon;
using test::mouseAt;

// The colours the cases expect: GREY for no device, WHITE text with a GREEN icon for connected
// devices, AMBER for both when a firmware is out of date.
const kit::ColorA GREY{0.442f, 0.442f, 0.458f, 1};
const kit::ColorA WHITE{1, 1, 1, 1};
const kit::ColorA GREEN{0, 1, 0, 1};
const kit::ColorA AMBER{1, 0.752f, 0, 1};

// Collects tooltips and builds indicators whose source reads this fixture's fields, so a test
// changes the registry by assigning a field before the next update().
class DeviceIndicatorTest : public test::GuiWidgetFixture {
protected:
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        // Only the tooltip text is kept; the order of the vector is the order the indicator asked
        // for them.
        TooltipRequest::setSink(
            [this](const std::string& text, const kit::Rect&) { tooltips.push_back(text); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is cleared before the fixture goes away.
        TooltipRequest::setSink({});
        GuiWidgetFixture::TearDown();
    }

    // The source lambdas read count, outdated and active each time they are called, not when the
    // indicator is built.
    DeviceIndicator make(bool uploadMode) {
        DeviceIndicator::Source source;
        source.deviceCount = [this] { return count; };
        source.outdatedFirmware = [this] { return outdated; };
        source.activeUploadDevice = [this] { return active; };
        DeviceIndicatorOptions options;
        options.uploadMode = uploadMode;
        // The same 800-by-24 rectangle serves as both parent arguments; the indicator sits at {10,
        // 5} within it.
        return DeviceIndicator(&parent, &parent, {10, 5}, source, options);
    }

    kit::Rect parent{0, 0, 800, 24};
    int count = 0;
    bool outdated = false;
    std::optional<DeviceIndicator::ActiveDevice> active;
    std::vector<std::string> tooltips;
};

TEST_F(DeviceIndicatorTest, TextIconAndColoursFollowTheRegistry) {
    struct Case {
        const char* what;
        bool uploadMode;
        int count;
        bool outdated;
        std::optional<DeviceIndicator::ActiveDevice> active;
        std::string text;
        Icon icon;
        kit::ColorA textColor, iconColor;
        bool warning;
    };
    const Case cases[] = {
        {"nothing connected", false, 0, false, {}, "No device connected", Icon::Usb, GREY, GREY, false},
        {"nothing connected, upload mode", true, 0, true, DeviceIndicator::ActiveDevice{"Poi", "1.2"},
         "No device connected", Icon::Usb, GREY, GREY, false},
        {"three devices", false, 3, false, {}, "Connected devices: 3", Icon::Usb, WHITE, GREEN, false},
        {"an outdated firmware", false, 3, true, {}, "Connected devices: 3", Icon::Usb, AMBER, AMBER, true},
        {"upload mode without an active device counts, without a warning",
         true,
         2,
         true,
         {},
         "Connected devices: 2",
         Icon::Usb,
         WHITE,
         GREEN,
         false},
        {"upload mode names the device and its firmware", true, 2, false,
         DeviceIndicator::ActiveDevice{"Poi A", "fw 2.1", false, true}, "Poi A fw 2.1", Icon::Usb, WHITE,
         GREEN, false},
        {"a firmware text that is empty is left out", true, 2, false,
         DeviceIndicator::ActiveDevice{"Poi A", ""}, "Poi A", Icon::Usb, WHITE, GREEN, false},
        {"a paired prop in range", true, 1, false, DeviceIndicator::ActiveDevice{"Club", "", true, true},
         "Club", Icon::Remote, WHITE, GREEN, false},
        {"a paired prop out of range", true, 1, false, DeviceIndicator::ActiveDevice{"Club", "", true, false},
         "Not in range", Icon::NotInRange, WHITE, GREEN, false},
    };
    // The fields are set before make and read by the single update(), so each case starts from a
    // fresh indicator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        count = c.count;
        outdated = c.outdated;
        active = c.active;
        DeviceIndicator indicator = make(c.uploadMode);
        indicator.update();
        EXPECT_EQ(indicator.getText(), c.text);
        EXPECT_EQ(indicator.getIcon(), c.icon);
        EXPECT_EQ(indicator.getTextColor(), c.textColor);
        EXPECT_EQ(indicator.getIconColor(), c.iconColor);
        EXPECT_EQ(indicator.isWarningShown(), c.warning);
        // The row: the warning icon when shown, the text, 7 points, the status icon; 34 points besides
        // the text and the warning.
        const float textWidth = Draw::measureText(c.text, 13).x;
        // The warning adds 27 points. For a 100-point text with the warning: width round(100 + 27
        // + 34) = 161, text at x1 + 27, status icon at x1 + 27 + 100 + 7 = x1 + 134.
        const float warning = c.warning ? 27 : 0;
        EXPECT_EQ(indicator.getWidth(), std::round(textWidth + warning + 34));
        EXPECT_EQ(indicator.getTextPosition().x, indicator.getBounds().x1 + warning);
        EXPECT_NEAR(indicator.getStatusIconRect().x1, indicator.getBounds().x1 + warning + textWidth + 7,
                    0.01);
    }
}

TEST_F(DeviceIndicatorTest, TheWarningWidensTheWidgetWhenItComesAndGoes) {
    count = 2;
    DeviceIndicator indicator = make(false);
    indicator.update();
    const float plain = indicator.getWidth();
    outdated = true;
    // The warning appearing after the first update must widen the widget and ask for a redraw;
    // clearing it restores the plain width.
    indicator.update();
    EXPECT_EQ(indicator.getWidth(), plain + 27);
    EXPECT_TRUE(indicator.needsRedraw());
    outdated = false;
    indicator.update();
    EXPECT_EQ(indicator.getWidth(), plain);
}

TEST_F(DeviceIndicatorTest, HoverLightensOffersTheTooltipAndAClickOpensTheDeviceList) {
    count = 3;
    DeviceIndicator indicator = make(false);
    indicator.update();
    const kit::Rect b = indicator.getBounds();
    kit::MouseEvent over = mouseAt(b.x1 + 3, b.y1 + 3);
    // The move over the bounds starts the hover; the update afterwards applies the lighter
    // colours.
    indicator.mouseMove(over);
    indicator.update();
    EXPECT_EQ(indicator.getTextColor(), (kit::ColorA{1, 1, 1, 1}));
    EXPECT_EQ(indicator.getIconColor(), (kit::ColorA{1, 1, 1, 1}));  // halfway from white to white
    outdated = true;
    indicator.update();
    // Hover moves a colour halfway to white: the amber green channel 0.752 becomes (0.752 + 1) / 2
    // = 0.876, the blue channel 0 becomes 0.5.
    EXPECT_NEAR(indicator.getTextColor().g, 0.876f, 1e-6);
    EXPECT_NEAR(indicator.getIconColor().b, 0.5f, 1e-6);
    // A second move over the widget, now showing the warning, gives the second tooltip text.
    indicator.mouseMove(over);
    indicator.update();
    EXPECT_EQ(tooltips, (std::vector<std::string>{"Open device list", "Firmware is out of date"}));
    kit::MouseEvent press = mouseAt(b.x1 + 3, b.y1 + 3, kit::mod::Left);
    indicator.mouseDown(press);
    // One left press gives exactly one action, the one that opens the device list.
    EXPECT_EQ(drainActions(), std::vector<int32_t>{ACTION_OPEN_SERVICE_DIALOG});

    // In upload mode: no tooltip, no click, no lightening.
    tooltips.clear();
    DeviceIndicator upload = make(true);
    upload.update();
    kit::MouseEvent overUpload = mouseAt(upload.getBounds().x1 + 3, upload.getBounds().y1 + 3);
    upload.mouseMove(overUpload);
    upload.update();
    kit::MouseEvent pressUpload =
        mouseAt(upload.getBounds().x1 + 3, upload.getBounds().y1 + 3, kit::mod::Left);
    upload.mouseDown(pressUpload);
    EXPECT_TRUE(tooltips.empty());
    EXPECT_TRUE(drainActions().empty());
    // Outdated is still true here, but upload mode without an active device shows no warning, so
    // the colours stay WHITE and GREEN and hover does not lighten them.
    EXPECT_EQ(upload.getTextColor(), WHITE);
    EXPECT_EQ(upload.getIconColor(), GREEN);
}

}  // namespace
}  // namespace bw
