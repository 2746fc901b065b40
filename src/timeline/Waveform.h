#pragma once
// The show's music: the music file, its playback in step with the transport and the waveform line
// under the tracks. One instance, owned (shared) by the application object; the transport holds it to
// play, pause and stop the music, the music row to load, draw and remove it, the project code (through
// ProjectMusic) to load a project's music and to learn which file to save.
//
// Each load decodes the file and computes the line on a thread of its own. A newer load, a reset or
// the destructor abandons a running one: the abandoned thread notices at its next check and ends
// without touching anything shared, and only the newest load ever installs its music. Every started
// thread is joined, at the latest by the destructor.
//
// Threads: every public member is for the main thread but isMusicFile, which any thread may call; the
// debug build checks them. The loading threads share the data mutex
// (the player, the output, the line and the program-wide music values) and the atomic flags with it.

#include "kit/AudioPlayer.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "project/ProjectMusic.h"
#include "timeline/MusicOutput.h"
#include "timeline/WaveLine.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw {

class TextureIcon;

class Waveform : public ProjectMusic {
public:
    // Opens the music output; raises (kit::NoAudioOutput or another std::exception) when there is none.
    using OutputSource = std::function<std::shared_ptr<MusicOutput>()>;

    // The longest music a load accepts: one hour (1.4 GB of stereo at 48000 Hz). A file of more
    // channels is held to the memory of two, so its limit is shorter.
    static constexpr int64_t MAX_MUSIC_SECONDS = 3600;
    static constexpr int64_t MAX_MUSIC_CHANNELS = 2;

    // The output is opened by every load, not before (the default is the audio device), so that a
    // device plugged in after start-up is found. Registers seek() in cursorSeekListeners.
    explicit Waveform(OutputSource outputSource = {});
    // Abandons a running load and joins every loading thread; the music stops.
    ~Waveform() override;
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // ---- transport (nothing without loaded music) ----
    // Plays from globPlayhead: restarts a player that ran to its end, then seeks it. A playhead past
    // the music's whole seconds stops the player instead (the show goes on silently).
    virtual void play();
    // Holds the player where it is.
    virtual void pause();
    // Stops the player and rewinds it to 0.
    virtual void stop();
    // Moves the player to the time, ms (clamped to the music).
    void seek(int32_t ms);

    // ---- loading ----
    // Makes the file the show's music. An empty path or a file that is not there posts "Music loading
    // cancelled." and changes nothing else. Otherwise: the file becomes the path, its folder the
    // music folder (globMusicDir) when rememberFolder is set, the current music is removed, a running
    // load is abandoned and a new one starts. Without an audio output it posts "No audio output
    // found." and starts nothing. A load that fails posts "Music not loaded: " and the file's name.
    void loadMusic(const std::filesystem::path& file, bool rememberFolder) override;
    // Abandons a running load and removes the music; the file becomes the path and the project's
    // music file, and nothing is posted.
    void keepMusicFile(const std::filesystem::path& file) override;
    bool isLoading() const override { return BW_ON_MAIN_THREAD(loading_); }
    // True when the file's extension (any letter case) names a format the decoder reads.
    static bool isMusicFile(const std::filesystem::path& file);
    // The path while music is loaded or loading, else empty.
    std::filesystem::path musicPath() const override;
    const std::filesystem::path& projectMusicFile() const override { return BW_ON_MAIN_THREAD(projectFile_); }
    uint64_t musicChanges() const override { return BW_ON_MAIN_THREAD(generation_.load()); }
    // New project: abandons a running load and removes the music. The path is kept.
    virtual void reset();
    // Waits until every load started so far has ended (the next loadMusic starts a new one). Tests and
    // shutdown use it; the program never needs to wait.
    void joinLoads();

    // Points of a loading thread's life at which a test may hold it, to order it against the main
    // thread: at its start, just before it installs the music (when it was not abandoned while
    // decoding or building the line), and at its very end (whatever happened). Called on the loading thread.
    enum class LoadStage { Started, Installing, Ended };
    using LoadHook = std::function<void(const std::filesystem::path& file, LoadStage stage)>;
    // Main thread, while no load runs.
    void setLoadHook(LoadHook hook) { BW_ON_MAIN_THREAD(loadHook_ = std::move(hook)); }

    bool isLoaded() const { return BW_ON_MAIN_THREAD(loaded_); }
    // The path as last given to loadMusic (kept after reset and failures).
    const std::filesystem::path& getPath() const { return BW_ON_MAIN_THREAD(path_); }
    // The file name of the path with non-ASCII bytes as "_" while loaded or loading, else "".
    std::string getFileName() const;
    // The loaded player (empty without music). For tests and diagnostics.
    std::shared_ptr<kit::audio::Player> getPlayer() const;
    // The loaded line (an empty line without music).
    std::shared_ptr<const WaveLine> getWaveLine() const;

    // ---- music row ----
    // The load button, relative to the music row's top-left corner.
    static constexpr kit::Rect BUTTON_RECT{10, 10, 41, 40};
    static constexpr kit::ColorA LINE_COLOR{0.1f, 0.662f, 0.557f, 0.8f};
    static constexpr kit::ColorA BUTTON_COLOR{0.1f, 0.662f, 0.557f, 1};
    static constexpr kit::ColorA BUTTON_HOVER_COLOR{0.13f, 0.84f, 0.7f, 1};
    static constexpr int BUFFERING_FRAMES = 20;  // frames per step of the "buffering" dots

    bool isButtonHovered() const { return BW_ON_MAIN_THREAD(buttonHovered_); }
    void setButtonHovered(bool hovered) { BW_ON_MAIN_THREAD(buttonHovered_ = hovered); }
    // While loaded: the line with time 0 at origin.x and its top at origin.y, at globZoom, for the
    // visible range globVisibleStart to globVisibleEnd. GL context current.
    void draw(kit::vec2 origin);
    // While loading "buffering" and its dots; while there is no music the load button, with the row's
    // top-left corner at origin. GL context current.
    void drawLoadButton(kit::vec2 origin);
    // Once per frame: while loading, one more dot every 20 frames (none again after three).
    void animateBuffering();
    const std::string& getBufferingDots() const { return BW_ON_MAIN_THREAD(dots_); }
    // True once after every change the music row must show.
    bool takeChanged() { return BW_ON_MAIN_THREAD(changed_.exchange(false)); }

private:
    void tLoadMusic(uint64_t id, std::filesystem::path file, std::shared_ptr<MusicOutput> output, int rate);
    // True when the load is no longer the newest one.
    bool abandoned(uint64_t id) const { return generation_.load() != id; }
    // Ends a load of the file that did not install music, with a line naming it (the reason is
    // logged where it was caught); nothing when it was abandoned. Not under dataMutex_.
    void failLoad(uint64_t id, const std::filesystem::path& file);
    // Stops and disconnects the player, drops it and the line. Needs dataMutex_.
    void clearMusicLocked();
    // Joins the threads that have ended (all of them with `all`). Needs threadsMutex_.
    void joinThreadsLocked(bool all);

    struct Load {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    OutputSource outputSource_;
    LoadHook loadHook_;
    std::filesystem::path path_;         // main thread only
    std::filesystem::path projectFile_;  // main thread only; see projectMusicFile

    // Raised by every loadMusic, reset and the destructor; a load whose id differs is abandoned.
    std::atomic<uint64_t> generation_{0};
    std::mutex threadsMutex_;
    std::vector<Load> loads_;

    mutable std::mutex dataMutex_;
    std::shared_ptr<MusicOutput> output_;  // the output the player is connected to
    std::shared_ptr<kit::audio::Player> player_;
    std::shared_ptr<const WaveLine> line_;

    std::atomic<bool> loaded_{false};
    std::atomic<bool> loading_{false};
    std::atomic<bool> changed_{true};
    bool buttonHovered_ = false;
    std::string dots_;
    int dotsCounter_ = 0;
    std::shared_ptr<TextureIcon> buttonIcon_;
    bool buttonIconTried_ = false;
    // The seek callback outlives this object in the program-wide list; it holds only a weak
    // reference.
    std::shared_ptr<Waveform*> self_;
};

}  // namespace bw
