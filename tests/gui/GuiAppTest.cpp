// The main window inside the real application object: a project saved by the project code and
// dropped on the window shows its rows in the timeline; New, one edit and Undo give the empty model.
// The library tab bar switches the library window between pictures and effects, an effect tile dragged
// onto a track becomes an element of its kind, and dropped folders and pictures fill the image library.
// With BW_SCREENSHOT set, the main window with the project open is written there as a PNG.

#include "app/BwShowcraft3App.h"

#include <gtest/gtest.h>

#include "app/AppHost.h"
#include "core/ActionQueue.h"
#include "core/Constants.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "gui/FilterDialog.h"
#include "gui/Gui.h"
#include "kit/Files.h"
#include "kit/GlFbo.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "panels/ImageLibrary.h"
#include "panels/KxLibrary.h"
#include "panels/LibraryTools.h"
#include "project/PreviewSettings.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "support/Actions.h"
#include "support/Eventually.h"
#include "support/GlFixture.h"
#include "support/ProjectWriter.h"
#include "support/QuietHost.h"
#include "support/ScratchHome.h"
#include "support/ShowState.h"
#include "support/StatusTexts.h"
#include "support/TempDir.h"
#include "timeline/TimelineWindow.h"
#include "timeline/Waveform.h"
#include "ui/CheckBox.h"
#include "ui/Dialog.h"
#include "ui/WindowSwitch.h"
#include "utils/ZipReader.h"

#include <cstdlib>
#include <sstream>

namespace bw {
namespace {

namespace fs = std::filesystem;

using test::QuietHost;

class GuiAppTest : public test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        test::clearActions();
        globStatusMessageQueue.drain();
        test::resetShowState();
        previousQuestions =
            setQuestionHandler([](const Question&, const AnswerCallback& onAnswer) { onAnswer(0); });
    }

    void TearDown() override {
        app.reset();
        setQuestionHandler(previousQuestions);
        Dialog::clearStack();
    }

    void frame() {
        app->update();
        app->draw();
    }

    void runToPhase4() {
        auto hostPtr = std::make_unique<QuietHost>();
        host = hostPtr.get();
        app = std::make_unique<BwShowcraft3App>(std::move(hostPtr), nullptr);
        app->setup();
        frame();
        frame();
        host->clock = 2.0;
        while (app->getStartupPhase() < 4) frame();
    }

    // Frames until the project being read in the background is in the model.
    void finishOpen() {
        ASSERT_TRUE(test::eventually([&] {
            frame();
            return !app->getProjectManager()->isOpening();
        }));
    }

    // A project of three groups with one element each, written by the project code from a model of
    // its own.
    fs::path saveSmallProject() {
        test::ProjectWriter writer(1000, 300);
        const auto& list = writer.list;
        const kit::Color colors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0.5f, 1}};
        for (int i = 0; i < 3; ++i) {
            auto group = list->addGroup();
            list->addTrack();
            group->setName("Prop " + std::to_string(i + 1));
            group->setDeviceType(DeviceType(136));
            auto e = std::make_shared<KxSolidElement>(colors[i]);
            e->setTimes(2000 + 3000 * i, 6000 + 3000 * i);
            group->getTracks().front()->insertElement(e);
        }
        return writer.save(scratch / "small.bwp", 14000);
    }

    // Pointer events as the platform delivers them; presses are a second apart, never a double click.
    void press(kit::vec2 p) {
        host->clock += 1;
        kit::MouseEvent move(kit::Button::None, {int(p.x), int(p.y)}, 0);
        app->mouseMove(move);
        kit::MouseEvent down(kit::Button::Left, {int(p.x), int(p.y)}, kit::mod::Left);
        app->mouseDown(down);
    }
    void drag(kit::vec2 p) {
        kit::MouseEvent e(kit::Button::Left, {int(p.x), int(p.y)}, kit::mod::Left);
        app->mouseDrag(e);
        frame();
    }
    void release(kit::vec2 p) {
        kit::MouseEvent e(kit::Button::Left, {int(p.x), int(p.y)}, 0);
        app->mouseUp(e);
        frame();
    }
    void moveTo(kit::vec2 p) {
        kit::MouseEvent e(kit::Button::None, {int(p.x), int(p.y)}, 0);
        app->mouseMove(e);
        frame();
    }
    const ContentRef& shownLibrary() {
        return app->getGui().getWindow(GuiWindow::Library)->getActiveContent();
    }
    std::vector<std::string> statusTexts() { return test::takeStatusTexts(); }
    // Drops one path on the window; what the status line was told of it.
    std::vector<std::string> drop(const fs::path& path) {
        statusTexts();
        kit::FileDrop d;
        d.paths = {path};
        app->fileDrop(d);
        return statusTexts();
    }

    test::TempDir scratch;
    test::ScratchHome home{scratch.path()};
    QuietHost* host = nullptr;
    std::unique_ptr<BwShowcraft3App> app;
    QuestionHandler previousQuestions;
};

TEST_F(GuiAppTest, DroppedProjectShowsItsRowsThenNewEditUndoGivesTheEmptyModel) {
    runToPhase4();
    TrackList& trackList = *app->getTrackList();
    const TimelineWindow& timeline = *app->getGui().getTimelineWindow();
    ASSERT_TRUE(trackList.isSetUp());
    ASSERT_EQ(host->size, (kit::ivec2{1280, 800}));

    kit::FileDrop drop;
    drop.paths = {saveSmallProject()};
    app->fileDrop(drop);
    finishOpen();
    for (int i = 0; i < 30; ++i) frame();  // the rows scroll into place

    ASSERT_EQ(trackList.getGroupCount(), 3u);
    EXPECT_EQ(trackList.getGroup(0)->getName(), "Prop 1");
    EXPECT_EQ(globShowEnd, 14000);
    // The rows lie across the timeline's track area, stacked one point apart from its top; the three
    // of them are taller than the area, which can scroll to the lowest one.
    const kit::Rect area = timeline.getTrackAreaRect();
    const auto tracks = trackList.getTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const kit::Rect r = tracks[i]->getRect();
        EXPECT_EQ(r.x1, area.x1);
        EXPECT_EQ(r.x2, area.x2);
        EXPECT_EQ(tracks[i]->getElements().size(), 1u);
        if (i > 0) {
            EXPECT_EQ(r.y1, tracks[i - 1]->getRect().y2 + TrackList::GROUP_GAP);
        }
    }
    EXPECT_EQ(tracks.front()->getRect().y1, area.y1);
    EXPECT_TRUE(timeline.verticalBar.shown);
    timelineLayoutListeners.raise();  // as after an import
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_NEAR(trackList.getTracks().back()->getRect().y2, area.y2, 1);

    if (const char* out = std::getenv("BW_SCREENSHOT")) {
        auto fbo = kit::gl::Fbo::create(1280, 800);
        kit::gl::ScopedFbo bind(*fbo);
        frame();
        kit::writeImage(out, fbo->texture()->read());
    }

    // New (Ctrl+N), one edit ended by a release, then Undo (Ctrl+Z): the empty model.
    kit::KeyEvent ctrlN('n', U'n', kit::mod::Ctrl);
    app->keyDown(ctrlN);
    frame();
    EXPECT_TRUE(trackList.isEmpty());
    EXPECT_EQ(globShowEnd, 0);
    trackList.addGroup();
    trackList.addTrack();
    kit::MouseEvent up(kit::Button::Left, {700, 600}, 0);
    app->mouseUp(up);
    frame();
    ASSERT_EQ(trackList.getGroupCount(), 1u);
    kit::KeyEvent ctrlZ('z', U'z', kit::mod::Ctrl);
    app->keyDown(ctrlZ);
    frame();  // takes the action
    frame();  // the history restores
    EXPECT_TRUE(trackList.isEmpty());
    EXPECT_EQ(globShowEnd, 0);
}

TEST_F(GuiAppTest, AStartedProjectIsUnchangedAndAnImportKeepsTheTracksChosenInTheViewDialog) {
    runToPhase4();
    for (int i = 0; i < 3; ++i) frame();
    // The view reset of the new project changed nothing the project keeps.
    EXPECT_TRUE(globSaved);
    EXPECT_EQ(app->getHistory()->getUndoCount(), 0);

    const fs::path path = saveSmallProject();
    app->getProjectManager()->importProject(path);
    finishOpen();
    frame();
    auto dialog = app->getGui().getImportDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getOptions().title, "Import project");
    EXPECT_EQ(dialog->getOptions().confirmText, "Import selected");
    ASSERT_EQ(dialog->getItems().size(), 3u);
    for (const auto& item : dialog->getItems()) EXPECT_TRUE(item.checked);
    EXPECT_EQ(dialog->getItems()[1].label, "Prop 2");
    // The user unticks the second track and presses Enter.
    const kit::Rect box = dialog->getCheckBoxes()[1]->getBounds();
    kit::MouseEvent press(kit::Button::Left, {int(box.x2 - 2), int((box.y1 + box.y2) / 2)}, kit::mod::Left);
    app->mouseDown(press);
    kit::MouseEvent up(kit::Button::Left, {int(box.x2 - 2), int((box.y1 + box.y2) / 2)}, 0);
    app->mouseUp(up);
    kit::KeyEvent enter(kit::key::Return, U'\r', 0);
    app->keyDown(enter);
    frame();
    std::vector<std::string> names;
    for (const auto& g : app->getTrackList()->getGroups(true)) names.push_back(g->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Prop 1", "Prop 3"}));
    EXPECT_FALSE(app->getGui().getImportDialog());

    // A project opened while the choice is open closes it: its answer never reaches that project.
    app->getProjectManager()->importProject(path);
    finishOpen();
    frame();
    dialog = app->getGui().getImportDialog();
    ASSERT_TRUE(dialog);
    // Saved first, so that the open asks nothing about the imported tracks.
    app->getProjectManager()->saveTo(scratch / "imported.bwp");
    app->getProjectTree()->joinSaveThreads();
    frame();
    ASSERT_TRUE(globSaved.load());
    app->getProjectManager()->openProject(path);
    finishOpen();
    frame();
    EXPECT_FALSE(dialog->isOpen());
    dialog->confirm();
    EXPECT_EQ(app->getTrackList()->getGroupCount(true), 3u);
}

TEST_F(GuiAppTest, TheTabsSwitchTheLibraryAndEachEffectTileDraggedOntoATrackBecomesItsElement) {
    runToPhase4();
    Gui& gui = app->getGui();
    TrackList& trackList = *app->getTrackList();
    const auto& libraries = gui.getWindow(GuiWindow::Library)->getContents();
    ASSERT_EQ(libraries.size(), 2u);
    EXPECT_EQ(shownLibrary().get(), gui.getImageLibrary());

    // A click on a tab shows its library and marks that tab; the other tab brings the first back.
    const auto& tabs = gui.getLibraryTools()->getComponents();
    ASSERT_EQ(tabs.size(), 2u);
    const auto clickTab = [&](size_t i) {
        press(tabs[i]->getBounds().center());
        release(tabs[i]->getBounds().center());
    };
    clickTab(1);
    auto effects = std::dynamic_pointer_cast<KxLibrary>(shownLibrary());
    ASSERT_TRUE(effects);
    EXPECT_EQ(globLibraryId, 1);
    EXPECT_TRUE(std::static_pointer_cast<WindowSwitch>(tabs[1])->isSelected());
    EXPECT_FALSE(std::static_pointer_cast<WindowSwitch>(tabs[0])->isSelected());
    clickTab(0);
    EXPECT_EQ(shownLibrary().get(), gui.getImageLibrary());
    EXPECT_EQ(globLibraryId, 0);
    clickTab(1);
    ASSERT_EQ(shownLibrary(), effects);

    trackList.newTrack(DeviceType(136));
    for (int i = 0; i < 30; ++i) frame();
    const auto track = trackList.getTracks().front();
    const kit::Rect row = track->getRect();
    const float y = (row.y1 + row.y2) / 2;
    // Each tile is pressed, dragged onto the row and released there, and the element drawn out to
    // the right and dropped with the next press: six elements side by side, one of each kind.
    const std::vector<ElementType> kinds = {ElementType::Solid, ElementType::Gradient, ElementType::Rainbow,
                                            ElementType::Flash, ElementType::Dots,     ElementType::Pulse};
    const auto& tiles = effects->getThumbnails();
    ASSERT_EQ(tiles.size(), kinds.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        const float x = row.x1 + 150 + 130 * float(i);
        press(tiles[i]->getPosition() + kit::vec2{40, 40});
        drag({x - 50, y});
        drag({x, y});
        release({x, y});
        const int32_t dropTime = globMouseTime;
        moveTo({x + 80, y});
        const int32_t endTime = globMouseTime;
        press({x + 80, y});
        release({x + 80, y});
        SCOPED_TRACE(tiles[i]->getLabel());
        ASSERT_EQ(track->getElementCount(), i + 1);
        const auto element = track->getElement(i);
        EXPECT_EQ(element->type, kinds[i]);
        EXPECT_EQ(element->startTime, dropTime);
        EXPECT_EQ(element->endTime, endTime);
        EXPECT_GT(endTime, dropTime);
    }
}

// Ctrl+S while an element is dragged: the file holds the element where it was, the drag is one undo
// step (the key let go in between records no state without the element), and the undo brings back
// that saved state.
TEST_F(GuiAppTest, CtrlSDuringADragSavesTheElementWhereItWasAndTheDragStaysOneStep) {
    runToPhase4();
    TrackList& trackList = *app->getTrackList();
    trackList.newTrack(DeviceType(136));
    const auto track = trackList.getTracks().front();
    auto element = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
    element->setTimes(2000, 6000);
    track->insertElement(element);
    trackList.setModified(true);
    for (int i = 0; i < 30; ++i) frame();
    const fs::path file = scratch / "drag.bwp";
    app->getProjectManager()->saveTo(file);
    app->getProjectTree()->joinSaveThreads();
    frame();
    ASSERT_TRUE(globSaved.load());
    const int32_t undos = app->getHistory()->getUndoCount();

    const kit::Rect row = track->getRect();
    const float y = (row.y1 + row.y2) / 2;
    float x = row.x1;
    while (x < row.x2 && trackList.getTimeAt({x, y}) < 4000) x += 1;
    press({x, y});
    for (float dx = 20; dx <= 120; dx += 20) drag({x + dx, y});
    ASSERT_TRUE(track->getElements().empty()) << "the drag holds the element out of its row";
    // Ctrl+S as the keyboard sends it; Ctrl is let go before the drop, so the drag moves.
    kit::KeyEvent ctrlDown(kit::key::LeftCtrl, 0, kit::mod::Ctrl);
    kit::KeyEvent s('s', U's', kit::mod::Ctrl);
    kit::KeyEvent ctrlUp(kit::key::LeftCtrl, 0, 0);
    app->keyDown(ctrlDown);
    app->keyDown(s);
    app->keyUp(s);
    app->keyUp(ctrlUp);
    frame();
    app->getProjectTree()->joinSaveThreads();
    frame();
    drag({x + 140, y});
    release({x + 140, y});
    ASSERT_EQ(track->getElementCount(), 1u);
    const int32_t dropped = track->getElement(0)->startTime;
    EXPECT_GT(dropped, 2000);

    ZipReader zip;
    ASSERT_TRUE(zip.open(file) && zip.openEntry(PROJECT_JSON_NAME));
    std::ostringstream document;
    zip.readEntry(document);
    const kit::Json saved = kit::Json::parse(document.str());
    const kit::Json elements = saved["tracks"].at(0)["elements"];
    ASSERT_EQ(elements.size(), 1u) << "the file lacks no element the window shows";
    EXPECT_EQ(elements.at(0)["startTime"].as<int>(), 2000);
    EXPECT_EQ(elements.at(0)["endTime"].as<int>(), 6000);
    EXPECT_FALSE(globSaved.load());

    EXPECT_EQ(app->getHistory()->getUndoCount(), undos + 1) << "the drag is one step";
    kit::KeyEvent ctrlZ('z', U'z', kit::mod::Ctrl);
    app->keyDown(ctrlZ);
    app->keyUp(ctrlZ);
    frame();
    frame();
    // The undo rebuilds the rows.
    const auto restored = trackList.getTracks().front();
    ASSERT_EQ(restored->getElementCount(), 1u);
    EXPECT_EQ(restored->getElement(0)->startTime, 2000);
    EXPECT_TRUE(globSaved.load()) << "back at the state the file holds";
}

TEST_F(GuiAppTest, ADroppedFolderBecomesTheImageLibraryAndADroppedPictureJoinsIt) {
    runToPhase4();
    Gui& gui = app->getGui();
    ImageLibrary& library = *gui.getImageLibrary();
    const fs::path folder = scratch / "my pictures";
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    kit::Surface picture(12, 8, false);
    picture.fill({200, 40, 40, 255});
    kit::writeImage(folder / "a.png", picture);
    kit::writeImage(folder / "b.png", picture);
    kit::writeImage(elsewhere / "c.png", picture);
    kit::writeFile(elsewhere / "notes.txt", "not a picture");
    kit::writeFile(elsewhere / "fake.png", "not a picture either");
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& t : library.getThumbnails()) out.push_back(t->getLabel());
        return out;
    };

    // The effect library is shown when the folder arrives: the picture library comes to the front.
    pushAction(ACTION_SHOW_COLOR_LIBRARY);
    frame();
    ASSERT_EQ(globLibraryId, 1);
    EXPECT_EQ(drop(folder), std::vector<std::string>{"Image library opened"});
    library.waitForLoader();
    frame();
    EXPECT_EQ(globLibraryDir, folder);
    EXPECT_EQ(shownLibrary().get(), &library);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png"}));

    // A picture dropped while the effects are shown is copied into the folder and shown with the others.
    pushAction(ACTION_SHOW_COLOR_LIBRARY);
    frame();
    EXPECT_EQ(drop(elsewhere / "c.png"), (std::vector<std::string>{"Image imported.", "1 images imported"}));
    frame();
    EXPECT_TRUE(fs::exists(folder / "c.png"));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(shownLibrary().get(), &library);

    // What is no picture changes neither the folder nor the library, and the user is told.
    struct Refused {
        std::string name;
        std::vector<std::string> messages;
    };
    for (const Refused& r :
         {Refused{"notes.txt", {"1 files were skipped"}}, Refused{"fake.png", {"Not a picture: fake.png"}}}) {
        EXPECT_EQ(drop(elsewhere / r.name), r.messages) << r.name;
        frame();
        EXPECT_FALSE(fs::exists(folder / r.name)) << r.name;
        EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png", "c.png"})) << r.name;
    }
    EXPECT_EQ(globLibraryDir, folder);
}

// Dialogs are modal for drops as well: a project or a picture dropped while one is open (the firmware
// wizard here) is refused with a word, and neither the model nor the library changes behind it. Once
// the dialog is closed, the same drops are taken.
TEST_F(GuiAppTest, ADropUnderAnOpenDialogIsRefusedAndTakenOnceItIsClosed) {
    runToPhase4();
    TrackList& trackList = *app->getTrackList();
    const fs::path project = saveSmallProject();
    kit::Surface pixels(12, 8, false);
    pixels.fill({200, 40, 40, 255});
    const fs::path picture = scratch / "elsewhere" / "c.png";
    fs::create_directories(picture.parent_path());
    kit::writeImage(picture, pixels);
    pushAction(ACTION_SHOW_COLOR_LIBRARY);
    frame();
    ASSERT_EQ(globLibraryId, 1);
    const fs::path imported = globLibraryDir / "c.png";

    const DialogRef& wizard = app->getGui().getDialog(GuiDialog::UpdateFw);
    pushAction(ACTION_OPEN_FIRMWARE_UPDATE);
    frame();
    ASSERT_TRUE(wizard->isOpen());
    for (const fs::path& path : {project, picture}) {
        EXPECT_EQ(drop(path), std::vector<std::string>{"Drop not taken: close the dialog first."}) << path;
        frame();
        EXPECT_FALSE(app->getProjectManager()->isOpening()) << path;
        EXPECT_TRUE(trackList.isEmpty()) << path;
        EXPECT_EQ(globLibraryId, 1) << path;  // the effects stay in front
        EXPECT_FALSE(fs::exists(imported)) << path;
        EXPECT_TRUE(wizard->isOpen()) << path;
    }

    wizard->close();
    frame();
    EXPECT_EQ(drop(picture), (std::vector<std::string>{"Image imported.", "1 images imported"}));
    EXPECT_TRUE(fs::exists(imported));
    drop(project);
    finishOpen();
    EXPECT_EQ(trackList.getGroupCount(), 3u);
}

}  // namespace
}  // namespace bw
