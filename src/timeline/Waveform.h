#pragma once
// The music of the show: the music file, its playback and its waveform. Owned by the application
// object; main thread.
//
// Stand-in until the music row lands: no audio is decoded or played yet, so the playback commands do
// nothing (as they do for the real player without music) and loadMusic only checks the file and
// remembers its folder.

#include "project/ProjectMusic.h"

#include <filesystem>

namespace bw {

class Waveform : public ProjectMusic {
public:
    // Logs the opening of the audio context.
    Waveform();
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // Plays the loaded music from globPlayhead, restarting and re-seeking the player when it plays
    // already; stops it when the playhead lies past the music's end. Nothing without music.
    virtual void play();
    // Holds the player where it is. Nothing without music.
    virtual void pause();
    // Stops the player and rewinds it to 0. Nothing without music.
    virtual void stop();

    // New project: stops loading and playback and forgets the music.
    virtual void reset();
    // Makes the file the show's music; with rememberFolder its folder becomes the music folder
    // (globMusicDir). A missing file or an empty path posts "Music loading cancelled.".
    void loadMusic(const std::filesystem::path& file, bool rememberFolder) override;
    // True from loadMusic until the music has been read.
    bool isLoading() const override { return loading_; }

private:
    bool loading_ = false;
};

}  // namespace bw
