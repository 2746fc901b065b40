#include "app/BwShowcraft3App.h"

#include "comm/DeviceList.h"
#include "comm/ShowCompiler.h"
#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "core/Constants.h"
#include "core/Developer.h"
#include "core/Globals.h"
#include "core/MakeLog.h"
#include "core/StaticObjects.h"
#include "firmware/UpdateFwDialog.h"
#include "firmware/UpdateFwManager.h"
#include "gui/Gui.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/PreviewSettings.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "project/RunSlot.h"
#include "project/Settings.h"
#include "show/ExportDialogs.h"
#include "show/UploadManager.h"
#include "show/iQPOI.h"
#include "timeline/MusicRow.h"
#include "timeline/Preview.h"
#include "timeline/Waveform.h"
#include "ui/ConfirmDialog.h"
#include "ui/Cursor.h"
#include "ui/Dialog.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace bw {

// ---------------------------------------------------------------- entry

kit::GlSettings BwShowcraft3App::glSettings() {
    BW_ASSERT_MAIN_THREAD();
    kit::GlSettings gl;
    gl.major = 3;
    gl.minor = 2;
    gl.coreProfile = true;
    gl.samples = 0;
    gl.depthBits = 24;
    gl.colorBits = 8;
    gl.stencilBits = 0;
    gl.debug = false;
    return gl;
}

void BwShowcraft3App::prepare(kit::WindowSettings& settings) {
    BW_ASSERT_MAIN_THREAD();
    settings.highDensity = true;
    settings.title = INITIAL_TITLE;
    prepareSettings(settings, kit::displays());
}

void BwShowcraft3App::prepareSettings(kit::WindowSettings& settings,
                                      const std::vector<kit::Display>& displays) {
    BW_ASSERT_MAIN_THREAD();
    settings.size = SPLASH_SIZE;
    settings.borderless = true;
    if (displays.empty()) return;  // the kit centres it
    const kit::Display& first = displays.front();
    const float s = first.contentScale;
    settings.pos = kit::ivec2{static_cast<int>((first.width() - SPLASH_SIZE.x) * 0.5f * s),
                              static_cast<int>((first.height() - SPLASH_SIZE.y) * 0.5f * s)};
}

int BwShowcraft3App::runGuarded(const std::function<int()>& body) {
    BW_ASSERT_MAIN_THREAD();
    std::string problem;
    try {
        return body();
    } catch (const WorkingFolderError& e) {
        problem = e.what();
    } catch (const std::exception& e) {
        problem = std::string(e.what()) + " (" + kit::typeName(e) + ")";
    } catch (...) {
        problem = "An unknown error occurred.";
    }
    KIT_LOG_FATAL("The application could not run: " << problem);
    std::cerr << "\n" << APP_NAME << "could not start.\n\n" << problem << "\n" << std::flush;
    return 1;
}

// ---------------------------------------------------------------- construction and destruction

BwShowcraft3App::BwShowcraft3App() : BwShowcraft3App(nullptr, nullptr) {
    BW_ASSERT_MAIN_THREAD();
}

BwShowcraft3App::BwShowcraft3App(std::unique_ptr<AppHost> hostIn,
                                 std::unique_ptr<AppServiceFactory> factoryIn)
    : host(hostIn ? std::move(hostIn) : std::make_unique<KitAppHost>(*this)),
      factory(factoryIn ? std::move(factoryIn) : std::make_unique<AppServiceFactory>()),
      timeControl([h = host.get()] { return h->now(); }),
      gui(factory->makeGui()) {
    BW_ASSERT_MAIN_THREAD();
    setWindowTitleSink([h = host.get()](const std::string& title) { h->setTitle(title); });
    // The user interface lays itself out in the host's window.
    setAppWindowSizeSource([h = host.get()] { return h->windowSize(); });
}

BwShowcraft3App::~BwShowcraft3App() {
    BW_ASSERT_MAIN_THREAD();
    // An answer still to come would reach the exporters and services that go with this object.
    kit::closeDialog();
    setFolderChooser({});
    setSaveFileChooser({});
    setWindowTitleSink({});
    setQuestionHandler({});
    // Questions still open hold callbacks into the services that go with this object.
    Dialog::clearStack();
    setAppWindowSizeSource({});
    // Without cleanup (a failed start) the GL objects still go while the kit keeps the context current.
    releaseGl();
    splashTexture.reset();
}

BwShowcraft3App::LogFile::~LogFile() {
    if (sink) kit::log::removeSink(sink);
}

void BwShowcraft3App::makeLog() {
    BW_ASSERT_MAIN_THREAD();
    logFile.sink = bw::makeLog();
}

// ---------------------------------------------------------------- setup and start-up

void BwShowcraft3App::setup() {
    BW_ASSERT_MAIN_THREAD();
    makeLog();
    const std::vector<uint8_t> bytes = kit::loadResource("../resources/splash.png");
    splashTexture = kit::gl::Texture::create(kit::loadImage(bytes));
}

void BwShowcraft3App::postSetup() {
    BW_ASSERT_MAIN_THREAD();
    filesystem.setup();
    Developer::loadDeveloperConfig();
    KIT_LOG_INFO("Starting the application " << APP_NAME << APP_VERSION << APP_PLATFORM);
    KIT_LOG_INFO("Build timestamp: " << __DATE__ << " " << __TIME__);
    KIT_LOG_INFO("tmpDir: "
                 << "\n|       | " << globTmpDir.string());
    KIT_LOG_INFO("App Data Dir: "
                 << "\n|       | " << globAppDataDir.string());
    KIT_LOG_INFO("Seting windows size & position");

    gui->loadSharedTextures();
    Draw::init();
    DrawRealtime::init();
    Draw::setContentScale(host->contentScale());
    Draw::getFont(13);
    Draw::getFont(10);
    displayChange = host->onDisplayChange([this] {
        Draw::setContentScale(host->contentScale());
        Draw::clearFontCache();
        gui->refreshAllWindows();
    });

    // Questions are answered through dialogs, which measure their texts with the fonts above.
    setQuestionHandler(&BwShowcraft3App::askWithConfirmDialog);
    installExportChoosers();

    const double measureStart = host->now();
    lastLeftPressTime = 0;

    // The KX2 props' uploads compile show scripts with the show layer's compiler, which the device
    // layer cannot reach by itself.
    ShowCompiler::install(
        [](const std::string& script) {
            QpoiCompileResult result = iQPOI::compileScript(script);
            return ShowCompiler::Result{std::move(result.data), std::move(result.error)};
        },
        [](uint32_t kind) { return iQPOI::makeUidText(kind); });
    KIT_LOG_INFO("constructing DeviceList...");
    deviceList = factory->makeDeviceList();
    // A refused firmware package must be noticed, and a replaced one confirmed before work goes on.
    deviceList->getFirmwareConfig()->setMessageHandler([](const std::string& text, bool failed) {
        if (failed)
            ConfirmDialog::showMessage(text);
        else
            ConfirmDialog::showBlockingMessage(text);
    });
    KIT_LOG_INFO("constructing Waveform...");
    waveform = factory->makeWaveform();
    KIT_LOG_INFO("constructing TrackList...");
    trackList = factory->makeTrackList();
    KIT_LOG_INFO("constructing History...");
    history = factory->makeHistory();
    KIT_LOG_INFO("constructing UploadManager...");
    uploadManager = factory->makeUploadManager(deviceList, trackList);
    KIT_LOG_INFO("constructing UpdatFwManager...");
    updateFwManager = factory->makeUpdateFwManager(deviceList);
    KIT_LOG_INFO("constructing Settings...");
    previewSettings = factory->makePreviewSettings();
    settings = factory->makeSettings();
    settings->setup(previewSettings, trackList);
    // Taken before anything could autosave; work a copy of the program left is offered once the
    // project manager exists. The settings file tells only of a version that kept no run marks.
    runSlot = std::make_shared<RunSlot>(
        globAppDataDir, RunSlot::EarlierRun{settings->lastRunLeftWork(), globRestoreProjectPath});
    filesystem.setDirectories();
    projectTree = factory->makeProjectTree(trackList, waveform, previewSettings, history);
    legacyProjectTree = factory->makeLegacyProjectTree(trackList, waveform);
    projectManager = factory->makeProjectManager(projectTree, legacyProjectTree, history, settings, trackList,
                                                 [this] { resetProject(); });
    projectManager->setRunSlot(runSlot);
    if (runSlot->offer()) pushAction(ACTION_RESTORE_AUTOSAVE);

    cursor = &Cursor::getInstance();
    AppHost* h = host.get();
    cursor->setup([h] { h->showCursor(); }, [h] { h->hideCursor(); });
    keyboard.setup();
    // The preview panel and the music row live in the timeline's folder; the main window hosts them.
    GuiParts parts;
    parts.preview = [this](kit::Rect* area, const kit::Rect* view) -> ContentRef {
        auto preview = std::make_shared<Preview>(area, view, trackList, previewSettings);
        preview->show();
        return preview;
    };
    parts.musicRow = [this](kit::Rect* content, const kit::Rect* row) -> ContentRef {
        return std::make_shared<MusicRow>(content, row, waveform);
    };
    parts.dialogs[static_cast<size_t>(GuiDialog::UpdateFw)] =
        [this](const DialogOptions& options) -> DialogRef {
        return std::make_shared<UpdateFwDialog>(updateFwManager, options);
    };
    gui->setParts(std::move(parts));
    gui->setup(waveform, trackList, deviceList, uploadManager, updateFwManager, history, settings,
               projectManager);
    // The import asks which of the other project's tracks to take over through the main window's dialog.
    projectTree->setTrackSelector([this](const std::vector<std::string>& names,
                                         std::function<void(const std::vector<bool>&)> onConfirm) {
        gui->chooseImportedTracks(names, std::move(onConfirm));
    });
    history->setup(trackList);
    // The start: the untitled project's "file" is the empty show the history now begins with, so the
    // New that follows has nothing unsaved to ask about.
    projectTree->fileHoldsShown({}, std::nullopt);
    timeControl.setup(waveform, deviceList);
    projectManager->newProject();

    KIT_LOG_INFO("Start time: " << (host->now() - measureStart) << " sek");
}

void BwShowcraft3App::placeWorkingWindow() {
    BW_ASSERT_MAIN_THREAD();
    const kit::Area bounds = host->displayBounds();
    const Placement placement = workingPlacement({bounds.width(), bounds.height()});
    host->setWindowSize(placement.size);
    host->setWindowPos(placement.pos);
    host->setBorderless(false);
    resize();
}

BwShowcraft3App::Placement BwShowcraft3App::workingPlacement(kit::ivec2 displaySize) {
    BW_ASSERT_MAIN_THREAD();
    const float w = static_cast<float>(std::min(WORKING_SIZE.x, displaySize.x - WORKING_MARGIN));
    const float h = static_cast<float>(std::min(WORKING_SIZE.y, displaySize.y - WORKING_MARGIN));
    Placement placement;
    placement.size = {static_cast<int>(w), static_cast<int>(h)};
    placement.pos = {static_cast<int>((static_cast<float>(displaySize.x) - w) * 0.5f),
                     static_cast<int>((static_cast<float>(displaySize.y) - h) * 0.5f)};
    return placement;
}

// ---------------------------------------------------------------- frame

void BwShowcraft3App::update() {
    BW_ASSERT_MAIN_THREAD();
    switch (startupPhase) {
        case 0:
            startTime = host->now();
            break;
        case 1:
            postSetup();
            break;
        case 2:
            break;
        case 3:
            placeWorkingWindow();
            break;
        default:
            updateRunning();
            break;
    }
}

void BwShowcraft3App::installExportChoosers() {
    BW_ASSERT_MAIN_THREAD();
    setFolderChooser([](const std::filesystem::path& start, ChosenPath answer) {
        kit::folderDialog(start, std::move(answer));
    });
    setSaveFileChooser([](const std::filesystem::path& start, const std::string& extension,
                          ChosenPath answer) { kit::saveFileDialog(start, {extension}, std::move(answer)); });
}

void BwShowcraft3App::updateRunning() {
    BW_ASSERT_MAIN_THREAD();
    // A file dialog that has ended hands its answer over here, at the start of the frame's work, so the
    // answer runs like any other command of the frame.
    kit::pollDialog();
    applyWindowTitle();
    timeControl.update();
    cursor->update();
    uploadManager->update();
    gui->update();
    history->update();
    projectTree->update();
    deviceList->update();
    updateFwManager->update();
    dispatchActions();
}

void BwShowcraft3App::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (startupPhase == 0) {
        const kit::ivec2 size = host->windowSize();
        if (splashTexture)
            host->drawTexture(*splashTexture,
                              kit::Rect(0, 0, static_cast<float>(size.x), static_cast<float>(size.y)));
        startupPhase = 1;
    } else if (startupPhase < 4) {
        drawStartup();
    } else {
        drawRunning();
    }
}

void BwShowcraft3App::drawStartup() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 size = host->windowSize();
    const kit::vec2 sizeF{static_cast<float>(size.x), static_cast<float>(size.y)};
    Draw::pushViewport(sizeF, {0, 0});
    Draw::clear(COLOR_PANEL);
    if (startupPhase == 3) {
        Draw::flush();
        Draw::popViewport();
        if (phase3Frames > PHASE3_FRAMES - 2) startupPhase = 4;
        ++phase3Frames;
        return;
    }
    // Phases 1 and 2: the splash again, drawn by the batch renderer, until its time is up.
    startupPhase = 2;
    if (host->now() - startTime > SPLASH_SECONDS)
        startupPhase = 3;
    else if (splashTexture)
        Draw::drawTexture(splashTexture, kit::Rect(0, 0, sizeF.x, sizeF.y));
    Draw::flush();
    Draw::popViewport();
}

void BwShowcraft3App::drawRunning() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 size = host->windowSize();
    const kit::vec2 sizeF{static_cast<float>(size.x), static_cast<float>(size.y)};
    Draw::pushViewport(sizeF, {0, 0});
    Draw::clear(kit::Color(0, 0, 0));
    gui->draw();
    cursor->draw();
    if (Developer::debugDisplayFps) {
        host->setFpsInterval(0.3);
        const std::string text = std::to_string(static_cast<int>(host->averageFps())) + " fps";
        Draw::drawText(text, {sizeF.x - 575, sizeF.y - 8}, COLOR_INDICATOR, 13);
    }
    Draw::flush();
    Draw::resetStats();
    DrawRealtime::flush();
    DrawRealtime::resetStats();
    Draw::popViewport();
}

// ---------------------------------------------------------------- project

void BwShowcraft3App::resetProject() {
    BW_ASSERT_MAIN_THREAD();
    gui->reset();
    Filesystem::reset();
    resetAppState();
    waveform->reset();
    trackList->reset();
    // After the track list is emptied, so that the first entry of the new history is the empty model
    // and an undo can never bring back the previous project (whose images are already deleted).
    history->reset();
}

bool BwShowcraft3App::isProjectEmpty() const {
    BW_ASSERT_MAIN_THREAD();
    return globShowStart.load() == 0 && globShowEnd.load() == 0 && trackList && trackList->isEmpty();
}

// ---------------------------------------------------------------- end of the run

void BwShowcraft3App::cleanup() {
    BW_ASSERT_MAIN_THREAD();
    if (projectManager) projectManager->onExit();
    if (settings) settings->save(false);
    releaseGl();
}

void BwShowcraft3App::releaseGl() {
    BW_ASSERT_MAIN_THREAD();
    if (glReleased) return;
    glReleased = true;
    Draw::cleanup();
    DrawRealtime::cleanup();
    releaseGlStatics();
}

}  // namespace bw
