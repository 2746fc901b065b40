#pragma once
// The audio output device (SDL's default output, 32-bit float stereo) and the mixer that feeds it.
// Output::get() is the program's one master output; tests may open their own.
//
// Thread-safe: get, add, removeAll, setEnabled and the queries are called from the main thread and the
// music loader's thread; SDL's audio thread runs the mixer.

#include "kit/AudioMixer.h"
#include "kit/AudioPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kit::audio {

class Output {
public:
    // Opens the default output device, disabled (silent) until setEnabled(true). NoAudioOutput when
    // SDL's audio cannot start or no output device opens.
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The program's output, opened on first use. While none can be opened every call raises
    // NoAudioOutput and the next call tries again (a device may have been plugged in since).
    static Output& get();

    // Frames per second the device plays; decode music at this rate.
    int sampleRate() const { return sampleRate_; }
    int channels() const { return mixer_.channels(); }
    // The name of the default output device, as the system gives it.
    const std::string& deviceName() const { return deviceName_; }

    void setEnabled(bool enabled);
    bool enabled() const { return mixer_.enabled(); }

    void add(std::shared_ptr<Player> player) { mixer_.add(std::move(player)); }
    void removeAll() { mixer_.removeAll(); }
    Mixer& mixer() { return mixer_; }

private:
    static void tCallback(void* self, uint8_t* stream, int bytes);

    Mixer mixer_{2};
    uint32_t device_ = 0;
    int sampleRate_ = 0;
    std::string deviceName_;
};

}  // namespace kit::audio
