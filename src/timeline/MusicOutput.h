#pragma once
// Where the show's music sounds: a sample rate, a list of connected players and an on/off switch.
// The program uses the audio device's output (openDevice); tests use a device-less mixer they pull
// by hand, so that playback positions move only when a test says so.
//
// Owned (shared) by the Waveform and its loading threads. Every member may be called from any thread;
// implementations must be thread-safe (the kit's output and mixer are).

#include "kit/AudioPlayer.h"

#include <memory>
#include <string>

namespace bw {

class MusicOutput {
public:
    virtual ~MusicOutput() = default;

    // Frames per second the output plays; music is decoded at this rate.
    virtual int sampleRate() const = 0;
    // The output device's name, for the log.
    virtual std::string deviceName() const = 0;
    // Connects the player; it sounds while both it and the output are enabled.
    virtual void add(std::shared_ptr<kit::audio::Player> player) = 0;
    // Disconnects every player.
    virtual void removeAll() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;

    // The program's audio device (kit::audio::Output::get). Raises kit::NoAudioOutput while no
    // output device can be opened; a later call tries again.
    static std::shared_ptr<MusicOutput> openDevice();
};

}  // namespace bw
