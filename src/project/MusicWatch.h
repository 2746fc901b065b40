#pragma once
// Knows what the show's music holds (MusicIdentity) while the program runs. Told of every change of
// the music (a load, the same file loaded again, a removal), it reads the file on a thread of its own:
// hashing a long recording takes tens of milliseconds that the main loop must not lose. Until that
// read has ended, what the music holds is not known.
//
// Owned by the project tree. Main thread only; the reading thread touches only its own job, which the
// main thread collects once the thread has ended. Every thread started is joined.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "project/MusicIdentity.h"

namespace bw {

class MusicWatch {
public:
    MusicWatch() = default;
    // Abandons a running read and joins it.
    ~MusicWatch();
    MusicWatch(const MusicWatch&) = delete;
    MusicWatch& operator=(const MusicWatch&) = delete;

    // The show's music is now the file (empty: none), as its `change`th change
    // (ProjectMusic::musicChanges). A read of earlier music still running is abandoned.
    void musicChanged(const std::filesystem::path& file, uint64_t change);
    // The change the watch was last told of; 0 before the first.
    uint64_t change() const;
    // What the music of that change holds: none while its file is still being read, or for good when
    // it could not be read. Collects a read that has ended.
    std::optional<MusicIdentity> identity();
    // Waits until the read of the current music has ended.
    void wait();

private:
    struct Job {
        std::thread thread;
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        std::optional<MusicIdentity> result;  // the reading thread's until `ended`
    };
    // Joins the job's thread and keeps its result.
    void collect();

    std::unique_ptr<Job> job_;
    std::optional<MusicIdentity> identity_;
    uint64_t change_ = 0;
};

}  // namespace bw
