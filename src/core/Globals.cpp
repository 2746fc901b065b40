/*
 * Defines the program-wide state declared in the header, with its start values, and the few
 * functions that keep rules on it. The window title passes through two strings. updateWindowTitle
 * writes the wanted one under titleMutex from any thread. applyWindowTitle runs once per frame on
 * the main thread; it copies the wanted title to the applied one and hands it to the sink only
 * when it has changed. Zoom goes only through setZoom's clamp, and resetAppState restores the
 * per-project values for a new project.
 */
#include "core/Globals.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/Constants.h"
#include "kit/ThreadCheck.h"

namespace bw {

std::atomic<int32_t> globPlayhead{0};
std::atomic<int32_t> globShowStart{0};
std::atomic<int32_t> globShowEnd{0};
std::atomic<int32_t> globMusicLength{0};
int32_t globMouseTime = 0;
float globTimelineLeft = 0.0f;
int32_t globVisibleStart = 0;
int32_t globVisibleEnd = 60000;
float globZoom = 1.0f;
bool globPlaying = false;
bool globRunOnDevices = false;
bool globSeqRepeat = false;
std::atomic<int32_t> globPlayBank{0};
std::atomic<int32_t> globBrightness{5};
std::atomic<bool> globPlayableDevices{false};
// Being constinit, the empty vector exists before any dynamic initialiser runs, so a static
// initialiser in another file may already use it.
constinit std::vector<Marker> globMarkers;
bool globMarkersVisible = true;
bool globEndMarkDrag = false;
bool globSnapPlayhead = true;
bool globSnapShowStart = true;
bool globSnapShowEnd = true;
bool globTracksCollapsed = false;
bool globSharedHeight = true;
int32_t globRealtimeDisplay = 2;
int32_t globMaxImageWidth = 8192;

std::atomic<bool> globUntitled{true};
std::atomic<bool> globSaved{true};
double globLastSaveTime = 0.0;
double globLastAutosaveTime = -1.0;
std::filesystem::path globRestoreProjectPath;

int32_t globCursorId = -1;
int32_t globFocusedId = -1;
int32_t globOptionsPanelKey = 1;
int32_t globLibraryId = 0;
bool globBlink = false;
int32_t globBlinkCounter = 0;
constinit std::string globFirmwarePackageText;

std::filesystem::path globAppDataDir;
std::filesystem::path globTmpDir;
std::filesystem::path globDefaultLibDir;
std::filesystem::path globLibraryDir;
std::filesystem::path globOpenProjectDir;
std::filesystem::path globSaveProjectDir;
std::filesystem::path globImportProjectDir;
std::filesystem::path globImportImgDir;
std::filesystem::path globMusicDir;
std::filesystem::path globExportZeqDir;
std::filesystem::path globProjectPath;

namespace {

// globWantedTitle is written by whichever thread calls updateWindowTitle (a save thread among them) and
// read by the main thread's applyWindowTitle, so it is only touched under titleMutex.
constinit std::mutex titleMutex;
constinit std::string globWantedTitle;
// Main thread only.
constinit std::string globAppliedTitle;
WindowTitleSink titleSink;

}  // namespace

void updateWindowTitle() {
    // Built before the lock is taken, so the lock is held only for the move; an empty project path
    // leaves the title ending in "- ".
    std::string title =
        APP_NAME + APP_VERSION + " " + APP_PLATFORM + "- " + globProjectPath.filename().string();
    if (!globSaved.load()) title += " (unsaved)";
    std::lock_guard lock(titleMutex);
    globWantedTitle = std::move(title);
}

void applyWindowTitle() {
    BW_ASSERT_MAIN_THREAD();
    if (!titleSink) return;
    {
        std::lock_guard lock(titleMutex);
        // Equal titles return without calling the sink, so the per-frame call costs one string
        // compare.
        if (globWantedTitle == globAppliedTitle) return;
        globAppliedTitle = globWantedTitle;
    }
    // Called after the lock is released, so a sink that calls wantedWindowTitle or
    // updateWindowTitle does not wait on the titleMutex this thread would still hold.
    titleSink(globAppliedTitle);
}

std::string wantedWindowTitle() {
    std::lock_guard lock(titleMutex);
    return globWantedTitle;
}

const std::string& appliedWindowTitle() {
    BW_ASSERT_MAIN_THREAD();
    return globAppliedTitle;
}

void setWindowTitleSink(WindowTitleSink sink) {
    BW_ASSERT_MAIN_THREAD();
    titleSink = std::move(sink);
}

void blinkTick() {
    BW_ASSERT_MAIN_THREAD();
    // Wrap instead of overflowing after 2^31 frames; the caret merely blinks once out of step.
    globBlinkCounter = globBlinkCounter == INT32_MAX ? 0 : globBlinkCounter + 1;
    // One phase lasts 20 frames, so the caret shows and hides once every 40 frames.
    if (globBlinkCounter % 20 == 0) globBlink = !globBlink;
}

void setZoom(float zoom) {
    BW_ASSERT_MAIN_THREAD();
    // max before min, so that NaN ends up at the lower limit rather than in globZoom.
    globZoom = std::min(ZOOM_MAX, std::max(ZOOM_MIN, zoom));
}

void zoomToDuration(int32_t durationMs) {
    BW_ASSERT_MAIN_THREAD();
    // In 64 bits, so that neither the view's span nor the duration plus one can overflow.
    const auto span = static_cast<int64_t>(globVisibleEnd) - static_cast<int64_t>(globVisibleStart);
    const float widthPx = static_cast<float>(span) * globZoom;
    // A view from 0 to 60000 ms at zoom 0.01 is 600 px wide; fitting 29999 ms gives 600 / 30000 =
    // 0.02 px/ms. The + 1 keeps a zero duration from dividing by zero: it gives 600, which setZoom
    // clamps to ZOOM_MAX.
    setZoom(widthPx / static_cast<float>(static_cast<int64_t>(durationMs) + 1));
}

void resetZoom() {
    BW_ASSERT_MAIN_THREAD();
    globZoom = ZOOM_DEFAULT;
}

bool isEditCursorActive() {
    return globCursorId >= 0 && globCursorId <= 2;
}

void resetAppState() {
    BW_ASSERT_MAIN_THREAD();
    // These are atomic writes, so the play and save threads never see a half-written value while
    // the project resets.
    globUntitled.exchange(true);
    globSaved.exchange(false);
    globMarkers.clear();
    globLastSaveTime = 0.0;
    globTimelineLeft = 0.0f;
    globBlinkCounter = 0;
    globPlaying = false;
    globSeqRepeat = false;
    globPlayhead = 0;
    globShowStart = 0;
    globShowEnd = 0;
    globMusicLength = 0;
    globMouseTime = 0;
    globMarkersVisible = true;
    globRealtimeDisplay = 2;
}

}  // namespace bw
