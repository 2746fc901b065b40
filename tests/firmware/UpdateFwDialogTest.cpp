// The firmware update window over a wizard driven against fake devices: which buttons each step shows,
// the developer switch's check box, the fading descriptions, the QPOI list, and what the window looks
// like. With BW_SCREENSHOT_DIR set, the first, waiting, updating and finished pages are written there
// as PNG files.

#include "firmware/UpdateFwDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "FakeFwDevices.h"
#include "core/Developer.h"
#include "firmware/ExternalTooltip.h"
#include "firmware/QpoiSelector.h"
#include "firmware/UpdateFwContent.h"
#include "firmware/UpdateFwManager.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "support/GlFixture.h"
#include "support/OffscreenRender.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

namespace bw {
namespace {

// Used for the application window size, the dialog's minimum size and the offscreen buffer.
constexpr int W = 800;
constexpr int H = 500;

class UpdateFwDialogTest : public test::GlFixture {
public:
    // Each test starts with a remote, one QPOI, and firmware data and a file name for kind 4, then
    // opens a dialog over them.
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        setAppWindowSizeSource([] { return kit::ivec2{W, H}; });
        devices = std::make_shared<test::FakeFwDevices>();
        devices->remote = std::make_shared<test::FakeRemote>();
        devices->qpois = {std::make_shared<test::FakeQpoi>()};
        devices->images = {{4, ":00000001FF\n"}};
        devices->names = {{4, "qua-poi4-0.46.hex"}};
        makeDialog();
    }
    // The dialog stack is cleared before the dialog is released. The window size source and the
    // developer switch, which one test turns on, are reset for the next test.
    void TearDown() override {
        Dialog::clearStack();
        dialog.reset();
        setAppWindowSizeSource({});
        Developer::firmwareFromFile = false;
    }

    // Builds a new wizard as well as a new window, so every table row starts from the first page.
    // Clearing the stack first drops the previous window.
    void makeDialog() {
        Dialog::clearStack();
        wizard = std::make_shared<UpdateFwManager>(devices);
        dialog = std::make_shared<UpdateFwDialog>(wizard, DialogOptions().setMinSize({W, H}).setSize({0, 0}));
        dialog->show();
        frame();
    }
    UpdateFwContent& content() { return *dialog->getContent(); }

    // One frame as the application runs it: the wizard's step, then the window.
    void frame() {
        // The wizard steps before the window, so the window shows the wizard's new state in the
        // same frame.
        wizard->update();
        dialog->update();
    }
    // One frame drawn into a buffer of the window's size and read back.
    kit::Surface render() {
        // Runs one frame and draws inside the offscreen target cleared to black, then returns what
        // was read back.
        return test::renderOffscreen({W, H}, {0, 0, 0}, [&] {
            frame();
            dialog->draw();
        });
    }
    // The PNG is written only when BW_SCREENSHOT_DIR is set; the surface is returned either way.
    kit::Surface screenshot(const std::string& name) {
        kit::Surface surface = render();
        if (const char* dir = std::getenv("BW_SCREENSHOT_DIR"))
            kit::writeImage(std::filesystem::path(dir) / ("firmware-" + name + ".png"), surface);
        return surface;
    }

    void moveTo(kit::vec2 p) {
        kit::MouseEvent e(kit::Button::None, {static_cast<int>(p.x), static_cast<int>(p.y)}, 0);
        dialog->mouseMove(e);
    }
    // Moves the pointer first so the window's hover state matches the press. After the press and
    // release, one frame runs so both wizard and window reflect the click.
    void click(kit::vec2 p) {
        moveTo(p);
        const kit::ivec2 at{static_cast<int>(p.x), static_cast<int>(p.y)};
        kit::MouseEvent down(kit::Button::Left, at, kit::mod::Left);
        dialog->mouseDown(down);
        kit::MouseEvent up(kit::Button::Left, at, 0);
        dialog->mouseUp(up);
        frame();
    }

    // The names of the components shown now.
    std::set<std::string> shown() {
        // Each single component is listed by name if it is not hidden. Each button group is listed
        // once if any one of its buttons is not hidden.
        std::set<std::string> names;
        UpdateFwContent& c = content();
        const std::map<std::string, std::shared_ptr<UiComponent>> named = {
            {"Cancel", c.getCancelButton()},
            {"Retry", c.getRetryButton()},
            {"Update boot loader", c.getBootloaderButton()},
            {"Select file...", c.getSelectFileButton()},
            {"Update", c.getUpdateButton()},
            {"Back", c.getBackButton()},
            {"Done", c.getDoneButton()},
            {"QPOI list", c.getQpoiSelector()},
            {"tooltip", c.getTooltip()},
        };
        for (const auto& [name, component] : named)
            if (!component->isHidden()) names.insert(name);
        const auto group = [&](const char* name, const auto& components) {
            for (const auto& component : components)
                if (!component->isHidden()) {
                    names.insert(name);
                    return;
                }
        };
        group("family", c.getFamilyButtons());
        group("QPOI menu", c.getQpoiMenuButtons());
        group("KX menu", c.getKxMenuButtons());
        return names;
    }

    std::shared_ptr<test::FakeFwDevices> devices;
    std::shared_ptr<UpdateFwManager> wizard;
    std::shared_ptr<UpdateFwDialog> dialog;
};

TEST_F(UpdateFwDialogTest, EachStepShowsItsButtons) {
    using S = std::set<std::string>;
    struct Row {
        int kind;
        int state;
        bool fromFile;
        S shown;
        bool greyed;  // "Update" / "Select file..." inert
    };
    // Kind -1 with states 0 to 2 covers the first page and the two menus. The other rows name a
    // wizard kind and the state driveTo stops at.
    const std::vector<Row> rows = {
        {-1, 0, false, {"family", "tooltip"}, true},
        {-1, 1, false, {"QPOI menu", "Back", "tooltip"}, true},
        {-1, 2, false, {"KX menu", "Back", "tooltip"}, true},
        {0, 3, false, {"Cancel", "Update"}, true},
        {0, 4, false, {"Cancel", "Update"}, false},
        {3, 4, true, {"Cancel", "Select file..."}, false},
        {0, 3, true, {"Cancel", "Select file..."}, true},
        {4, 4, false, {"Cancel", "Update", "QPOI list"}, false},
        {4, 5, true, {"Cancel", "Select file...", "QPOI list"}, false},
        {1, 5, true, {"Cancel", "Select file..."}, false},
        {4, 6, false, {}, true},
        {0, 7, false, {"Cancel", "Retry"}, true},
        {5, 8, false, {"Update boot loader"}, true},
        {4, 9, false, {"Done"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.state));
        makeDialog();
        // Set before driving, so driveTo's steps run in file mode where the row asks for it.
        wizard->firmwareFromFile = row.fromFile;
        test::driveTo(*wizard, *devices, row.kind, row.state);
        // An assertion, so a row whose drive did not reach its state stops before its button
        // checks.
        ASSERT_EQ(wizard->getState(), row.state);
        frame();
        EXPECT_EQ(shown(), row.shown);
        // Greying is checked three ways: the content's flag, the Update button's inertness and the
        // Select file button's inertness.
        EXPECT_EQ(content().isUpdateDisabled(), row.greyed);
        EXPECT_EQ(content().getUpdateButton()->isInert(), row.greyed);
        EXPECT_EQ(content().getSelectFileButton()->isInert(), row.greyed);
        // Only state 6 shows a progress of 0; every other state reports -1.
        EXPECT_EQ(content().getProgress(), row.state == 6 ? 0 : -1);
    }
}

TEST_F(UpdateFwDialogTest, DoneLeadsOnInTheOpenWindow) {
    using S = std::set<std::string>;
    struct Case {
        int kind;
        S shown;            // after "Done"
        std::string title;  // of the page "Done" leads to
        std::size_t next;   // the choice then clicked
        int nextKind;       // the update that choice leads to
    };
    // After the QPOI chip the QPOI menu offers its KX chip next ("KX Chip", the second choice); after
    // the remote the first page offers every device again ("KX Remote", the first choice).
    const std::vector<Case> cases = {
        {UPDATE_QPOI_CHIP, {"QPOI menu", "Back", "tooltip"}, "Update QPOI firmware", 1, UPDATE_QPOI_KX_CHIP},
        {UPDATE_REMOTE, {"family", "tooltip"}, "Update Firmware", 0, UPDATE_REMOTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        makeDialog();
        test::driveTo(*wizard, *devices, c.kind, UPDATE_FINISHED);
        frame();
        ASSERT_EQ(shown(), S{"Done"});
        // The count is taken before Done, so the check after it shows the window stayed
        // registered.
        const int open = devices->openDialogs;
        click(content().getDoneButton()->getBounds().center());
        EXPECT_TRUE(dialog->isOpen());
        EXPECT_EQ(devices->openDialogs, open);  // the device list still rescans for the open window
        EXPECT_EQ(shown(), c.shown);
        (void)wizard->updatePage();
        EXPECT_EQ(wizard->getPage().lines.at(0).text, c.title);

        const auto& choices =
            c.kind == UPDATE_QPOI_CHIP ? content().getQpoiMenuButtons() : content().getFamilyButtons();
        click(choices.at(c.next)->getBounds().center());
        EXPECT_EQ(wizard->getWizardKind(), c.nextKind);
        // The fake devices are unchanged, so the next update finds its device at once.
        EXPECT_EQ(wizard->getState(), UPDATE_DEVICE_PRESENT);  // the device is still there
    }
}

// Closing and reopening the window must not reset an update in progress; only Cancel is offered
// while the prop waits for its boot loader.
TEST_F(UpdateFwDialogTest, AQpoiUpdateKeepsItsStepWhileTheWindowIsClosed) {
    test::driveTo(*wizard, *devices, UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    devices->qpois[0]->waitingForBootloader = true;
    dialog->close();
    frame();
    dialog->open();
    frame();
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
    EXPECT_EQ(shown(), std::set<std::string>{"Cancel"});
}

TEST_F(UpdateFwDialogTest, CancelIsOfferedWhileAQpoiPropWaitsForItsBootLoaderOnly) {
    test::driveTo(*wizard, *devices, UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    auto& qpoi = *devices->qpois[0];
    qpoi.waitingForBootloader = true;
    frame();
    EXPECT_EQ(shown(), std::set<std::string>{"Cancel"});
    // Once the image is being written nothing may stop it.
    qpoi.waitingForBootloader = false;
    frame();
    EXPECT_EQ(shown(), std::set<std::string>{});
    qpoi.waitingForBootloader = true;
    frame();
    click(content().getCancelButton()->getBounds().center());
    // Cancel calls cancelUpdate exactly once and returns the wizard to the first page with no
    // kind.
    EXPECT_EQ(qpoi.cancels, 1);
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
}

TEST_F(UpdateFwDialogTest, TheFileCheckBoxExistsOnlyWithTheDeveloperSwitchAndOnlyOnTheFirstPage) {
    EXPECT_EQ(content().getCheckBox(), nullptr);
    EXPECT_EQ(content().getFamilyButtons().size(), 3u);

    // The window is built again after the switch is turned on; the window built in SetUp had no
    // check box.
    Developer::firmwareFromFile = true;
    makeDialog();
    const auto box = content().getCheckBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isHidden());
    click(box->getBounds().center());
    EXPECT_TRUE(wizard->firmwareFromFile);
    wizard->selectQpoiMenu();
    frame();
    // Leaving the first page hides the box but keeps it.
    EXPECT_TRUE(box->isHidden());
}

TEST_F(UpdateFwDialogTest, ButtonsCallTheWizardAndClosingTellsIt) {
    const auto family = content().getFamilyButtons();
    click(family[2]->getBounds().center());  // "QPOI Device"
    EXPECT_EQ(wizard->getState(), UPDATE_QPOI_MENU);
    click(content().getBackButton()->getBounds().center());
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    click(family[0]->getBounds().center());  // "KX Remote"
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_REMOTE);
    // The Update button is greyed while waiting, so clicking it leaves the state unchanged.
    click(content().getUpdateButton()->getBounds().center());  // greyed while waiting
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    click(content().getCancelButton()->getBounds().center());
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);

    // One from the window opened in SetUp; closing it brings the count back to 0.
    EXPECT_EQ(devices->openDialogs, 1);
    dialog->close();
    EXPECT_EQ(devices->openDialogs, 0);
}

TEST_F(UpdateFwDialogTest, TheWindowStaysCentredInALargerApplicationWindow) {
    setAppWindowSizeSource([] { return kit::ivec2{1280, 800}; });
    dialog->resize();
    const kit::Rect rect = dialog->getRect();
    // The window is centred: (1280 − 800) / 2 = 240 and (800 − 500) / 2 = 150, so it spans 240,150
    // to 1040,650.
    EXPECT_EQ(rect, kit::Rect(240, 150, 1040, 650));
    EXPECT_EQ(content().getTooltip()->getBounds(), rect);
    const kit::vec2 centre = content().getFamilyButtons()[1]->getBounds().center();
    EXPECT_FLOAT_EQ(centre.x, rect.center().x);
    EXPECT_NEAR(centre.y, rect.center().y, 1);
    EXPECT_EQ(content().getCancelButton()->getBounds().x1, rect.x1 + 40);
    EXPECT_EQ(content().getDoneButton()->getBounds().y2, rect.y2 - 40);
}

TEST_F(UpdateFwDialogTest, RestingOnAChoiceFadesItsDescriptionInBelowItAndLeavingFadesItOut) {
    // Counts pixels with red above 80 in the band x 200 to 599, y 370 to 399, where the
    // description is drawn.
    const auto lit = [](const kit::Surface& s) {
        int count = 0;
        for (int y = 370; y < 400; ++y)
            for (int x = 200; x < 600; ++x) count += s.pixel(x, y)[0] > 80;
        return count;
    };
    EXPECT_EQ(lit(render()), 0);
    const ExternalTooltip& tip = *content().getTooltip();
    moveTo(content().getFamilyButtons()[0]->getBounds().center());  // "KX Remote"
    // The first frame on the button sets the text at alpha 0. Each later frame adds 0.2, clamped
    // at 1: 0.2, then 0.4, 0.6, 0.8, 1 and 1 over the next five.
    frame();
    EXPECT_EQ(tip.getShownText(), "Choose this option to update your Brimwater\nKX remote controller.");
    EXPECT_FLOAT_EQ(tip.getAlpha(), 0);
    frame();
    EXPECT_NEAR(tip.getAlpha(), 0.2f, 1e-5);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FLOAT_EQ(tip.getAlpha(), 1);
    EXPECT_GT(lit(render()), 50);

    moveTo({5, 5});
    // Fading out takes 0.2 per frame: 0.8, then 0.6, 0.4, 0.2, 0 and 0, after which the text is
    // cleared and nothing is lit.
    frame();
    EXPECT_NEAR(tip.getAlpha(), 0.8f, 1e-5);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(tip.getShownText(), "");
    EXPECT_EQ(lit(render()), 0);
}

TEST_F(UpdateFwDialogTest, TheClickedQpoiRowMarksThePropThatIsUpdated) {
    auto second = std::make_shared<test::FakeQpoi>();
    second->model = "Quasar Wand 200";
    second->firmware = "v0.46";
    devices->qpois.push_back(second);
    test::driveTo(*wizard, *devices, UPDATE_QPOI_CHIP, UPDATE_DEVICE_PRESENT);
    frame();
    const QpoiSelector& list = *content().getQpoiSelector();
    // The first QPOI is already marked, because asking for a QPOI marks the first one when none is
    // marked.
    EXPECT_TRUE(devices->qpois[0]->marked);
    // Clicking row 1 moves the mark to the second prop and pings it once.
    click(list.rowRect(1).center());
    EXPECT_TRUE(second->marked);
    EXPECT_FALSE(devices->qpois[0]->marked);
    EXPECT_EQ(second->pings, 1);
    (void)wizard->updatePage();
    EXPECT_EQ(wizard->getPage().lines.back().text,
              "Selected: Quasar Wand 200 firmware v0.46\nPress the Update button.");
    click(content().getUpdateButton()->getBounds().center());
    // Update goes only to the marked prop.
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(devices->qpois[0]->updates, 0);
}

// The first, waiting, updating and finished pages as drawn.
TEST_F(UpdateFwDialogTest, APageThatChangesOnlyALineColourIsDrawnAgain) {
    // Counts strongly red pixels over the whole window: red above 150, green and blue below 80.
    const auto redPixels = [](const kit::Surface& s) {
        int red = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto p = s.pixel(x, y);
                red += p[0] > 150 && p[1] < 80 && p[2] < 80;
            }
        return red;
    };
    test::driveTo(*wizard, *devices, UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    devices->qpois[0]->progress = 40;
    // The first render fills the window's cache, and the second shows no red before the colour
    // changes.
    render();
    EXPECT_EQ(redPixels(render()), 0);

    // The window draws from a cache that is renewed only when its content reports a change.
    devices->qpois[0]->titleColour = {1, 0, 0};
    EXPECT_GT(redPixels(render()), 20);  // "Updating QPOI chip..." in its new colour
}

TEST_F(UpdateFwDialogTest, PagesAsDrawn) {
    const auto near = [](kit::Surface::Pixel p, int r, int g, int b) {
        return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
    };
    // The window's background grey; near allows up to 11 steps per channel.
    const auto background = [&](kit::Surface::Pixel p) { return near(p, 41, 41, 41); };

    kit::Surface s = screenshot("first");
    EXPECT_TRUE(near(s.pixel(400, 200), 56, 56, 56));  // the "KX Device" button
    EXPECT_TRUE(background(s.pixel(400, 120)));

    test::driveTo(*wizard, *devices, UPDATE_REMOTE, UPDATE_WAIT_DEVICE);
    s = screenshot("waiting");
    int picture = 0;
    // Samples every fourth pixel of the area left of the text, where the remote's picture is
    // drawn.
    for (int y = 60; y < 380; y += 4)
        for (int x = 95; x < 311; x += 4) picture += !background(s.pixel(x, y));
    EXPECT_GT(picture, 100);  // the remote's picture on the left

    // Abort returns the wizard to the first page before the QPOI drive starts.
    wizard->abort();
    test::driveTo(*wizard, *devices, UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    devices->qpois[0]->progress = 40;
    s = screenshot("updating");
    // At progress 40 the ring pixel should be blue-dominant: blue above 150 and red below 60.
    const auto ring = s.pixel(451, 199);  // the ring, an eighth round from twelve: filled
    EXPECT_GT(ring[2], 150);
    EXPECT_LT(ring[0], 60);

    FormatedText done;
    done.addStatusSuccess("The update of the firmware has been finished!",
                          "Now you can disconnect your QPOI device\n and continue with the KX chip update.");
    // The success page is sent straight through the QPOI's kept callback, as the device would send
    // it.
    devices->qpois[0]->pageCallback(done, false);
    s = screenshot("finished");
    EXPECT_FALSE(background(s.pixel(400, 42 + 140 + 25)));  // the success mark
    EXPECT_FALSE(content().getDoneButton()->isHidden());
}

}  // namespace
}  // namespace bw
