#pragma once
// The root of the program. The kit creates it and calls it once per frame on the main thread: update,
// then draw. It shows a borderless splash while it starts, builds every service in a fixed order in one
// start-up step, gives the window its working size, and from then on drives every service's per-frame
// update, routes input to the user interface and the services, serves the application's own action
// ids and draws the user interface. At the end it saves what must be saved and releases the services in
// a fixed order.
//
// Start-up phases (startupPhase): 0 the first frame paints the splash; 1 the start-up step runs in the
// update; 2 the splash stays until 1.5 s have passed since the first update; 3 five frames in which
// the window takes its working size, position and border; 4 running.
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "app/AppHost.h"
#include "app/AppServiceFactory.h"
#include "app/Keyboard.h"
#include "app/TimeControl.h"
#include "core/Filesystem.h"
#include "kit/App.h"
#include "kit/Display.h"
#include "kit/GlTexture.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "project/UserQuestion.h"
#include "show/KxExport.h"
#include "show/QpoiGenerator.h"

namespace bw {

class Gui;
class Cursor;
class RunSlot;

class BwShowcraft3App : public kit::App {
public:
    static constexpr kit::ivec2 SPLASH_SIZE{700, 400};
    // The splash stays at least this long, counted from the first update.
    static constexpr double SPLASH_SECONDS = 1.5;
    // The largest working window; smaller displays get their size minus WORKING_MARGIN.
    static constexpr kit::ivec2 WORKING_SIZE{1280, 800};
    static constexpr int WORKING_MARGIN = 100;
    // Frames drawn in phase 3 before the program runs.
    static constexpr int PHASE3_FRAMES = 5;
    // A left press closer than this to the last single left press is a double click.
    static constexpr float DOUBLE_CLICK_SECONDS = 0.3f;
    // The window title the kit shows until the project's title is applied.
    static constexpr const char* INITIAL_TITLE = "BwShowcraft3App";

    struct Placement {
        kit::ivec2 size;
        kit::ivec2 pos;
        bool operator==(const Placement&) const = default;
    };

    // The program: the kit's application clock and window, the real services.
    BwShowcraft3App();
    // Tests: another host (clock, window) and factory (services). Empty pointers take the defaults.
    BwShowcraft3App(std::unique_ptr<AppHost> host, std::unique_ptr<AppServiceFactory> factory);
    ~BwShowcraft3App() override;

    // ---- entry ----
    // OpenGL 3.2 core, no multisampling, 24-bit depth, 8 bits per channel, no stencil, no debug context.
    static kit::GlSettings glSettings();
    // The kit's settings function: high-density mode, the kit's initial title, then prepareSettings.
    static void prepare(kit::WindowSettings& settings);
    // The splash window: 700 × 400, borderless, centred on the first display (the offset scaled by
    // that display's content scale).
    static void prepareSettings(kit::WindowSettings& settings, const std::vector<kit::Display>& displays);
    // Runs the program with application class A and returns the process's exit code. A failure to
    // start (a working folder that cannot be made, missing resources, no display) is logged, written
    // to standard error for the user, and gives 1.
    template <class A = BwShowcraft3App>
    static int runProgram() {
        return runGuarded([] { return kit::run<A>(glSettings(), &BwShowcraft3App::prepare); });
    }
    static int runGuarded(const std::function<int()>& body);

    // ---- kit handlers ----
    void setup() override;
    void update() override;
    void draw() override;
    void cleanup() override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void resize() override;
    void fileDrop(kit::FileDrop& drop) override;

    // ---- the application's own operations ----
    // The start-up step, run by the update of phase 1.
    void postSetup();
    // Makes the exports ask through the kit's file dialogs.
    static void installExportChoosers();
    // The new-project reset handed to the project manager.
    void resetProject();
    // No show marks and no listed track group.
    bool isProjectEmpty() const;
    // Serves the application's action ids, in a fixed order, each at most once per frame.
    void dispatchActions();
    // Keeps the window's width and makes its height 9/16 of it.
    void setAspect16x9();
    // A double click: reaches the user interface only when running.
    void mouseDoubleClick(kit::MouseEvent& event);

    // The working window on a display of the given size: the smaller of WORKING_SIZE and the display
    // minus WORKING_MARGIN, centred, counted from the screen origin.
    static Placement workingPlacement(kit::ivec2 displaySize);
    // The 16:9 height of a width: width × 9 / 16 in single precision, truncated.
    static int aspect16x9Height(int width);
    // The program's answerer of user questions: one confirmation dialog per question, without a close
    // button, its buttons laid out as the question lists them; the answer comes when a button or
    // Return is chosen, after the dialog has closed.
    static void askWithConfirmDialog(const Question& question, AnswerCallback onAnswer);

    int getStartupPhase() const { return BW_ON_MAIN_THREAD(startupPhase); }
    Gui& getGui() { return BW_ON_MAIN_THREAD(*gui); }
    const std::shared_ptr<TrackList>& getTrackList() const { return BW_ON_MAIN_THREAD(trackList); }
    const std::shared_ptr<History>& getHistory() const { return BW_ON_MAIN_THREAD(history); }
    const std::shared_ptr<DeviceList>& getDeviceList() const { return BW_ON_MAIN_THREAD(deviceList); }
    const std::shared_ptr<Waveform>& getWaveform() const { return BW_ON_MAIN_THREAD(waveform); }
    const std::shared_ptr<ProjectManager>& getProjectManager() const {
        return BW_ON_MAIN_THREAD(projectManager);
    }
    const std::shared_ptr<ProjectTree>& getProjectTree() const { return BW_ON_MAIN_THREAD(projectTree); }

private:
    // Removes the run's log file sink once everything else, the working folders' closing entries
    // included, has been written.
    struct LogFile {
        std::shared_ptr<kit::log::Sink> sink;
        LogFile() = default;
        LogFile(const LogFile&) = delete;
        LogFile& operator=(const LogFile&) = delete;
        ~LogFile();
    };

    void makeLog();
    // After a button or key is let go: a change of the model becomes the history's next step. Not while
    // a gesture holds elements out of their rows: the show lacks them only until the gesture ends, and
    // its end is the step.
    void noteEdits();
    void placeWorkingWindow();
    void updateRunning();
    void drawRunning();
    void drawStartup();
    // Frees the batch renderers' and every registered program-wide GL object while the context exists.
    void releaseGl();

    std::unique_ptr<AppHost> host;
    std::unique_ptr<AppServiceFactory> factory;
    LogFile logFile;

    // Declaration order is the order of construction; destruction runs the other way, so the working
    // folders go last and the temporary folder outlives every service.
    double lastLeftPressTime = 0;  // application-clock seconds of the last single left press
    Filesystem filesystem;
    // This copy's autosave file and crash mark; held for the whole run (its lock says the copy runs).
    std::shared_ptr<RunSlot> runSlot;
    TimeControl timeControl;
    Keyboard keyboard;
    std::unique_ptr<Gui> gui;
    Cursor* cursor = nullptr;  // the process-wide pointer, set by postSetup
    std::shared_ptr<DeviceList> deviceList;
    std::shared_ptr<Waveform> waveform;
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::shared_ptr<PreviewSettings> previewSettings;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<UploadManager> uploadManager;
    std::shared_ptr<UpdateFwManager> updateFwManager;
    std::shared_ptr<ProjectTree> projectTree;
    std::shared_ptr<LegacyProjectTree> legacyProjectTree;
    std::shared_ptr<ProjectManager> projectManager;
    KxExport kxExport;
    QpoiGenerator qpoiGenerator;
    int phase3Frames = 0;
    double startTime = 0;  // application-clock seconds of the first update
    int startupPhase = 0;
    kit::gl::TextureRef splashTexture;
    kit::Connection displayChange;
    bool glReleased = false;
};

}  // namespace bw
