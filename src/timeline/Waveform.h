#pragma once
// The show's music: the music file, its playback in step with the transport and the waveform line
// under the tracks. One instance, owned (shared) by the application object; the transport holds it to
// play, pause and stop the music, the music row to load, draw and remove it, the project code (through
// ProjectMusic) to load a project's music and to learn which file to save.
//
// Each load reads the file once into memory and decodes it and computes the line on a thread of its
// own; the bytes it read stay with the project's music, for saves to pack whatever happens to the file.
// A newer load, a reset, the quit or the destructor abandons a running one: the abandoned thread
// notices at its next check (the read, the checksum, the search for an MP3's first frame and the
// decode each check between blocks) and ends without touching anything shared, and only the newest
// load ever installs its music. Every started thread is joined, at the latest by the destructor.
//
// The project's music (what a save packs, ProjectMusic::Current) changes only in whole steps: the
// user's file once it has been read as audio, a project's own music at once. While the user's file
// loads, the music it would replace is set aside, silent, and comes back if the load fails.
//
// Threads: every public member is for the main thread but isMusicFile, which any thread may call; the
// debug build checks them. The loading threads share the data mutex (the player, the output, the line,
// the music set aside, the path, the project's music and the program-wide music values) and the atomic
// flags with it.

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
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    // The largest music file a load reads: a file is read whole into memory before it is decoded, so
    // that what is played and what the project's music is known to hold (MusicIdentity) are the same
    // bytes. The longest music allowed is far smaller in any format.
    static constexpr uint64_t MAX_MUSIC_FILE_BYTES = uint64_t(4) << 30;

    // The user's music. An empty path or a file that is not there posts "Music loading cancelled." and
    // changes nothing else; without an audio output it posts "No audio output found." and changes
    // nothing else either. Otherwise the file becomes the path, its folder the music folder
    // (globMusicDir) when rememberFolder is set, a running load is abandoned and the current music stops
    // and is set aside while the file loads. Once the file is read as audio it is the show's and the
    // project's music, and the music set aside goes. A load that fails posts "Music not loaded: " and the
    // file's name, and the music set aside comes back as it was, the project's music file, its count and
    // what it holds included.
    void loadMusic(const std::filesystem::path& file, bool rememberFolder) override;
    // A project's own music: the project's music at once, whatever the load finds. The current music
    // goes; the file loads as loadMusic's does (its bytes are read even without an audio output, to know
    // what the project holds). A load that fails posts "Music not loaded: " and the file's name and
    // leaves the project without music to play but with its file.
    void openMusic(const std::filesystem::path& file) override;
    // Abandons a running load and removes the music; the file becomes the path and the project's
    // music file, its bytes are read to know what it holds, and nothing is posted.
    void keepMusicFile(const std::filesystem::path& file) override;
    bool isLoading() const override { return BW_ON_MAIN_THREAD(loading_.load()); }
    // True when the file's extension (any letter case) names a format the decoder reads.
    static bool isMusicFile(const std::filesystem::path& file);
    // The path while music is loaded or loading, else empty.
    std::filesystem::path musicPath() const override;
    Current current() const override;
    // New project: abandons a running load and removes the music. The path is kept.
    virtual void reset();
    // Waits until every load started so far has ended (the next loadMusic starts a new one). Tests and
    // shutdown use it. Just before it waits it passes kit::plantedPause("joining music loads"), where a
    // test that holds a load can let it go on.
    void joinLoads() override;
    void abandonLoads() override;

    // Points of a loading thread's life at which a test may hold it, to order it against the main
    // thread: at its start, just before it installs the music (when it was not abandoned while
    // decoding or building the line), and at its very end (whatever happened). Called on the loading thread.
    enum class LoadStage { Started, Installing, Ended };
    using LoadHook = std::function<void(const std::filesystem::path& file, LoadStage stage)>;
    // Main thread, while no load runs.
    void setLoadHook(LoadHook hook) { BW_ON_MAIN_THREAD(loadHook_ = std::move(hook)); }

    bool isLoaded() const { return BW_ON_MAIN_THREAD(loaded_); }
    // The file of the music loaded or loading; after a removal the last one (a failed load gives the
    // path of the music it set aside back).
    std::filesystem::path getPath() const;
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
    // Whose music a load is: the user's takes the project's music only once read as audio; a project's
    // is the project's music from the start; a kept file is only read, never played.
    enum class Purpose { User, Project, KeepOnly };
    // Starts a load of the file, counted `id` (generation_); `change` is the project's music change a
    // project's load or a kept file belongs to. Needs the main thread.
    void startLoad(uint64_t id, const std::filesystem::path& file, Purpose purpose,
                   std::shared_ptr<MusicOutput> output, int rate, uint64_t change);
    void tLoadMusic(uint64_t id, std::filesystem::path file, Purpose purpose,
                    std::shared_ptr<MusicOutput> output, int rate, uint64_t change);
    // True when the load is no longer the newest one.
    bool abandoned(uint64_t id) const { return generation_.load() != id; }
    // Ends a load of the file that did not install music, with a line naming it (the reason is
    // logged where it was caught): the music a user's load set aside comes back. Nothing when the load
    // was abandoned. Not under dataMutex_.
    void failLoad(uint64_t id, const std::filesystem::path& file, Purpose purpose);
    // Stops and disconnects the player, drops it and the line, and the music set aside. Needs dataMutex_.
    void clearMusicLocked();
    // The project's music is now the file, as a new change, with what it holds when that is known
    // (identity and the bytes it was taken from, or neither). Needs dataMutex_.
    void newProjectMusicLocked(const std::filesystem::path& file, std::optional<MusicIdentity> identity,
                               std::shared_ptr<const std::string> bytes);
    // The music a user's load set aside plays again, when there is any. Needs dataMutex_.
    void restoreSetAsideLocked();
    // The file is there to load; otherwise posts "Music loading cancelled.". The row is redrawn either way.
    bool isGiven(const std::filesystem::path& file);
    // A project's own music: the project's music at once, played through the output when there is one
    // (none: only read).
    void takeProjectMusic(const std::filesystem::path& file, std::shared_ptr<MusicOutput> output, int rate);
    // Joins the threads that have ended (all of them with `all`). Needs threadsMutex_.
    void joinThreadsLocked(bool all);
    // The output of the next load, and its rate; none (logged) without an audio output.
    std::pair<std::shared_ptr<MusicOutput>, int> openOutput();

    struct Load {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Music a user's load set aside while it loads: it comes back when the load fails.
    struct SetAside {
        std::filesystem::path path;
        std::shared_ptr<MusicOutput> output;
        std::shared_ptr<kit::audio::Player> player;
        std::shared_ptr<const WaveLine> line;
    };

    OutputSource outputSource_;
    LoadHook loadHook_;

    // Raised by every load, reset and the destructor; a load whose id differs is abandoned.
    std::atomic<uint64_t> generation_{0};
    std::mutex threadsMutex_;
    std::vector<Load> loads_;

    mutable std::mutex dataMutex_;
    std::filesystem::path path_;           // see getPath
    std::shared_ptr<MusicOutput> output_;  // the output the player is connected to
    std::shared_ptr<kit::audio::Player> player_;
    std::shared_ptr<const WaveLine> line_;
    std::optional<SetAside> setAside_;
    Current project_;  // the project's music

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
