#include "dialogs/UploadDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UploadTestSupport.h"
#include "comm/DeviceList.h"
#include "comm/Kx2Device.h"
#include "comm/QpoiDevice.h"
#include "comm/ShowCompiler.h"
#include "core/Colors.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "dialogs/MemoryIndicator.h"
#include "dialogs/UploadBanks.h"
#include "dialogs/UploadDevices.h"
#include "dialogs/UploadSelectBank.h"
#include "dialogs/UploadSelectDevice.h"
#include "dialogs/UploadSelectTrack.h"
#include "dialogs/UploadTracks.h"
#include "kit/Files.h"
#include "kit/GlFbo.h"
#include "kit/GlState.h"
#include "kit/Image.h"
#include "model/ImageStore.h"
#include "model/ImgElement.h"
#include "project/UserQuestion.h"
#include "show/UploadManager.h"
#include "show/iQPOI.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"
#include "support/TempDir.h"
#include "timeline/SharedTextures.h"

namespace bw::test {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::QpoiSim;
using devsim::RemoteSim;

constexpr kit::ivec2 APP_SIZE{900, 600};

class UploadDialogTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        // Pictures a project names but could not read are kept in the working folder's "images".
        savedTmp = globTmpDir;
        globTmpDir = tmp.path();
        setAppWindowSizeSource([] { return APP_SIZE; });
        ShowCompiler::install([](const std::string& script) {
            QpoiCompileResult result = iQPOI::compileScript(script);
            return ShowCompiler::Result{std::move(result.data), std::move(result.error)};
        });
        trackList = std::make_shared<TrackList>();
        addGroup(*trackList, "Spin", {ShowTestElement::make(0, 500), ShowTestElement::make(1000, 2000)});
        addGroup(*trackList, "Second show");
        // No periodic rescans while the dialog is open: a rescan refreshes the props, and a command
        // given meanwhile would be refused as busy. Plugging and unplugging still rescan at once.
        DeviceList::Timing timing = fastScanTiming();
        timing.dialogRescanSeconds = 3600;
        devices = std::make_shared<DeviceList>(nullptr, timing);
        manager = std::make_shared<UploadManager>(devices, trackList);
        DialogOptions options;
        options.setMinSize({871, 500}).setSize({50, 50}).setFixedWidth(true);
        dialog = std::make_shared<UploadDialog>(trackList, devices, manager, options);
        previousQuestions = setQuestionHandler([this](const Question& q, AnswerCallback answer) {
            questions.push_back(q);
            answers.push_back(std::move(answer));
        });
    }
    void TearDown() override {
        setQuestionHandler(previousQuestions);
        Dialog::clearStack();
        dialog.reset();
        manager.reset();
        devices.reset();
        ShowCompiler::install(nullptr, nullptr);
        setAppWindowSizeSource({});
        globTmpDir = savedTmp;
        UploadFixture::TearDown();
    }

    void frame() {
        devices->update();
        manager->update();
        dialog->update();
    }
    template <class F>
    bool framesUntil(F condition, std::chrono::milliseconds limit = test::WAIT_LIMIT) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Every upload handle is identified and ready, and every KX2 prop on USB read whole: it tells its
    // model once its configuration has been read, and shows a generic one before.
    bool devicesReady(int count) {
        if (devices->countUploadHandles() != count) return false;
        for (const auto& handle : devices->getUploadHandles())
            if (handle->getDeviceType().type == -1 || handle->getStatusCode() != DeviceHandle::STATUS_READY)
                return false;
        for (const auto& kx2 : devices->getKx2Devices())
            if (!kx2->isInitialized()) return false;
        return true;
    }
    void clickAt(kit::vec2 at, unsigned mods = 0) {
        kit::MouseEvent down(kit::Button::Left, {static_cast<int>(at.x), static_cast<int>(at.y)},
                             mods | kit::mod::Left);
        dialog->mouseDown(down);
        kit::MouseEvent up(kit::Button::Left, {static_cast<int>(at.x), static_cast<int>(at.y)}, mods);
        dialog->mouseUp(up);
    }
    void clickRow(int row, unsigned mods = 0) {
        clickAt(dialog->getDevices()->getRows()[static_cast<std::size_t>(row)]->getBounds().center(), mods);
    }
    void pressKey(int code, unsigned mods = 0) {
        kit::KeyEvent e(code, code < 128 ? static_cast<char32_t>(code) : 0, mods);
        dialog->keyDown(e);
    }
    // Answers the last question with the button that Return chooses (the confirming one).
    void confirmLastQuestion() {
        ASSERT_FALSE(answers.empty());
        auto answer = answers.back();
        answers.clear();
        answer(questions.back().enterButton);
    }
    static RemoteSim::Options onePairedProp() {
        RemoteSim::Options options;
        options.props = 1;
        return options;
    }
    // Plugs the simulated QPOI, KX2 and remote (in that order) and waits until their three upload
    // devices are ready.
    bool plugThree(QpoiSim& qpoi, Kx2Sim& kx2, RemoteSim& remote) {
        ports.plug(qpoi.portPath(), FakePorts::PROP_ID);
        ports.plug(kx2.portPath(), FakePorts::PROP_ID);
        ports.plug(remote.portPath(), FakePorts::REMOTE_ID);
        return framesUntil([&] { return devicesReady(3); });
    }
    // Waits until no device is busy, so that a command is not refused for a refresh under way.
    bool devicesIdle() {
        return framesUntil([&] {
            for (const auto& handle : devices->getUploadHandles())
                if (handle->isBusy()) return false;
            return true;
        });
    }

    TempDir tmp;
    std::filesystem::path savedTmp;
    FakePorts ports;
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<UploadManager> manager;
    std::shared_ptr<UploadDialog> dialog;
    QuestionHandler previousQuestions;
    std::vector<Question> questions;
    std::vector<AnswerCallback> answers;
};

TEST_F(UploadDialogTest, UploadsIntoBankTwoOfAKx2AQpoiAndAPairedPropAtOnceAndErasesIt) {
    Kx2Sim kx2;
    QpoiSim qpoi;
    RemoteSim remote(onePairedProp());
    ASSERT_TRUE(plugThree(qpoi, kx2, remote));

    dialog->show();
    const auto& rows = dialog->getDevices()->getRows();
    ASSERT_EQ(rows.size(), 3u);
    // A newly connected prop was taken as the only selection; select all three by a range.
    clickRow(0);
    clickRow(2, kit::mod::Shift);
    for (const auto& row : rows) EXPECT_TRUE(row->getHandle()->isSelected()) << row->getHandle()->getName();
    EXPECT_TRUE(rows[2]->getHandle()->isActive());

    // Key "2" uploads the current group into the second bank (index 1) and makes it the play bank.
    globPlayBank = 0;
    pressKey('2');
    EXPECT_EQ(globPlayBank.load(), 1);
    bool sawProgress = false;
    ASSERT_TRUE(framesUntil([&] {
        for (const auto& row : rows)
            if (row->getStatusCode() <= 100) sawProgress = true;
        const auto remoteProps = remote.props();
        return kx2.prop().bankShow(1) && qpoi.banks()[1].name == "Spin" &&
               remoteProps[0].prop().bankShow(1) && manager->getRelationCount() == 0 &&
               !devices->isRemoteUploading();
    }));
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(kx2.prop().bankShow(1)->name, "Spin");
    EXPECT_EQ(remote.props()[0].prop().bankShow(1)->name, "Spin");
    EXPECT_FALSE(qpoi.banks()[1].script.empty());
    EXPECT_FALSE(kx2.prop().bankShow(0));

    // The active device's second bank button names the show and offers "Erase".
    const auto bank = dialog->getBanks()->getBankButtons()[1];
    ASSERT_TRUE(framesUntil([&] { return bank->getShownName() == "Spin"; }));
    EXPECT_FALSE(bank->getEraseButton()->isHidden());
    EXPECT_TRUE(dialog->getBanks()->getBankButtons()[0]->getEraseButton()->isHidden());

    // "Erase" erases that bank on every selected device, without a question.
    ASSERT_TRUE(devicesIdle());
    clickAt(bank->getEraseButton()->getBounds().center());
    EXPECT_TRUE(questions.empty());
    ASSERT_TRUE(framesUntil([&] {
        return !kx2.prop().bankShow(1) && qpoi.banks()[1].name.empty() &&
               !remote.props()[0].prop().bankShow(1);
    }));
    ASSERT_TRUE(framesUntil([&] { return !bank->hasName(); }));
    EXPECT_TRUE(bank->getEraseButton()->isHidden());
}

// A prop's refusal is told whole in the bank column: broken into lines that stay between the column's
// margins, above the memory bar and below the bank buttons, with nothing of the text left out. Drawn,
// the column's right margin holds no text.
TEST_F(UploadDialogTest, AKx2RefusalIsShownWholeInsideTheBankColumn) {
    trackList->getGroups()[0]->setName("Vexa 3");
    Kx2Sim kx2;
    ports.plug(kx2.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(framesUntil([&] { return devicesReady(1); }));
    ASSERT_TRUE(devicesIdle());
    dialog->show();
    kx2.failNext("fW e", 1, "E7");
    pressKey('3');
    const UploadBanks& banks = *dialog->getBanks();
    ASSERT_TRUE(framesUntil([&] { return !banks.getMessage().empty(); }));
    const std::string refusal = "Sequence \"Vexa 3\" to bank 3 was not accepted by the prop (E7)";
    ASSERT_EQ(banks.getMessage(), refusal);

    const kit::Rect column = dialog->getBanksRect();
    const float size = UploadBanks::FONT_SIZE;
    const float textHeight = Draw::measureText("0", size).y;
    const float buttonsBottom = banks.getBankButtons()[3]->getBounds().y2;
    const float memoryTop = banks.getMemoryIndicator()->getBounds().y1;
    const auto lines = banks.layoutMessage();
    ASSERT_GT(lines.size(), 1u);  // one line is wider than the column
    std::string whole;
    for (const auto& line : lines) {
        whole += (whole.empty() ? "" : " ") + line.text;
        EXPECT_GE(line.at.x, column.x1 + 30) << line.text;
        EXPECT_LE(line.at.x + Draw::measureText(line.text, size).x, column.x2 - 30) << line.text;
        EXPECT_GT(line.at.y - textHeight, buttonsBottom) << line.text;
        EXPECT_LT(line.at.y + 4, memoryTop) << line.text;
    }
    EXPECT_EQ(whole, refusal);

    auto target = kit::gl::Fbo::create(APP_SIZE.x, APP_SIZE.y);
    kit::Surface shot;
    {
        kit::gl::ScopedFbo bound(*target);
        kit::gl::setViewport({0, 0, APP_SIZE.x, APP_SIZE.y});
        Draw::flush();
        Draw::popViewport();
        Draw::pushViewport({static_cast<float>(APP_SIZE.x), static_cast<float>(APP_SIZE.y)});
        dialog->draw();
        Draw::flush();
        Draw::popViewport();
        pushWindowViewport();
        shot = target->texture()->read();
    }
    int lit = 0;
    for (int y = static_cast<int>(lines.front().at.y - textHeight);
         y < static_cast<int>(lines.back().at.y + 4); ++y)
        for (int x = static_cast<int>(column.x1 + 30); x < static_cast<int>(column.x2 - 30); ++x)
            if (!near(shot.pixel(x, y), pixelOf({0.22f, 0.22f, 0.22f}))) ++lit;
    EXPECT_GT(lit, 0);  // the text is drawn there
    for (int y = static_cast<int>(lines.front().at.y - textHeight);
         y < static_cast<int>(lines.back().at.y + 4); ++y)
        for (int x = static_cast<int>(column.x2 - 30); x < static_cast<int>(column.x2); ++x)
            EXPECT_TRUE(near(shot.pixel(x, y), pixelOf({0.22f, 0.22f, 0.22f}))) << x << ", " << y;
}

// A track whose pictures could not be read is not sent without a word: the user is asked first,
// told the track and how many of the elements it sends lack their pictures (one beyond the show's
// end is not sent and not counted). "Cancel" sends nothing; "Upload" stores the show.
TEST_F(UploadDialogTest, ATrackWithMissingPicturesAsksBeforeItUploads) {
    kit::writeFile(tmp / "Sun.png", "not a picture");
    ImageStore& store = trackList->getImageStore();
    const int32_t sun = store.addUnreadable(tmp / "Sun.png");
    const auto broken = [&](int32_t start) {
        auto element = std::make_shared<ImgElement>(sun, 1.0f, 0.0f, false, &store);
        element->setTimes(start, start + 500);
        return std::shared_ptr<AbstractElement>(element);
    };
    addGroup(*trackList, "Sky", {broken(0), ShowTestElement::make(1000, 1500), broken(2000), broken(12000)});
    Kx2Sim kx2;
    ports.plug(kx2.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(framesUntil([&] { return devicesReady(1); }));
    ASSERT_TRUE(devicesIdle());
    dialog->show();
    trackList->selectGroupIndex(2);
    frame();
    const auto sent = [&] {
        for (const std::string& command : kx2.commands())
            if (command.starts_with("fW") || command.starts_with("fw")) return true;
        return false;
    };

    // Stopped, from the bank button.
    clickAt(dialog->getBanks()->getBankButtons()[0]->getBounds().center());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message,
              "\"Sky\" has 2 elements whose pictures are missing or damaged: the prop will show nothing in "
              "their place.\n\nUpload anyway?");
    EXPECT_EQ(manager->getRelationCount(), 0u);
    answers.back()(0);  // "Cancel"
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(manager->getRelationCount(), 0u);
    EXPECT_EQ(dialog->getDevices()->getRows()[0]->getHandle()->getStatusCode(), DeviceHandle::STATUS_READY);
    EXPECT_FALSE(sent());
    EXPECT_FALSE(kx2.prop().bankShow(0));

    // Gone on, from the key.
    pressKey('1');
    ASSERT_EQ(questions.size(), 2u);
    confirmLastQuestion();
    ASSERT_TRUE(framesUntil([&] { return kx2.prop().bankShow(0) && manager->getRelationCount() == 0; }));
    EXPECT_EQ(kx2.prop().bankShow(0)->name, "Sky");
}

// A device unplugged while it takes its show keeps its failure, name and reason, on the dialog after
// its row has gone, until the next upload; a failure seen goes with the dialog's closing.
TEST_F(UploadDialogTest, AFailureStaysOnTheDialogAfterTheDeviceHasGone) {
    QpoiSim qpoi;
    Kx2Sim kx2;
    ports.plug(qpoi.portPath(), FakePorts::PROP_ID);
    ports.plug(kx2.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(framesUntil([&] { return devicesReady(2); }));
    ASSERT_TRUE(devicesIdle());
    dialog->show();
    clickRow(0);
    const std::string name = dialog->getDevices()->getRows()[0]->getHandle()->getName();
    EXPECT_EQ(dialog->getFailureText(), "");

    qpoi.unplugDuring("w", 100);  // a hundred bytes into the show
    pressKey('1');
    ASSERT_TRUE(framesUntil([&] { return qpoi.isUnplugged(); }));
    ports.unplug(qpoi.portPath());
    ASSERT_TRUE(framesUntil(
        [&] { return dialog->getDevices()->getRows().size() == 1u && manager->getRelationCount() == 0; }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(dialog->getFailureText(), "Upload failed on " + name + " (disconnected)");

    // The next upload starts a new account.
    clickRow(0);
    kx2.refuseNextBlocks(100);
    pressKey('2');
    EXPECT_EQ(dialog->getFailureText(), "");
    ASSERT_TRUE(framesUntil([&] { return !dialog->getFailureText().empty(); }));
    EXPECT_NE(dialog->getFailureText().find(dialog->getDevices()->getRows()[0]->getHandle()->getName()),
              std::string::npos);
    dialog->close();
    EXPECT_TRUE(manager->getFailures().empty());
}

// Keys reach the bank column whatever the buttons show; a name being edited takes them instead.
TEST_F(UploadDialogTest, BankKeysUploadWithCtrlAndHiddenButtonsButNotIntoAName) {
    auto prop = std::make_shared<QpoiDevice>(nullptr, "QPOI_136_v0.45_A", nullptr);
    prop->isNew = false;
    devices->addDevice(prop);
    dialog->show();
    ASSERT_TRUE(prop->selected.load());
    prop->active = false;  // no active device: the bank buttons hide
    frame();
    for (const auto& bank : dialog->getBanks()->getBankButtons()) EXPECT_TRUE(bank->isHidden());

    pressKey('3', kit::mod::Ctrl);
    EXPECT_EQ(globPlayBank.load(), 2);
    EXPECT_EQ(manager->getRelationCount(), 1u);
    EXPECT_TRUE(prop->waiting.load());

    // While a track name is edited, "1" goes into the name.
    prop->waiting = false;
    const auto& trackRows = dialog->getTracks()->getRows();
    kit::MouseEvent twice(kit::Button::Left, kit::ivec2(trackRows[1]->getBounds().center()), kit::mod::Left);
    dialog->mouseDoubleClick(twice);
    ASSERT_TRUE(trackRows[1]->isEditing());
    pressKey('1');
    EXPECT_EQ(globPlayBank.load(), 2);
    EXPECT_EQ(manager->getRelationCount(), 1u);
    EXPECT_EQ(trackRows[1]->getNameField()->getText(), "1");

    // Closing (here by Escape) drops the edit: the group keeps its name, and so does the next opening.
    pressKey(kit::key::Escape);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(trackList->getGroup(1)->getName(), "Second show");
    dialog->show();
    EXPECT_EQ(dialog->getTracks()->getRows()[1]->getNameField()->getText(), "Second show");
}

TEST_F(UploadDialogTest, EraseAllIsOfferedByDeviceKindWithItsQuestion) {
    Kx2Sim kx2;
    QpoiSim qpoi;
    RemoteSim::Options oldOptions;
    oldOptions.firmwareDate = 20180101;
    oldOptions.props = 1;
    RemoteSim oldRemote(oldOptions);
    ports.plug(qpoi.portPath(), FakePorts::PROP_ID);
    ports.plug(kx2.portPath(), FakePorts::PROP_ID);
    ports.plug(oldRemote.portPath(), FakePorts::REMOTE_ID);
    // A paired prop behind so old a remote reports no known type; the offer does not depend on it.
    ASSERT_TRUE(framesUntil([&] {
        const auto handles = devices->getUploadHandles();
        return handles.size() == 3 && handles[0]->getDeviceType().type != -1 &&
               handles[1]->getDeviceType().type != -1;
    }));
    dialog->show();
    struct Case {
        const char* what;
        int row;  // -1: no active device
        bool offered;
        const char* question;
        const char* confirm;
    };
    const Case cases[] = {
        {"QPOI", 0, true, "Are you sure you want to format this device?\n\nIt may take up to one minute.",
         "Format"},
        {"KX2", 1, true, "\nAre you sure you want to erase all shows?", "Erase"},
        {"paired prop behind a remote of 2018-01-01", 2, false, nullptr, nullptr},
        {"no active device", -1, false, nullptr, nullptr},
    };
    const auto& banks = dialog->getBanks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.row >= 0)
            clickRow(c.row);
        else
            for (const auto& row : dialog->getDevices()->getRows()) row->getHandle()->setActive(false);
        frame();
        EXPECT_EQ(!banks->getEraseAllButton()->isHidden(), c.offered);
        questions.clear();
        banks->confirmEraseAll();
        if (c.question) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].message, c.question);
            EXPECT_EQ(questions[0].buttons.at(static_cast<std::size_t>(questions[0].enterButton)).text,
                      c.confirm);
        }
        answers.clear();
    }
}

// The device asked about is the only one "Erase all" may reach: a prop that took its place as the
// active device while the question was open is left alone, and so is everything once the device has
// gone.
TEST_F(UploadDialogTest, EraseAllActsOnTheDeviceAskedAboutWhileItIsStillConnected) {
    Kx2Sim first;
    Kx2Sim::Options secondOptions;
    secondOptions.serial = "0002";
    Kx2Sim second(secondOptions);
    for (Kx2Sim* sim : {&first, &second})
        sim->editProp(
            [](devsim::KxProp& prop) { prop.storeShow(0, "00000001", "Old", std::string(600, 'x')); });
    ports.plug(first.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(framesUntil([&] {
        const auto kx2 = devices->getKx2Devices();
        return devicesReady(1) && kx2.size() == 1 && kx2[0]->isInitialized();
    }));
    dialog->show();
    clickRow(0);
    frame();
    dialog->getBanks()->confirmEraseAll();
    ASSERT_EQ(answers.size(), 1u);

    // Meanwhile the first prop is unplugged and another plugged in; it becomes the active device.
    ports.unplug(first.portPath());
    ASSERT_TRUE(framesUntil([&] { return devices->getKx2Devices().empty(); }));
    ports.plug(second.portPath(), FakePorts::PROP_ID);
    ASSERT_TRUE(framesUntil([&] {
        const auto kx2 = devices->getKx2Devices();
        return devicesReady(1) && kx2.size() == 1 && kx2[0]->isInitialized() &&
               dialog->getDevices()->getRows().size() == 1 &&
               dialog->getDevices()->getRows()[0]->getHandle()->isActive();
    }));
    confirmLastQuestion();
    for (int i = 0; i < 20; ++i) frame();
    devices->getKx2Devices()[0]->waitIdle();
    EXPECT_TRUE(second.prop().bankShow(0));
    EXPECT_TRUE(first.prop().bankShow(0));

    // Asked about the connected prop and confirmed, it is erased.
    ASSERT_TRUE(devicesIdle());
    dialog->getBanks()->confirmEraseAll();
    confirmLastQuestion();
    ASSERT_TRUE(framesUntil([&] { return !second.prop().bankShow(0); }));
}

// The dialog with three devices, drawn: the active row white, the bank column with the memory bar.
// With SHOWCRAFT_SCREENSHOT_DIR set the picture is also written there.
TEST_F(UploadDialogTest, DrawsThreeDevicesWithTheActiveOneAndItsBanks) {
    loadSharedTextures();
    // The KX2 is the active device: its banks and memory are read line by line, whatever the load.
    Kx2Sim kx2;
    kx2.editProp([](devsim::KxProp& prop) {
        prop.storeShow(0, "00000001", "Opening", std::string(150000, 'x'));
        prop.storeShow(2, "00000002", "A very long show name that cannot fit the button",
                       std::string(300000, 'x'));
    });
    QpoiSim qpoi;
    RemoteSim remote(onePairedProp());
    ASSERT_TRUE(plugThree(qpoi, kx2, remote));
    dialog->show();
    clickRow(0);
    clickRow(1, kit::mod::Ctrl);  // the KX2 joins the QPOI and becomes the active device
    // The bank column shows the KX2's banks once it is active and its list is read; until then it may
    // still show the QPOI's.
    const auto& banks = dialog->getBanks()->getBankButtons();
    ASSERT_TRUE(framesUntil([&] { return banks[0]->getShownName() == "Opening" && banks[2]->hasName(); }))
        << banks[0]->getShownName();
    EXPECT_NE(banks[2]->getShownName(), "A very long show name that cannot fit the button");
    EXPECT_EQ(banks[2]->getShownName().substr(banks[2]->getShownName().size() - 3), "...");
    EXPECT_FALSE(banks[1]->hasName());  // drawn as "Empty"
    EXPECT_TRUE(banks[1]->getEraseButton()->isHidden());
    EXPECT_FALSE(dialog->getBanks()->getMemoryIndicator()->getSegments().empty());

    auto target = kit::gl::Fbo::create(APP_SIZE.x, APP_SIZE.y);
    kit::Surface shot;
    {
        kit::gl::ScopedFbo bound(*target);
        kit::gl::setViewport({0, 0, APP_SIZE.x, APP_SIZE.y});
        Draw::clear({0.3f, 0.3f, 0.3f});
        // The application window's view, as the main window draws the dialogs in it.
        Draw::flush();
        Draw::popViewport();
        Draw::pushViewport({static_cast<float>(APP_SIZE.x), static_cast<float>(APP_SIZE.y)});
        dialog->draw();
        dialog->drawOverlay();
        Draw::flush();
        Draw::popViewport();
        pushWindowViewport();
        shot = target->texture()->read();
    }
    const auto& rows = dialog->getDevices()->getRows();
    // The active KX2 row is white where no text lies; the selected QPOI row light grey.
    const kit::Rect active = rows[1]->getBounds();
    EXPECT_TRUE(near(shot.pixel(static_cast<int>(active.x2) - 3, static_cast<int>(active.y1) + 1),
                     pixelOf({1, 1, 1})));
    const kit::Rect selected = rows[0]->getBounds();
    EXPECT_TRUE(near(shot.pixel(static_cast<int>(selected.x2) - 3, static_cast<int>(selected.y1) + 1),
                     pixelOf({0.75f, 0.75f, 0.75f})));
    const kit::Rect swatch = banks[0]->getSwatch();
    EXPECT_TRUE(near(shot.pixel(static_cast<int>(swatch.center().x), static_cast<int>(swatch.center().y)),
                     pixelOf(COLOR_BANK_1)));
    if (const char* dir = std::getenv("SHOWCRAFT_SCREENSHOT_DIR"))
        kit::writeImage(std::filesystem::path(dir) / "upload-dialog.png", shot);
}

}  // namespace
}  // namespace bw::test
