/*
 * Sums the connected players into the interleaved float block that the audio thread asks for.
 * Whether a player is connected is decided by its own mixer_ pointer, not by the list: add sets
 * it, removeAll clears it, and Player::disconnect clears it without this mixer's lock, so the list
 * holds stale entries until takeDisconnected prunes them during add. Locks are always taken mixer
 * first, then player, both here and in mix. Pruned or removed players are moved into a local
 * vector that is only destroyed after mutex_ is released.
 */
#include "kit/AudioMixer.h"

#include "kit/Errors.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace kit::audio {

Mixer::Mixer(int channels) : channels_(channels) {
    // A count below 1 is refused so that mix and mixInto always step through the output by a
    // positive number of channels.
    if (channels < 1) throw AudioError("Audio mixer with " + std::to_string(channels) + " channels");
}

Mixer::~Mixer() {
    removeAll();
}

std::vector<std::shared_ptr<Player>> Mixer::takeDisconnected() {
    std::vector<std::shared_ptr<Player>> gone;
    // stable_partition keeps players whose mixer_ is still this mixer at the front, in their
    // order, and pushes those that were disconnected or moved to another mixer to the tail, which
    // is then moved out.
    auto firstGone = std::stable_partition(players_.begin(), players_.end(), [this](const auto& p) {
        std::lock_guard lock(p->mutex_);
        return p->mixer_ == this;
    });
    std::move(firstGone, players_.end(), std::back_inserter(gone));
    players_.erase(firstGone, players_.end());
    return gone;
}

void Mixer::add(std::shared_ptr<Player> player) {
    if (!player) return;
    std::vector<std::shared_ptr<Player>> gone;
    {
        std::lock_guard lock(mutex_);
        {
            std::lock_guard playerLock(player->mutex_);
            // Setting mixer_ before pruning means a player that was listed, disconnected and added
            // again counts as connected, so it is kept by the prune and the find below leaves one
            // entry. A player taken from another mixer is skipped there by mixInto's owner test
            // until that mixer prunes it.
            player->mixer_ = this;
        }
        gone = takeDisconnected();
        if (std::find(players_.begin(), players_.end(), player) == players_.end())
            players_.push_back(std::move(player));
    }
    // `gone` is released here, outside the lock.
}

void Mixer::removeAll() {
    std::vector<std::shared_ptr<Player>> gone;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : players_) {
            std::lock_guard playerLock(p->mutex_);
            // Only a player still pointing here is cleared, so one already moved to another mixer
            // stays connected there.
            if (p->mixer_ == this) p->mixer_ = nullptr;
        }
        gone.swap(players_);
    }
}

size_t Mixer::playerCount() const {
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(players_.begin(), players_.end(), [this](const auto& p) {
        std::lock_guard playerLock(p->mutex_);
        return p->mixer_ == this;
    }));
}

void Mixer::mix(float* out, size_t frames) {
    const size_t channels = size_t(channels_);
    const size_t samples = frames * channels;
    // Silence is written first, so a disabled mixer still fills the whole block and each player
    // only has to add to it.
    std::fill(out, out + samples, 0.0f);
    if (!enabled_) return;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : players_) p->mixInto(this, out, channels, frames);
    }
    // Clamping comes after the sum, so overlapping players saturate instead of wrapping: two
    // players at 0.8 give 1.6, written as 1.0.
    for (size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace kit::audio
