/*
 * Plays one immutable shared buffer, with a position, an enabled flag, a gain and an owner pointer
 * all guarded by mutex_. The constructor fixes frames_ once and checks every channel against it,
 * so that position_ can only range over 0 … frames_ and mixInto can read n samples from position_
 * without a bounds check. buffer_ and frames_ never change after construction, so reading them
 * needs no lock.
 */
#include "kit/AudioPlayer.h"

#include "kit/Errors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kit::audio {

Player::Player(std::shared_ptr<const Buffer> buffer) : buffer_(std::move(buffer)) {
    if (!buffer_) throw AudioError("Audio player without a buffer");
    if (buffer_->sampleRate < 1)
        throw AudioError("Audio buffer with sample rate " + std::to_string(buffer_->sampleRate));
    // Every channel must hold exactly frames() samples, because mixInto reads each one up to the
    // shared frames_.
    frames_ = buffer_->frames();
    for (const auto& c : buffer_->channels)
        if (c.size() != frames_) throw AudioError("Audio buffer with channels of unequal length");
}

std::span<const float> Player::channel(size_t index) const {
    // An index past the last channel gives an empty span rather than an error.
    if (index >= buffer_->channels.size()) return {};
    return buffer_->channels[index];
}

size_t Player::position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

bool Player::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

float Player::gain() const {
    std::lock_guard lock(mutex_);
    return gain_;
}

void Player::start() {
    std::lock_guard lock(mutex_);
    position_ = 0;
    enabled_ = true;
}

void Player::stop() {
    std::lock_guard lock(mutex_);
    enabled_ = false;
    position_ = 0;
}

void Player::enable() {
    std::lock_guard lock(mutex_);
    enabled_ = true;
}

void Player::disable() {
    std::lock_guard lock(mutex_);
    enabled_ = false;
}

void Player::seek(double seconds) {
    // NaN must be replaced before the clamp, because std::clamp returns a NaN unchanged. Clamping
    // before the size_t conversion keeps negative and infinite values defined: at 48000 Hz, 1.5 s
    // gives frame 72000, −2 s gives 0, and +∞ gives frames_.
    double frame = seconds * buffer_->sampleRate;
    if (std::isnan(frame)) frame = 0;
    frame = std::clamp(frame, 0.0, double(frames_));
    std::lock_guard lock(mutex_);
    position_ = std::min(size_t(frame), frames_);
}

void Player::setGain(float gain) {
    std::lock_guard lock(mutex_);
    // Infinity and NaN both become 0, which mutes the player and keeps the sum in mix finite.
    gain_ = std::isfinite(gain) ? gain : 0.0f;
}

void Player::disconnect() {
    std::lock_guard lock(mutex_);
    mixer_ = nullptr;
}

bool Player::connected() const {
    std::lock_guard lock(mutex_);
    return mixer_ != nullptr;
}

void Player::mixInto(const Mixer* owner, float* out, size_t outChannels, size_t frames) {
    std::lock_guard lock(mutex_);
    if (mixer_ != owner || !enabled_) return;
    // Only what is left is mixed: with frames_ 1000, position_ 900 and a 1024-frame block, n is
    // 100, the remaining 924 frames keep the mixer's silence, and the player disables itself at
    // 1000.
    const size_t n = std::min(frames, frames_ - position_);
    const auto& channels = buffer_->channels;
    const bool mono = channels.size() == 1;
    // A mono buffer feeds every output channel from channel 0; a 6-channel buffer on 2 outputs
    // uses only channels 0 and 1.
    const size_t used = mono ? outChannels : std::min(outChannels, channels.size());
    for (size_t c = 0; c < used; ++c) {
        const float* src = channels[mono ? 0 : c].data() + position_;
        float* dst = out + c;
        for (size_t i = 0; i < n; ++i, dst += outChannels) *dst += src[i] * gain_;
    }
    position_ += n;
    if (position_ == frames_) enabled_ = false;
}

}  // namespace kit::audio
