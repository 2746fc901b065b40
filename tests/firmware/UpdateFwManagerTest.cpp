// The firmware update wizard's state machine, pages and file choice, against fake devices whose state
// each test sets.

#include "firmware/UpdateFwManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeFwDevices.h"
#include "support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using test::FakeQpoi;
using test::FakeRemote;

// Used as the package image for kinds 0 and 4 and as the body of files that must pass the file
// check. Tests compare sent images against it byte for byte.
const std::string GOOD_HEX = ":0400000001020304F2\n:00000001FF\n";

// A page with a single failed status line, the title given and an empty detail. report() hands it
// to the wizard as a device would.
FormatedText failedPage(const std::string& title) {
    FormatedText page;
    page.addStatusFailed(title, "");
    return page;
}

// The success counterpart of failedPage, also with an empty detail.
FormatedText successPage(const std::string& title) {
    FormatedText page;
    page.addStatusSuccess(title, "");
    return page;
}

// Public: the tables drive the fixture from lambdas.
class UpdateFwManagerTest : public ::testing::Test {
public:
    // Builds a fresh device list around whatever `remote` and `qpoi` point to now, so a test that
    // swaps those fakes must call SetUp again for the wizard to see them. The package holds names
    // and images for kinds 0 and 4 only. The chooser answers every selectFile at once, on the
    // calling thread, with `chosen`; the cancelled rows leave it empty.
    void SetUp() override {
        devices = std::make_shared<test::FakeFwDevices>();
        devices->remote = remote;
        devices->images = {{0, GOOD_HEX}, {4, GOOD_HEX}};
        devices->names = {{0, "ctrl-app-v10.bhex"}, {4, "qua-poi4-0.46.hex"}};
        devices->qpois = {qpoi};
        wizard = std::make_unique<UpdateFwManager>(devices);
        wizard->setFileChooser([this](const fs::path&, const std::vector<std::string>& extensions,
                                      const std::function<void(const fs::path&)>& answer) {
            offeredExtensions = extensions;
            answer(chosen);
        });
    }

    // Drives the wizard with real operations to a state of a kind, the device there.
    void reach(int kind, int state) {
        // driveTo reaches the state only through the wizard's own operations and the fakes'
        // fields, so the wizard's history matches a real session.
        test::driveTo(*wizard, *devices, kind, state);
        // Inside this void helper the ASSERT only returns from reach. The tables rely on their own
        // ASSERT on the state to stop a row that could not be reached.
        ASSERT_EQ(wizard->getState(), state);
        // Installs the fixture's chooser again after driving, whatever chooser the driving left,
        // so later selectFile calls record the offered extensions and answer with `chosen`.
        wizard->setFileChooser([this](const fs::path&, const std::vector<std::string>& extensions,
                                      const std::function<void(const fs::path&)>& answer) {
            offeredExtensions = extensions;
            answer(chosen);
        });
    }

    // What the device code reports, through the callback the wizard gave it.
    void report(FormatedText page, bool failed) {
        // The callback is chosen by the wizard's current kind: the QPOI chip kind goes through the
        // QPOI fake's stored callback, and every other kind through the remote's.
        const int kind = wizard->getWizardKind();
        if (kind == UPDATE_QPOI_CHIP)
            qpoi->pageCallback(page, failed);
        else
            remote->pageCallback(page, failed);
    }

    fs::path writeFile(const std::string& name, const std::string& bytes) {
        // Writes in binary mode so bytes such as "\r\n" and "\0" reach the disk unchanged, which
        // the HEX and binary file rows depend on.
        const fs::path path = dir.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::vector<std::string> bodyTexts() {
        std::vector<std::string> texts;
        const FormatedText page = wizard->buildPage();
        // Index 0 is the title and index 1 a spacer, as the title test checks, so the body starts
        // at index 2.
        for (std::size_t i = 2; i < page.lines.size(); ++i) texts.push_back(page.lines[i].text);
        return texts;
    }
    std::vector<int> pictures() {
        std::vector<int> ids;
        // Returns the ids in page order, so a comparison also checks how many pictures the page
        // shows.
        for (const auto& image : wizard->buildPage().images) ids.push_back(image.imageId);
        return ids;
    }

    // Temporary folder for chosen files, pipes and folders.
    test::TempDir dir;
    // Built with the fixture so SetUp can attach it; rows that must not share state replace it
    // before calling SetUp.
    std::shared_ptr<FakeRemote> remote = std::make_shared<FakeRemote>();
    std::shared_ptr<FakeQpoi> qpoi = std::make_shared<FakeQpoi>();
    std::shared_ptr<test::FakeFwDevices> devices;
    std::unique_ptr<UpdateFwManager> wizard;
    // What the chooser answers; an empty path is the cancelled choice.
    fs::path chosen;
    // The extensions of the most recent file choice, checked against the kind's single extension.
    std::vector<std::string> offeredExtensions;
};

TEST_F(UpdateFwManagerTest, AFreshWizardReportsItsFirstPageOnceThenOnlyProgressChanges) {
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    // updatePage is true only when the page differs from the one last reported, so a second call
    // with nothing changed is false.
    EXPECT_TRUE(wizard->updatePage());
    EXPECT_FALSE(wizard->updatePage());
    EXPECT_EQ(wizard->getPage().lines[0].text, "Update Firmware");

    reach(UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    EXPECT_TRUE(wizard->updatePage());  // -1 to 0
    EXPECT_FALSE(wizard->updatePage());
    // Only the progress changes here, yet it still counts as a page change, reported once.
    qpoi->progress = 40;
    EXPECT_TRUE(wizard->updatePage());
    EXPECT_FALSE(wizard->updatePage());
}

// Every row of the transition table, each from a wizard driven there by real operations.
TEST_F(UpdateFwManagerTest, TransitionTable) {
    // A trigger runs on a wizard already in `from`, and the row then expects `state` and
    // `kindAfter`. A kindAfter of -1 is the kind a fresh wizard reports.
    struct Row {
        const char* name;
        // Rows with -1 start from the menus, reached by the menu calls alone.
        int kind;  // driven to `from` with this kind; -1: the menus
        int from;
        std::function<void(UpdateFwManagerTest&)> trigger;
        int state;
        int kindAfter;
    };
    using T = UpdateFwManagerTest;
    // Kinds and states are raw numbers. Going by the row names and the named constants used
    // elsewhere, kinds are 0 remote, 1 KX device, 2 Beacon cube, 3 KX2, 4 QPOI chip and 5 KX chip
    // of a QPOI. States are 0 family, 1 QPOI menu, 2 KX menu, 3 waiting, 4 present, 5 file
    // refused, 6 updating, 7 failed, 8 boot loader and 9 finished.
    const std::vector<Row> rows = {
        {"family: KX Remote", -1, 0, [](T& t) { t.wizard->selectRemote(); }, 3, 0},
        {"family: KX Device", -1, 0, [](T& t) { t.wizard->selectKxMenu(); }, 2, -1},
        {"family: QPOI Device", -1, 0, [](T& t) { t.wizard->selectQpoiMenu(); }, 1, -1},
        {"QPOI menu: QPOI Chip", -1, 1, [](T& t) { t.wizard->selectQpoiChip(); }, 3, 4},
        {"QPOI menu: KX Chip", -1, 1, [](T& t) { t.wizard->selectQpoiKxChip(); }, 3, 5},
        {"KX menu: KX Device", -1, 2, [](T& t) { t.wizard->selectKx1(); }, 3, 1},
        {"KX menu: Beacon Cube", -1, 2, [](T& t) { t.wizard->selectKx1Cube(); }, 3, 2},
        {"KX menu: KX2 Device", -1, 2, [](T& t) { t.wizard->selectKx2(); }, 3, 3},
        {"QPOI menu: Back", -1, 1, [](T& t) { t.wizard->done(); }, 0, -1},
        {"KX menu: Back", -1, 2, [](T& t) { t.wizard->done(); }, 0, -1},
        {"remote in boot mode appears", 0, 3,
         [](T& t) {
             // For the remote kind, boot mode decides presence. The next update moves waiting to
             // present, and leaving boot mode moves it back.
             t.remote->bootMode = true;
             t.wizard->update();
         },
         4, 0},
        {"prop found by the remote", 3, 3,
         [](T& t) {
             // A paired prop counts as present only with both a ready remote and a found
             // identifier.
             t.devices->remoteReady = true;
             t.remote->foundUid = "1F00";
             t.wizard->update();
         },
         4, 3},
        {"QPOI prop connected", 4, 3, [](T& t) { t.wizard->update(); }, 4, 4},
        {"remote leaves boot mode", 0, 4,
         [](T& t) {
             t.remote->bootMode = false;
             t.wizard->update();
         },
         3, 0},
        {"found prop lost", 1, 4,
         [](T& t) {
             t.remote->foundUid.clear();
             t.wizard->update();
         },
         3, 1},
        {"QPOI prop unplugged", 4, 4,
         [](T& t) {
             // Emptying the QPOI list is how an unplugged chip looks to the wizard.
             t.devices->qpois.clear();
             t.wizard->update();
         },
         3, 4},
        {"Update, remote", 0, 4, [](T& t) { t.wizard->startUpdate(); }, 6, 0},
        {"Update, paired prop", 5, 4, [](T& t) { t.wizard->startUpdate(); }, 6, 5},
        {"Update after a refused file", 4, 5, [](T& t) { t.wizard->startUpdate(); }, 6, 4},
        {"Update without the device", 4, 4,
         [](T& t) {
             // With no QPOI device, startUpdate stays on the present page instead of starting.
             t.devices->qpois.clear();
             t.wizard->startUpdate();
         },
         4, 4},
        {"Select file... accepted", 4, 4,
         [](T& t) {
             // With firmwareFromFile set, the chooser's file is used instead of the package image.
             // The name carries the QPOI chip's name part and the bytes pass the HEX check.
             t.wizard->firmwareFromFile = true;
             t.chosen = t.writeFile("qua-poi4-0.47.hex", GOOD_HEX);
             t.wizard->selectFile();
         },
         6, 4},
        {"Select file... accepted after a refusal", 2, 5,
         [](T& t) {
             // The refused page offers the choice again. A binary file only needs a non-empty body
             // and a name part of the cube kind.
             t.chosen = t.writeFile("kx1-twin_slave-app-v3.bwc", "\x01\x02");
             t.wizard->selectFile();
         },
         6, 2},
        {"Select file... cancelled", 0, 4, [](T& t) { t.wizard->selectFile(); }, 5, 0},
        {"paired: remote gone while updating", 3, 6,
         [](T& t) {
             // An update of a paired prop drops back to waiting once the remote stops being ready,
             // keeping the kind.
             t.devices->remoteReady = false;
             t.wizard->update();
         },
         3, 3},
        {"paired: prop gone while updating", 1, 6,
         [](T& t) {
             // Losing the found identifier has the same effect as losing the remote.
             t.remote->foundUid.clear();
             t.wizard->update();
         },
         3, 1},
        {"failed page", 0, 6, [](T& t) { t.report(failedPage("Error, cannot read data"), true); }, 7, 0},
        {"success page", 4, 6, [](T& t) { t.report(successPage("Done"), false); }, 9, 4},
        {"new boot loader installed", 5, 6, [](T& t) { t.remote->bootloaderCallback(); }, 8, 5},
        {"boot loader page: Update", 3, 8, [](T& t) { t.wizard->updateBootloader(); }, 6, 3},
        {"boot loader page: Update without remote", 3, 8,
         [](T& t) {
             t.devices->remoteReady = false;
             t.wizard->updateBootloader();
         },
         8, 3},
        {"Retry, remote", 0, 7, [](T& t) { t.wizard->retry(); }, 3, 0},
        {"Retry, QPOI chip", 4, 7, [](T& t) { t.wizard->retry(); }, 3, 4},
        {"Retry, paired prop", 2, 7,
         [](T& t) {
             // The fake's step of -1 is the idle remote, unlike the 0 it takes while busy. Only
             // then does retry start the paired update again at once.
             t.remote->step = -1;
             t.wizard->retry();
         },
         6, 2},
        {"Retry, paired prop from a file", 2, 7,
         [](T& t) {
             // When the firmware comes from a file, retry returns to waiting instead of
             // restarting.
             t.wizard->firmwareFromFile = true;
             t.wizard->retry();
         },
         3, 2},
        {"Retry, paired prop without remote", 2, 7,
         [](T& t) {
             // Without a ready remote, retry waits rather than starting.
             t.devices->remoteReady = false;
             t.wizard->retry();
         },
         3, 2},
        {"Cancel while waiting", 3, 3, [](T& t) { t.wizard->abort(); }, 0, -1},
        {"Cancel with the device there", 0, 4, [](T& t) { t.wizard->abort(); }, 0, -1},
        {"Cancel on a refused file", 5, 5, [](T& t) { t.wizard->abort(); }, 0, -1},
        {"Cancel on the failed page", 1, 7, [](T& t) { t.wizard->abort(); }, 0, -1},
        {"Cancel does nothing while a prop updates", 1, 6, [](T& t) { t.wizard->abort(); }, 6, 1},
        {"Done after the QPOI chip", 4, 9, [](T& t) { t.wizard->done(); }, 1, -1},
        {"Done after the KX chip", 5, 9, [](T& t) { t.wizard->done(); }, 1, -1},
        {"Done after the remote", 0, 9, [](T& t) { t.wizard->done(); }, 0, -1},
        {"Done after a KX2 prop", 3, 9, [](T& t) { t.wizard->done(); }, 0, -1},
        {"window closes on the first page", -1, 0, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes when finished", 4, 9, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes, paired prop waiting", 1, 3, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes, paired prop present", 1, 4, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes, paired prop file refused", 3, 5, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes, paired prop failed", 5, 7, [](T& t) { t.wizard->dialogClosed(); }, 0, -1},
        {"window closes on the QPOI menu", -1, 1, [](T& t) { t.wizard->dialogClosed(); }, 1, -1},
        {"window closes, remote updating", 0, 6, [](T& t) { t.wizard->dialogClosed(); }, 6, 0},
        {"window closes, QPOI chip failed", 4, 7, [](T& t) { t.wizard->dialogClosed(); }, 7, 4},
        {"window closes, paired prop updating", 2, 6, [](T& t) { t.wizard->dialogClosed(); }, 6, 2},
        {"window closes, boot loader page", 5, 8, [](T& t) { t.wizard->dialogClosed(); }, 8, 5},
    };
    // Each row gets new fakes and a new wizard so nothing carries over. TearDown is the empty
    // default here, and SetUp's assignment to `wizard` destroys the previous one.
    for (const Row& row : rows) {
        // Adds the row's name to any failure inside this iteration.
        SCOPED_TRACE(row.name);
        TearDown();
        remote = std::make_shared<FakeRemote>();
        qpoi = std::make_shared<FakeQpoi>();
        SetUp();
        // State 0 needs no call; states 1 and 2 come from the family page's menu selections.
        if (row.kind == -1) {
            if (row.from == 1) wizard->selectQpoiMenu();
            if (row.from == 2) wizard->selectKxMenu();
        } else {
            reach(row.kind, row.from);
        }
        // Stops the whole test if the row's starting state was not reached, including when reach's
        // own ASSERT only returned from reach.
        ASSERT_EQ(wizard->getState(), row.from);
        row.trigger(*this);
        EXPECT_EQ(wizard->getState(), row.state);
        // Checks the kind as well, since menus and cancels must go back to the kind a fresh wizard
        // has.
        EXPECT_EQ(wizard->getWizardKind(), row.kindAfter);
    }
}

TEST_F(UpdateFwManagerTest, PairedPropWaitPreparesAnIdleRemoteOnceAndMovesOnOnlyWhenAPropIsFound) {
    reach(UPDATE_KX2, UPDATE_WAIT_DEVICE);
    // With no ready remote, update prepares nothing.
    wizard->update();
    EXPECT_TRUE(remote->calls.empty());  // no remote ready yet
    devices->remoteReady = true;
    // The first update with a ready, idle remote prepares it; the fake is busy afterwards.
    wizard->update();
    wizard->update();  // busy now: step 0
    // Exactly one prepare, carrying kind 3, despite two updates.
    EXPECT_EQ(remote->calls, std::vector<std::string>{"prepare 3"});
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    remote->foundUid = "1F00";
    wizard->update();
    EXPECT_EQ(wizard->getState(), UPDATE_DEVICE_PRESENT);

    // A remote whose own identifier is unknown is not prepared.
    wizard->abort();
    remote->calls.clear();
    // Clearing the remote's own identifier must stop any prepare, even though the remote is still
    // ready.
    remote->remoteUid.clear();
    remote->foundUid.clear();
    wizard->selectKx1();
    wizard->update();
    EXPECT_EQ(remote->calls, std::vector<std::string>{});

    // Retry on a failed paired update prepares again, keeping the prop, then starts.
    remote->remoteUid = "A1B2";
    remote->foundUid = "1F00";
    wizard->update();
    wizard->startUpdate();
    remote->calls.clear();
    report(failedPage("Can't connect"), true);
    remote->step = -1;
    wizard->retry();
    // The order counts: the prepare marked as a retry for kind 1 comes first, then the start.
    EXPECT_EQ(remote->calls, (std::vector<std::string>{"prepare 1 retry", "startSlaveUpdate"}));
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
}

// The updaters' failures show the failed page with Retry, never the finished page.
TEST_F(UpdateFwManagerTest, FailuresEndOnTheFailedPageAndNothingLateTurnsThemIntoSuccess) {
    // A refusal reported with its failure page but without the failed flag (a wrong device, a missing
    // image) is a failure.
    for (const char* detail : {"Wrong selected device", "ERROR Can't load firmware"}) {
        SCOPED_TRACE(detail);
        // Returns to the family page so each pass drives a fresh run; on the first pass it acts on
        // the fresh wizard.
        wizard->abort();
        // An idle remote lets the driving start the paired update.
        remote->step = -1;
        reach(UPDATE_KX2, UPDATE_UPDATING);
        FormatedText page;
        // The title claims the update finished; only the page's failed status marks it as a
        // failure.
        page.addStatusFailed("The update of the firmware has been finished!", detail);
        report(page, false);
        EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
        // The failed page's first body line is the report's own first line.
        EXPECT_EQ(wizard->buildPage().lines[2].text, page.lines[0].text);
    }

    // A success after the failure of the same run changes nothing.
    report(successPage("late"), false);
    EXPECT_EQ(wizard->getState(), UPDATE_FAILED);

    // A report of a run that was cancelled is ignored by the next one.
    wizard->abort();
    reach(UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    // Keeps the first run's callback so it can be called after a second run has begun.
    const FwPageCallback oldRun = qpoi->pageCallback;
    wizard->abort();
    reach(UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    oldRun(successPage("old"), false);
    // The stale success must not finish the new run.
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);

    // A refusal reported at once, on the calling thread, stands.
    wizard->abort();
    // The fake reports failure inside startUpdate, before it returns. The failed state must
    // survive the return.
    qpoi->refuseAtOnce = true;
    reach(UPDATE_QPOI_CHIP, UPDATE_DEVICE_PRESENT);
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
    EXPECT_EQ(wizard->buildPage().lines[2].text, "Error, device is busy\n Status: FAILED.");
    qpoi->refuseAtOnce = false;

    // The device leaves without a report: the failed page, not an endless updating page.
    wizard->retry();
    wizard->update();
    wizard->startUpdate();
    // The chip disappears mid-run and no report arrives; update alone must notice it.
    devices->qpois.clear();
    wizard->update();
    EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
    EXPECT_EQ(wizard->buildPage().lines[2].text, "Error, device is disconnected\n Status: FAILED.");

    // "Update" with no kind chosen.
    wizard->abort();
    // After abort the kind is -1, so startUpdate has no kind to update.
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
    EXPECT_EQ(wizard->buildPage().lines[2].text, "ERROR Firmware file");
}

TEST_F(UpdateFwManagerTest, ReportsFromADeviceThreadAndAfterTheWizardIsGoneAreSafe) {
    reach(UPDATE_REMOTE, UPDATE_UPDATING);
    // Calls the remote's stored callback from another thread while the main thread polls update
    // and updatePage, so the report and the polling overlap.
    std::thread device([cb = remote->pageCallback] {
        cb(successPage("The update of the KX remote has been finished!"), false);
    });
    // A thousand rounds give the report time to land during polling rather than only after it.
    for (int i = 0; i < 1000; ++i) {
        wizard->update();
        (void)wizard->updatePage();
    }
    device.join();
    // After join the report has been made, so the success must show.
    EXPECT_EQ(wizard->getState(), UPDATE_FINISHED);
    // Copied so it outlives the wizard. Calling it after reset checks that the callback holds
    // nothing that needs the wizard alive.
    const FwPageCallback left = remote->pageCallback;
    wizard.reset();
    left(failedPage("late"), true);  // nothing to write to any more
}

TEST_F(UpdateFwManagerTest, ProgressPerKind) {
    EXPECT_EQ(wizard->getProgress(), -1);
    reach(UPDATE_REMOTE, UPDATE_UPDATING);
    // For the remote kind, the progress is the fake remote's step.
    remote->step = 37;
    EXPECT_EQ(wizard->getProgress(), 37);
    // Once the remote leaves boot mode its step no longer counts, and -1 means no progress.
    remote->bootMode = false;
    EXPECT_EQ(wizard->getProgress(), -1);

    wizard->abort();
    reach(UPDATE_KX1, UPDATE_UPDATING);
    remote->step = 12;
    EXPECT_EQ(wizard->getProgress(), 12);
    // The boot loader callback moves kind 1 to the boot loader page, where progress is not
    // reported.
    remote->bootloaderCallback();
    EXPECT_EQ(wizard->getProgress(), -1);  // only while updating

    // SetUp alone, unlike the tables, keeps the current remote and qpoi fakes.
    TearDown();
    SetUp();
    reach(UPDATE_QPOI_CHIP, UPDATE_UPDATING);
    qpoi->progress = 88;
    EXPECT_EQ(wizard->getProgress(), 88);
    // Progress of the QPOI chip needs the device in the list.
    devices->qpois.clear();
    EXPECT_EQ(wizard->getProgress(), -1);
}

TEST_F(UpdateFwManagerTest, TitlesAndBodiesPerStateAndKind) {
    struct Row {
        int kind;
        int state;
        std::function<void(UpdateFwManagerTest&)> setup;
        std::string title;
        std::string firstBodyLine;  // a prefix
        // Picture ids in page order; empty means the page shows none.
        std::vector<int> pictures;
    };
    using T = UpdateFwManagerTest;
    // For rows whose page depends only on kind and state.
    const auto none = [](T&) {};
    // Each row checks one kind/state page. setup changes a fake after reaching the state and
    // before building. For example, nulling the remote in kind 1, state 3 gives the cable text and
    // picture 3. Making it ready gives the turn-off text and picture 5 instead.
    const std::vector<Row> rows = {
        {-1, 0, none, "Update Firmware", "Select device", {}},
        {-1, 1, none, "Update QPOI firmware", "Select QPOI or KX chip", {}},
        {-1, 2, none, "KX device firmware update", "Select KX device", {}},
        {0, 3, none, "KX remote firmware update", "\nFirst, make sure the KX remote is turned OFF", {0}},
        {0,
         4,
         none,
         "KX remote firmware update",
         "The KX remote is now ready to be updated.\n\nPress the Update button.",
         {}},
        {0,
         4,
         [](T& t) { t.wizard->firmwareFromFile = true; },
         "KX remote firmware update",
         "The KX remote is now ready to be updated.\n\nSelect firmware file for KX remote.",
         {}},
        {0, 5, none, "KX remote firmware update", "Error, incorrect file selected.", {}},
        {0,
         6,
         [](T& t) { t.remote->title = "Updating KX remote..."; },
         "KX remote firmware update",
         "Updating KX remote...",
         {}},
        {1,
         3,
         [](T& t) { t.devices->remote = nullptr; },
         "KX device firmware update",
         "Connect KX remote to your computer\nwith a USB cable.",
         {3}},
        {1, 3, none, "KX device firmware update", "Turn the KX remote OFF / ON.", {4}},
        {1,
         3,
         [](T& t) { t.devices->remoteReady = true; },
         "KX device firmware update",
         "First, make sure your KX device is turned OFF.",
         {5}},
        {1, 4, none, "KX device firmware update", "First, make sure your KX device is turned OFF.", {5}},
        {2, 4, none, "KX device firmware update", "First, make sure your Beacon cube is turned OFF.", {11}},
        {3, 4, none, "KX2 device firmware update", "First, make sure your KX2 device is turned OFF.", {5}},
        {5,
         4,
         none,
         "QPOI device KX chip firmware update",
         "First, make sure your QPOI device is turned OFF.",
         {10}},
        {2,
         4,
         [](T& t) { t.remote->uidLost = true; },
         "KX device firmware update",
         "The Beacon cube not responding.\n\nMake sure the LEDs are blinking in green color and\ntry moving "
         "the KX "
         "remote closer to the master tube.",
         {6}},
        {3,
         8,
         none,
         "KX2 device firmware update",
         "The upload of the new bootloader has been finished!",
         {7}},
        {5, 8, none, "QPOI device KX chip firmware update", "The upload of the new bootloader", {9}},
        {4,
         3,
         none,
         "QPOI device firmware update",
         "Turn your QPOI device on and connect it to your computer.",
         {8}},
        {4, 4, none, "QPOI device firmware update", " ", {}},
        {4, 6, none, "QPOI device firmware update", "Updating QPOI chip...", {}},
        {4, 7, none, "QPOI device firmware update", "Error, cannot read data\n Status: FAILED.", {2}},
        {0, 9, none, "KX remote firmware update", "The update has been finished!\n Status: SUCCESS.", {1}},
    };
    // Rebuilds the fakes and wizard per row, as the transition table does.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.state));
        TearDown();
        remote = std::make_shared<FakeRemote>();
        qpoi = std::make_shared<FakeQpoi>();
        SetUp();
        if (row.kind == -1) {
            if (row.state == 1) wizard->selectQpoiMenu();
            if (row.state == 2) wizard->selectKxMenu();
        } else {
            reach(row.kind, row.state);
        }
        // Runs after reach so the change shapes the page without changing how the state was
        // reached.
        row.setup(*this);
        const FormatedText page = wizard->buildPage();
        // At least the title, the spacer and one body line.
        ASSERT_GE(page.lines.size(), 3u);
        EXPECT_EQ(page.lines[0].text, row.title);
        // Every page shares the same heading layout: an 18-point title and a spacer of 58.
        EXPECT_EQ(page.lines[0].fontSize, 18);
        EXPECT_EQ(page.lines[1].spacing, 58);
        // substr with a count past the end clamps rather than throws, so a body shorter than the
        // prefix fails the comparison.
        EXPECT_EQ(page.lines[2].text.substr(0, row.firstBodyLine.size()), row.firstBodyLine);
        EXPECT_EQ(pictures(), row.pictures);
    }
}

TEST_F(UpdateFwManagerTest, AKindThePackageHasNoImageForSaysNotFoundAndStartsNothing) {
    // The cases set a kind's name or app name to this text, and the failed page must show it with
    // the failed status.
    const std::string notFound = "firmware not found";
    struct Case {
        int kind;
        std::function<void()> removeImage;
    };
    const std::vector<Case> cases = {
        {UPDATE_REMOTE, [&] { devices->names[UPDATE_REMOTE] = notFound; }},
        {UPDATE_QPOI_CHIP, [&] { devices->names[UPDATE_QPOI_CHIP] = notFound; }},
        {UPDATE_KX2, [&] { devices->appNames[UPDATE_KX2] = notFound; }},
        {UPDATE_QPOI_KX_CHIP, [&] { devices->appNames[UPDATE_QPOI_KX_CHIP] = notFound; }},
    };
    // removeImage runs after SetUp because SetUp builds a new device list and would drop the
    // change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        remote = std::make_shared<FakeRemote>();
        qpoi = std::make_shared<FakeQpoi>();
        SetUp();
        c.removeImage();
        // The image is removed before driving, so the missing image only shows when startUpdate
        // looks it up.
        reach(c.kind, UPDATE_DEVICE_PRESENT);
        remote->calls.clear();
        wizard->startUpdate();
        EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
        const std::vector<std::string> body = bodyTexts();
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body.front(), notFound + "\n Status: FAILED.");
        // Only the failed picture is shown.
        EXPECT_EQ(pictures(), std::vector<int>{PAGE_IMAGE_FAILED});
        // Nothing reached either device.
        EXPECT_EQ(qpoi->updates, 0);
        EXPECT_EQ(remote->sentImage, "");
        // A prop's update mode, opened while waiting for it, is closed again; nothing else is sent.
        const std::vector<std::string> expected = UpdateFwManager::isPairedPropKind(c.kind)
                                                      ? std::vector<std::string>{"endOfUpdateSlaveFw"}
                                                      : std::vector<std::string>{};
        // Paired kinds 3 and 5 get one closing call, and the remote and QPOI chip get no calls.
        EXPECT_EQ(remote->calls, expected);
        // For paired kinds, retry fails again at once without calling the remote.
        if (UpdateFwManager::isPairedPropKind(c.kind)) {
            remote->calls.clear();
            wizard->retry();
            EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
            EXPECT_EQ(remote->calls, std::vector<std::string>{});
        }
    }
}

TEST_F(UpdateFwManagerTest, QpoiPageNamesTheMarkedPropAndV3ChipsGetTheOlderImage) {
    // A second QPOI of the v3 model, marked, so the wizard must pick it over the first in the
    // list.
    auto second = std::make_shared<FakeQpoi>();
    second->model = "Quasar Wand 80";
    second->firmware = "v0.40";
    second->v4 = false;
    second->v3 = true;
    devices->qpois.push_back(second);
    second->marked = true;
    reach(UPDATE_QPOI_CHIP, UPDATE_DEVICE_PRESENT);
    // The last body line names the marked device's model and firmware.
    EXPECT_EQ(bodyTexts().back(), "Selected: Quasar Wand 80 firmware v0.40\nPress the Update button.");
    wizard->startUpdate();
    // The v3 chip gets the "v3 image" with its older name, not the kind 4 package entry.
    EXPECT_EQ(second->sentImage, "v3 image");
    EXPECT_EQ(second->fileName, "qua-poi-0.38.hex");
    EXPECT_EQ(qpoi->updates, 0);

    wizard->abort();
    // With no device marked, the first in the list receives the update.
    second->marked = false;
    reach(UPDATE_QPOI_CHIP, UPDATE_DEVICE_PRESENT);
    wizard->startUpdate();
    EXPECT_EQ(qpoi->sentImage, GOOD_HEX);
    EXPECT_EQ(qpoi->fileName, "qua-poi4-0.46.hex");

    // A chip of neither model starts nothing.
    wizard->abort();
    // With v4 cleared on the first QPOI, it matches neither image.
    qpoi->v4 = false;
    reach(UPDATE_QPOI_CHIP, UPDATE_DEVICE_PRESENT);
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_DEVICE_PRESENT);
    // The count is cumulative: 1 is the earlier run's update, so this attempt added none.
    EXPECT_EQ(qpoi->updates, 1);
}

TEST_F(UpdateFwManagerTest, FileNamesMustHoldOneOfTheKindsNameParts) {
    struct Row {
        std::string name;
        int kind;
        bool accepted;
    };
    // Names are matched by a name part per kind, not by extension alone. The same kx2_slave name
    // is refused for kinds 1 and 5. Kinds -1 and 6 accept nothing, and "remote.bhex" is refused
    // while "my REMOTE.bhex" passes.
    const std::vector<Row> rows = {
        {"ctrl-app-v10r45_210909.bhex", 0, true},
        {"my REMOTE.bhex", 0, true},
        {"remote.bhex", 0, false},
        {"old-kx2_slave-app-v3.bwc", 3, true},
        {"kx2-app-1.bwc", 3, true},
        {"kx2_slave-app.bwc", 1, false},
        {"kx2_slave-app.bwc", 5, false},
        {"kx1-bouper-v2.bwc", 1, true},
        {"kx1-twin_slave.bwc", 2, true},
        {"QPOI4-kx.bwc", 5, true},
        {"kx1-qpoi_slave.bwc", 5, true},
        {"qua-poi4-0.46.hex", 4, true},
        {"qua-poi4-0.46.hex", -1, false},
        {"qua-poi4-0.46.hex", 6, false},
    };
    // Prints the name and kind beside any mismatch.
    for (const Row& row : rows)
        EXPECT_EQ(UpdateFwManager::isFileForKind(row.name, row.kind), row.accepted)
            << row.name << " " << row.kind;
}

TEST_F(UpdateFwManagerTest, AChosenFileIsCheckedBeforeAnythingIsSent) {
    struct Row {
        const char* name;
        int kind;
        std::string file;  // empty: nothing chosen
        std::string bytes;
        bool sent;
    };
    // CRLF line ends and an empty line between records, which the check must still accept.
    const std::string blankLines = ":0400000001020304F2\r\n\r\n:00000001FF\r\n";
    const std::vector<Row> rows = {
        {"cancelled", 4, "", "", false},
        {"name of another kind", 4, "kx2-app-1.hex", GOOD_HEX, false},
        {"missing file", 4, "qua-poi4-missing.hex", "", false},
        {"named pipe", 4, "qua-poi4-pipe.hex", "", false},  // reading it would block
        {"folder", 0, "ctrl-app-v12.bhex", "", false},
        {"not Intel HEX", 4, "qua-poi4-0.47.hex", "hello\n", false},
        {"bad check byte", 0, "ctrl-app-v11.bhex", ":0400000001020304F3\n:00000001FF\n", false},
        {"no end record", 0, "ctrl-app-v11.bhex", ":0400000001020304F2\n", false},
        {"empty binary", 3, "kx2-app-2.bwc", "", false},
        {"too large", 3, "kx2-app-2.bwc", std::string(UpdateFwManager::MAX_FILE_SIZE + 1, 'x'), false},
        {"good HEX", 4, "qua-poi4-0.47.hex", GOOD_HEX, true},
        {"HEX with blank lines", 0, "ctrl-app-v11.bhex", blankLines, true},
        {"binary", 3, "kx2-app-2.bwc", std::string("\0\xff\x10", 3), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        remote = std::make_shared<FakeRemote>();
        qpoi = std::make_shared<FakeQpoi>();
        SetUp();
        // Set before driving so the present page offers file selection instead of the package
        // image.
        wizard->firmwareFromFile = true;
        reach(row.kind, UPDATE_DEVICE_PRESENT);
        remote->calls.clear();
        // An empty file field gives an empty path, the cancelled choice.
        chosen = row.file.empty() ? fs::path() : dir.path() / row.file;
        const std::string made = row.name;
        // Special rows build a pipe with mkfifo or a folder. The missing-file row writes nothing,
        // and every other named row writes its bytes.
        if (made == "named pipe")
            ASSERT_EQ(mkfifo(chosen.c_str(), 0600), 0);
        else if (made == "folder")
            fs::create_directory(chosen);
        else if (!row.file.empty() && made != "missing file")
            writeFile(row.file, row.bytes);
        // Answered at once by the fixture chooser; checks then happen before anything is sent.
        wizard->selectFile();
        // The chooser is offered exactly one extension, the kind's own.
        EXPECT_EQ(offeredExtensions, std::vector<std::string>{UpdateFwManager::getFileExtension(row.kind)});
        EXPECT_EQ(wizard->getState(), row.sent ? UPDATE_UPDATING : UPDATE_FILE_REJECTED);
        // Kind 4 sends through the QPOI fake, the others through the remote.
        const std::string sent = row.kind == 4 ? qpoi->sentImage : remote->sentImage;
        EXPECT_EQ(sent, row.sent ? row.bytes : std::string());  // sent unchanged, or not at all
        if (row.sent) {
            // An accepted file is sent under its own file name.
            EXPECT_EQ(row.kind == 4 ? qpoi->fileName : remote->fileName, row.file);
        } else {
            // Every refusal, whatever the cause, shows the same body line.
            EXPECT_EQ(wizard->buildPage().lines[2].text, "Error, incorrect file selected.");
        }
    }
    EXPECT_EQ(UpdateFwManager::getFileExtension(1), "bwc");
    // A kind outside the table still gets an extension, "xyz".
    EXPECT_EQ(UpdateFwManager::getFileExtension(-1), "xyz");
}

TEST_F(UpdateFwManagerTest, OpeningAndClosingTheWindowTellTheDeviceList) {
    // Opening the window adds one to the device list's count of open dialogs.
    wizard->dialogOpened();
    EXPECT_EQ(devices->openDialogs, 1);
    reach(UPDATE_KX1, UPDATE_DEVICE_PRESENT);
    remote->calls.clear();
    // Closing with a paired prop present takes the count back to zero and closes the prop's update
    // mode once.
    wizard->dialogClosed();
    EXPECT_EQ(devices->openDialogs, 0);
    EXPECT_EQ(remote->calls, std::vector<std::string>{"endOfUpdateSlaveFw"});
}

}  // namespace
}  // namespace bw
