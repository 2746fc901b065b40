#pragma once
// The audio graph without a device: the players that are connected and an enabled flag. The output
// device's callback calls mix(); tests call it directly.
//
// Thread-safe. add, removeAll and setEnabled come from the main thread and the music loader's thread,
// mix from the audio thread. The graph lock is held only to walk or change the player list; players
// are never released on the audio thread (removeAll drops them after unlocking, a disconnected player
// stays listed until the next add or removeAll).

#include "kit/AudioPlayer.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace kit::audio {

class Mixer {
public:
    explicit Mixer(int channels = 2);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int channels() const { return channels_; }

    // A disabled mixer writes silence and its players do not advance.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Connects the player (moving it from any other mixer). Adding it twice connects it once.
    void add(std::shared_ptr<Player> player);
    // Disconnects every player.
    void removeAll();
    // The players connected now.
    size_t playerCount() const;

    // Writes `frames` interleaved frames of channels() floats: the sum of every connected, enabled
    // player, limited to -1 … 1. Audio thread.
    void mix(float* out, size_t frames);

private:
    // Drops list entries that have left this mixer. Needs mutex_.
    std::vector<std::shared_ptr<Player>> takeDisconnected();

    const int channels_;
    std::atomic<bool> enabled_{false};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Player>> players_;
};

}  // namespace kit::audio
