#pragma once
// The root of the user interface. It builds the main window's eight windows (menu, library, preview,
// library tools, timeline tools, options, timeline, status bar) with their contents, lays them out
// from the application window's size and three user-movable splitters (library | preview, options |
// timeline, upper | lower area) with their snapping, collapsing, animation and restore tabs, routes
// every input event (the open pop-up menu first, then the dialogs front first, then the windows in
// registry order), opens the six permanent dialogs on their action ids and draws it all.
//
// Parts that live in folders of their own are attached through GuiParts before setup: the preview,
// the music row and the six dialogs. A part left empty gets a stand-in (an empty panel, an empty
// strip, an empty dialog of the right size), so the layout, the routing and the dialog actions work
// the same whether or not it exists yet.
//
// The application object owns the one Gui for the whole run and calls it on the main thread. Every
// field is valid from construction, since mouse moves arrive before setup. The input operations are
// virtual so that the routing around them can be observed.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"
#include "ui/Dialog.h"
#include "ui/StatusLine.h"
#include "ui/Window.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class OptionsWindow;
class ImageLibrary;
class LibraryTools;
class MainMenu;
class StatusBar;
class FilterDialog;

class Waveform;
class TrackList;
class DeviceList;
class UploadManager;
class UpdateFwManager;
class History;
class Settings;
class ProjectManager;
class TimelineWindow;
class ScrollableWindow;

// The windows in registry order: the order of updating, drawing and event delivery.
enum class GuiWindow : size_t {
    Menu,
    Library,
    Preview,
    LibraryTools,
    TimelineTools,
    Options,
    Timeline,
    StatusBar,
    Count,
};
inline constexpr size_t GUI_WINDOW_COUNT = static_cast<size_t>(GuiWindow::Count);

// The six permanent dialogs, in the order they are pushed on the dialog stack.
enum class GuiDialog : size_t { Upload, Service, UpdateFw, Config, Help, About, Count };
inline constexpr size_t GUI_DIALOG_COUNT = static_cast<size_t>(GuiDialog::Count);

struct GuiParts {
    // A content of a window, built with the window's area and view rectangles.
    using ContentMaker = std::function<ContentRef(kit::Rect* area, const kit::Rect* view)>;
    // The music row, built with the timeline's content rectangle and its music row rectangle.
    using MusicRowMaker = std::function<ContentRef(kit::Rect* content, const kit::Rect* musicRect)>;
    using DialogMaker = std::function<DialogRef(const DialogOptions& options)>;

    ContentMaker preview;
    MusicRowMaker musicRow;
    std::array<DialogMaker, GUI_DIALOG_COUNT> dialogs;
};

class Gui {
public:
    static constexpr float DEFAULT_LIBRARY_WIDTH = 400;
    static constexpr float DEFAULT_OPTIONS_WIDTH = 250;
    static constexpr float DEFAULT_LOWER_HEIGHT = 356;
    static constexpr float MENU_HEIGHT = 28;
    static constexpr float STATUS_HEIGHT = 24;
    static constexpr kit::vec2 MIN_APP_SIZE{800, 600};
    static constexpr float SPLITTER_HALF_WIDTH = 2;
    static constexpr float OPTIONS_SPLITTER_TOP = 35;
    static constexpr float TOOLS_SPLIT_OFFSET = 6;
    static constexpr kit::vec2 RESTORE_TAB_SIZE{10, 60};
    static constexpr float LIBRARY_COLLAPSE_LEFT = 30;
    static constexpr float LIBRARY_COLLAPSE_RIGHT = 20;
    static constexpr float LIBRARY_SNAP_RELEASE = 200;
    static constexpr float OPTIONS_MIN_WIDTH = 10;
    static constexpr float OPTIONS_COLLAPSE_DRAG = 20;
    static constexpr float LOWER_SNAP_RELEASE_BOTTOM = 150;
    static constexpr float LOWER_SNAP_RELEASE_TOP = 100;
    static constexpr float ANIMATION_STEP = 0.4f;

    // No windows yet. Mouse moves and presses may arrive before setup (during the splash).
    Gui();
    virtual ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Once, at start-up with the GL context current: globMaxImageWidth from the graphics driver's
    // largest texture, then the shared icon textures.
    virtual void loadSharedTextures();
    // The parts built elsewhere; call before setup.
    void setParts(GuiParts parts) { BW_ON_MAIN_THREAD(parts_ = std::move(parts)); }
    // Builds the windows, their contents and the dialogs, and lays them out.
    virtual void setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<TrackList> trackList,
                       std::shared_ptr<DeviceList> deviceList, std::shared_ptr<UploadManager> uploadManager,
                       std::shared_ptr<UpdateFwManager> updateFwManager, std::shared_ptr<History> history,
                       std::shared_ptr<Settings> settings, std::shared_ptr<ProjectManager> projectManager);
    // Once per frame: the pop-up menu, the dialog stack, the splitter animation, the dialogs asked
    // for by action ids, the caret blink, the dialogs, the status line and the windows.
    virtual void update();
    virtual void draw();
    // Hides the pointer's tooltip and leaves the splitters when a dialog has opened since the last
    // update.
    void leaveWhatANewDialogCovers();
    // No splitter is hovered any more; the resize pointer goes if the splitters had set it.
    void leaveSplitters();
    const StatusLine& getStatusLine() const { return BW_ON_MAIN_THREAD(statusLine_); }
    // New project: the windows keep what they show; a view or import dialog still open closes without
    // effect, so that its answer never reaches the new project.
    virtual void reset();
    // Lets the user choose which of the imported track groups to keep: a view dialog listing the names,
    // all ticked. onConfirm gets one flag per name when the user confirms, never on cancel.
    void chooseImportedTracks(const std::vector<std::string>& names,
                              std::function<void(const std::vector<bool>&)> onConfirm);
    // Every window rebuilds its buffer and lays out again (after a change of content scale).
    virtual void refreshAllWindows();
    // Lays the windows, the status line and the dialogs out for the window's current size.
    virtual void resize();
    // Computes the eight window rectangles, the splitter strips and the restore tabs from
    // appWindowSize() (the layout assumes at least 800 x 600).
    void layout();

    virtual void mouseMove(kit::MouseEvent& event);
    virtual void mouseDrag(kit::MouseEvent& event);
    virtual void mouseDown(kit::MouseEvent& event);
    virtual void mouseUp(kit::MouseEvent& event);
    virtual void mouseWheel(kit::MouseEvent& event);
    virtual void mouseDoubleClick(kit::MouseEvent& event);
    // Marks the event handled when a receiver consumed it.
    virtual void keyDown(kit::KeyEvent& event);
    virtual void keyUp(kit::KeyEvent& event);

    // Opens a dropped folder as the image library (a folder that cannot be read leaves it as it is).
    virtual void fileDrop(const std::filesystem::path& folder);
    // Imports a dropped picture into the current image library and shows that library. False, with a
    // status message naming the file, when it was not imported (not a readable picture, too large,
    // no room): the library is then unchanged.
    virtual bool fileDropImage(const std::filesystem::path& image);
    // Whether one of the program's dialogs is open now, a question shown since the last frame
    // included. They are modal: nothing behind them may change while one is open.
    bool hasOpenDialog() const;

    // ---- state, for the program's other parts and for tests ----
    const kit::Rect& getWindowRect(GuiWindow which) const {
        return BW_ON_MAIN_THREAD(windowRects_[static_cast<size_t>(which)]);
    }
    const std::shared_ptr<Window>& getWindow(GuiWindow which) const {
        return BW_ON_MAIN_THREAD(windows_[static_cast<size_t>(which)]);
    }
    const std::vector<std::shared_ptr<Window>>& getWindows() const { return BW_ON_MAIN_THREAD(windowList_); }
    TimelineWindow* getTimelineWindow() const { return BW_ON_MAIN_THREAD(timelineWindow_.get()); }
    ImageLibrary* getImageLibrary() const { return BW_ON_MAIN_THREAD(imageLibrary_.get()); }
    LibraryTools* getLibraryTools() const { return BW_ON_MAIN_THREAD(libraryTools_.get()); }
    MainMenu* getMainMenu() const { return BW_ON_MAIN_THREAD(mainMenu_.get()); }
    StatusBar* getStatusBar() const { return BW_ON_MAIN_THREAD(statusBar_.get()); }
    // The newest import track dialog while it is open.
    std::shared_ptr<FilterDialog> getImportDialog() const;
    const DialogRef& getDialog(GuiDialog which) const {
        return BW_ON_MAIN_THREAD(dialogRefs_[static_cast<size_t>(which)]);
    }
    const kit::Rect& getAppRect() const { return BW_ON_MAIN_THREAD(appRect_); }
    float getLibraryWidth() const { return BW_ON_MAIN_THREAD(libraryWidth_); }
    float getOptionsWidth() const { return BW_ON_MAIN_THREAD(optionsWidth_); }
    float getLowerHeight() const { return BW_ON_MAIN_THREAD(lowerHeight_); }
    kit::vec2 getTargets() const {
        BW_ASSERT_MAIN_THREAD();
        return {targetLibraryWidth_, targetOptionsWidth_};
    }
    float getTargetLowerHeight() const { return BW_ON_MAIN_THREAD(targetLowerHeight_); }
    bool isAnimating() const { return BW_ON_MAIN_THREAD(animating_); }
    bool isLibrarySnapped() const { return BW_ON_MAIN_THREAD(librarySnapped_); }
    bool isLowerSnapped() const { return BW_ON_MAIN_THREAD(lowerSnapped_); }
    bool isOverLibrarySplitter() const { return BW_ON_MAIN_THREAD(overLibrarySplitter_); }
    bool isOverOptionsSplitter() const { return BW_ON_MAIN_THREAD(overOptionsSplitter_); }
    bool isOverLowerSplitter() const { return BW_ON_MAIN_THREAD(overLowerSplitter_); }
    const kit::Rect& getLibrarySplitterRect() const { return BW_ON_MAIN_THREAD(librarySplitterRect_); }
    const kit::Rect& getOptionsSplitterRect() const { return BW_ON_MAIN_THREAD(optionsSplitterRect_); }
    const kit::Rect& getLowerSplitterRect() const { return BW_ON_MAIN_THREAD(lowerSplitterRect_); }
    kit::Rect getLibraryTabRect() const {
        return BW_ON_MAIN_THREAD(restoreTabRect_.offset(libraryTabPosition_));
    }
    kit::Rect getOptionsTabRect() const {
        return BW_ON_MAIN_THREAD(restoreTabRect_.offset(optionsTabPosition_));
    }
    bool isLibraryTabShown() const;
    bool isOptionsTabShown() const;
    const kit::Color& getLibraryTabColor() const { return BW_ON_MAIN_THREAD(libraryTabColor_); }
    const kit::Color& getOptionsTabColor() const { return BW_ON_MAIN_THREAD(optionsTabColor_); }
    // One step of the splitter animation, as a frame runs it.
    void animateSplitters();

private:
    void buildWindows();
    void buildDialogs();
    void openRequestedDialogs();
    // Splitter steps, called from the routing.
    void hoverSplitters(kit::vec2 p);
    void pressSplitters();
    void clickRestoreTabs(kit::vec2 p);
    void dragSplitters(kit::MouseEvent& event);
    void releaseSplitters();
    void doubleClickSplitters();
    void startAnimation() { BW_ON_MAIN_THREAD(animating_ = true); }
    float toolsBarsHeight() const;

    GuiParts parts_;
    bool overLibrarySplitter_ = false, overOptionsSplitter_ = false, overLowerSplitter_ = false;
    bool cursorOwned_ = false;
    bool librarySnapped_ = false, lowerSnapped_ = false;
    float libraryWidth_ = DEFAULT_LIBRARY_WIDTH;
    float optionsWidth_ = DEFAULT_OPTIONS_WIDTH;
    float lowerHeight_ = DEFAULT_LOWER_HEIGHT;
    bool animating_ = false;
    float targetLibraryWidth_ = DEFAULT_LIBRARY_WIDTH;
    float targetOptionsWidth_ = DEFAULT_OPTIONS_WIDTH;
    float targetLowerHeight_ = DEFAULT_LOWER_HEIGHT;
    kit::Rect librarySplitterRect_, optionsSplitterRect_, lowerSplitterRect_;
    kit::vec2 pressPosition_{0, 0};
    kit::Rect restoreTabRect_{0, 0, RESTORE_TAB_SIZE.x, RESTORE_TAB_SIZE.y};
    kit::vec2 libraryTabPosition_{0, 0}, optionsTabPosition_{0, 0};
    kit::Color libraryTabColor_, optionsTabColor_;
    kit::Rect appRect_, previousAppRect_;
    // Each window keeps a pointer to its rectangle here; the array never moves.
    std::array<kit::Rect, GUI_WINDOW_COUNT> windowRects_{};
    std::array<std::shared_ptr<Window>, GUI_WINDOW_COUNT> windows_{};
    std::vector<std::shared_ptr<Window>> windowList_;
    std::shared_ptr<TimelineWindow> timelineWindow_;
    std::shared_ptr<ScrollableWindow> libraryWindow_;
    std::shared_ptr<ImageLibrary> imageLibrary_;
    std::shared_ptr<LibraryTools> libraryTools_;
    std::shared_ptr<OptionsWindow> optionsWindow_;
    std::shared_ptr<MainMenu> mainMenu_;
    std::shared_ptr<StatusBar> statusBar_;
    // Import dialogs still open, oldest first (a file dropped meanwhile may start another import).
    std::vector<std::weak_ptr<FilterDialog>> importDialogs_;
    StatusLine statusLine_;
    // The status line stays on the status bar also while a dialog is open: it is drawn after the
    // dialogs, so nothing covers it.
    kit::vec2 statusPosition_{0, 0};
    size_t openDialogCount_ = 0;
    std::array<DialogRef, GUI_DIALOG_COUNT> dialogRefs_{};
    DialogList dialogs_;
    bool isSetUp_ = false;
    // The program-wide lists keep the Gui's callbacks; they reach it through this token, which dies
    // with the Gui.
    std::shared_ptr<Gui*> selfToken_;

    std::shared_ptr<Waveform> waveform_;
    std::shared_ptr<TrackList> trackList_;
    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<UploadManager> uploadManager_;
    std::shared_ptr<UpdateFwManager> updateFwManager_;
    std::shared_ptr<History> history_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<ProjectManager> projectManager_;
};

}  // namespace bw
