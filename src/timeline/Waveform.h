#pragma once
// The music of the show: the music file, its playback and its waveform. Owned by the application
// object; main thread.
//
// For now only the playback commands of the transport exist, and no music can be loaded yet, so they do
// nothing (as they do for the real player without music).

namespace bw {

class Waveform {
public:
    Waveform() = default;
    virtual ~Waveform() = default;
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // Plays the loaded music from globPlayhead, restarting and re-seeking the player when it plays
    // already; stops it when the playhead lies past the music's end. Nothing without music.
    virtual void play();
    // Holds the player where it is. Nothing without music.
    virtual void pause();
    // Stops the player and rewinds it to 0. Nothing without music.
    virtual void stop();
};

}  // namespace bw
