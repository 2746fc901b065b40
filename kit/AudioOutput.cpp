#include "kit/AudioOutput.h"

#include "kit/Errors.h"
#include "kit/Log.h"

#include <SDL.h>

#include <mutex>

namespace kit::audio {

namespace {

// Used when the system does not say which rate its default device prefers.
constexpr int FALLBACK_RATE = 48000;
// Frames per callback: about 21 ms at 48000 Hz, short enough for seeking to feel immediate.
constexpr Uint16 CALLBACK_FRAMES = 1024;

}  // namespace

Output::Output() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw NoAudioOutput(std::string("No audio output: ") + SDL_GetError());

    // The default device's name and preferred format, where the audio system can tell them.
    SDL_AudioSpec preferred{};
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0 && name) {
        deviceName_ = name;
        SDL_free(name);
    } else {
        preferred = SDL_AudioSpec{};
        const char* first = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
        deviceName_ = first ? first : "default";
    }

    SDL_AudioSpec want{};
    want.freq = preferred.freq > 0 ? preferred.freq : FALLBACK_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(mixer_.channels());
    want.samples = CALLBACK_FRAMES;
    want.callback = [](void* self, Uint8* stream, int bytes) { tCallback(self, stream, bytes); };
    want.userdata = this;
    SDL_AudioSpec have{};
    // The format and channel count stay as asked (SDL converts); only the rate follows the device.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw NoAudioOutput("No audio output: " + error);
    }
    sampleRate_ = have.freq;
    KIT_LOG_DEBUG("Audio output \"" << deviceName_ << "\" (" << SDL_GetCurrentAudioDriver() << "), "
                                    << sampleRate_ << " Hz");
}

Output::~Output() {
    // Closing waits for a running callback, so the mixer is not used after this.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Output& Output::get() {
    static std::mutex mutex;
    static std::unique_ptr<Output> output;
    std::lock_guard lock(mutex);
    if (!output) output = std::make_unique<Output>();
    return *output;
}

void Output::setEnabled(bool enabled) {
    mixer_.setEnabled(enabled);
    SDL_PauseAudioDevice(device_, enabled ? 0 : 1);
}

void Output::tCallback(void* self, uint8_t* stream, int bytes) {
    auto& mixer = static_cast<Output*>(self)->mixer_;
    const size_t frames = size_t(bytes) / (sizeof(float) * size_t(mixer.channels()));
    mixer.mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace kit::audio
