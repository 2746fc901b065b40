#pragma once
// Plays one decoded buffer: a read position, an enabled flag and a gain. A Mixer (kit/AudioMixer.h)
// pulls its frames on the audio thread; when the read position reaches the end the player disables
// itself and keeps the position at the frame count.
//
// Thread-safe: the music loader's thread and the main thread call it while the audio thread mixes it.
// Every call takes the player's own lock for a few instructions only.

#include "kit/AudioBuffer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

namespace kit::audio {

class Mixer;

class Player {
public:
    // AudioError when the buffer is missing, has a sample rate below 1 or channels of unequal length.
    explicit Player(std::shared_ptr<const Buffer> buffer);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Buffer& buffer() const { return *buffer_; }
    int sampleRate() const { return buffer_->sampleRate; }
    size_t frames() const { return frames_; }
    // Length in seconds: frames / sample rate.
    double seconds() const { return buffer_->seconds(); }
    // One channel of the buffer (empty when there is no such channel).
    std::span<const float> channel(size_t index) const;

    size_t position() const;
    bool enabled() const;
    float gain() const;

    // Read position 0, then enabled.
    void start();
    // Disabled, then read position 0.
    void stop();
    void enable();
    // Disabled; the read position is kept.
    void disable();
    // Moves the read position to the frame at `seconds`, clamped to 0 … frames (NaN gives 0).
    void seek(double seconds);
    // A factor on every sample; a gain that is not finite mutes.
    void setGain(float gain);

    // Leaves the mixer it was added to (nothing when none). The player keeps its state.
    void disconnect();
    bool connected() const;

private:
    friend class Mixer;
    // Adds this player's next frames × gain into the interleaved `out` (outChannels per frame) when
    // it is enabled and belongs to `owner`. A mono buffer goes to every output channel; otherwise
    // channel c goes to output c, and channels beyond the outputs are left out. Audio thread.
    void mixInto(const Mixer* owner, float* out, size_t outChannels, size_t frames);

    std::shared_ptr<const Buffer> buffer_;
    size_t frames_ = 0;

    mutable std::mutex mutex_;
    size_t position_ = 0;
    bool enabled_ = false;
    float gain_ = 1.0f;
    // The mixer this player plays in. Only compared, never followed, so a mixer that is gone leaves
    // no dangling use behind.
    const Mixer* mixer_ = nullptr;
};

}  // namespace kit::audio
