#pragma once
// The editor's program-wide state: playhead and show marks, zoom and visible range, transport and
// project flags, the window title, interface ids and the working folders. Every subsystem reads and
// writes these directly on the main thread, except where a variable says otherwise. Times are 32-bit
// milliseconds from the start of the timeline; zoom is pixels per millisecond.
//
// Variables that a worker thread touches are atomics (a 32-bit value or a bool, always accessed whole).
// The window title is kept behind its own lock, because a save thread rebuilds it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bw {

// A timeline marker.
struct Marker {
    int32_t time = 0;      // ms
    int32_t timeCopy = 0;  // set equal to time when a marker is made or loaded; not read by the ruler
    bool selected = false;
    bool snappable = true;  // the marker is a snap point

    bool operator==(const Marker&) const = default;
};

// Zoom limits and the zoom of a new project, in px/ms.
inline constexpr float ZOOM_MIN = 0.0008f;
inline constexpr float ZOOM_MAX = 20.8f;
inline constexpr float ZOOM_DEFAULT = 0.009999f;

// Timeline and transport.
extern std::atomic<int32_t> globPlayhead;     // ms; also read by the props' play threads
extern std::atomic<int32_t> globShowStart;    // ms, start mark; also read by the play threads
extern std::atomic<int32_t> globShowEnd;      // ms, end mark; also written by the music loading thread
extern std::atomic<int32_t> globMusicLength;  // ms, 0 without music; written by the music loading thread
extern int32_t globMouseTime;                 // ms under the mouse in the track area
extern float globTimelineLeft;                // window x of the track area's left edge, px
extern int32_t globVisibleStart;              // ms at the left edge of the timeline view
extern int32_t globVisibleEnd;                // ms at the right edge of the timeline view (60000 at start)
extern float globZoom;  // px/ms; written only through setZoom, zoomToDuration, resetZoom
extern bool globPlaying;
extern bool globRunOnDevices;
extern bool globSeqRepeat;                     // the show loops
extern std::atomic<int32_t> globPlayBank;      // 0 to 3; read by the play threads
extern std::atomic<int32_t> globBrightness;    // 0 to 5 (5 at start); read by the play threads
extern std::atomic<bool> globPlayableDevices;  // written by the device scan thread
extern std::vector<Marker> globMarkers;
extern bool globMarkersVisible;  // true at start
extern bool globEndMarkDrag;     // the show end mark is being dragged on the ruler
extern bool globSnapPlayhead;    // snapping may use the playhead (true at start)
extern bool globSnapShowStart;   // ... the show start (true at start)
extern bool globSnapShowEnd;     // ... the show end (true at start)
extern bool globTracksCollapsed;
extern bool globSharedHeight;        // the tracks of an AB group share its height (true at start)
extern int32_t globRealtimeDisplay;  // 1 always realtime shader, 2 when needed (start), else never
extern int32_t globMaxImageWidth;    // px; 8192 until the graphics driver's limit is known

// Project state.
extern std::atomic<bool> globUntitled;  // true at start; also written by a save thread
// The project's file holds what the window shows. True at start; from then on only the project tree
// writes it, deriving it from its record of what the file holds (SavedState); any thread may read it.
extern std::atomic<bool> globSaved;
extern double globLastSaveTime;      // application-clock seconds: when the last save was asked for
extern double globLastAutosaveTime;  // application-clock seconds, -1 at start
extern std::filesystem::path globRestoreProjectPath;

// User interface.
extern int32_t globCursorId;         // -1 arrow, 0/1/2 resize, 3 text, 4 to 8 drag pointers
extern int32_t globFocusedId;        // -1: no widget edited from the keyboard
extern int32_t globOptionsPanelKey;  // 1 at start, 1000 the track panel
extern int32_t globLibraryId;        // 0 images, 1 colours
extern bool globBlink;               // caret blink phase
extern int32_t globBlinkCounter;     // frames counted by blinkTick
extern std::string globFirmwarePackageText;

// Working folders, all empty at start.
extern std::filesystem::path globAppDataDir;
extern std::filesystem::path globTmpDir;
extern std::filesystem::path globDefaultLibDir;
extern std::filesystem::path globLibraryDir;
extern std::filesystem::path globOpenProjectDir;
extern std::filesystem::path globSaveProjectDir;
extern std::filesystem::path globImportProjectDir;
extern std::filesystem::path globImportImgDir;
extern std::filesystem::path globMusicDir;
extern std::filesystem::path globExportZeqDir;
extern std::filesystem::path globProjectPath;

// Window title.
//
// updateWindowTitle rebuilds the wanted title from APP_NAME, APP_VERSION, APP_PLATFORM, the file name
// of globProjectPath and globSaved; any thread (a finished save calls it on its own thread).
// applyWindowTitle hands the wanted title to the window when it differs from the one last applied;
// main thread, once per frame. Until a sink is set nothing counts as applied, so the title reaches the
// window once it exists.
void updateWindowTitle();
void applyWindowTitle();
std::string wantedWindowTitle();          // any thread
const std::string& appliedWindowTitle();  // main thread
// Where applyWindowTitle sends the title: the application sets the kit window's setTitle here; tests
// set a recorder. An empty function detaches it. Main thread.
using WindowTitleSink = std::function<void(const std::string&)>;
void setWindowTitleSink(WindowTitleSink sink);

// Counts a frame for the caret: every 20th frame toggles globBlink. Main thread, once per frame.
void blinkTick();

// Zoom, main thread. setZoom clamps to [ZOOM_MIN, ZOOM_MAX]; zoomToDuration fits a duration (ms) into
// the view's current width; resetZoom sets ZOOM_DEFAULT.
void setZoom(float zoom);
void zoomToDuration(int32_t durationMs);
void resetZoom();

// True while an editing tool shows a resize pointer (globCursorId 0, 1 or 2).
bool isEditCursorActive();

// The new-project reset of the program-wide state. Zoom, visible range, play bank, brightness,
// snapping switches, layout switches, library id, folders and title survive it. Main thread.
void resetAppState();

}  // namespace bw
