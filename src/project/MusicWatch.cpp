/*
 * Runs at most one background identity read of the music at a time. Each change, and the
 * destructor, stops and joins the earlier read before anything else. collect keeps a result only
 * from a job that was not stopped, so an abandoned file's identity never lands.
 */
#include "project/MusicWatch.h"

#include <system_error>

#include "kit/Log.h"
#include "kit/ThreadCheck.h"

namespace bw {

MusicWatch::~MusicWatch() {
    BW_ASSERT_MAIN_THREAD();
    if (job_) job_->stop = true;
    collect();
}

void MusicWatch::musicChanged(const std::filesystem::path& file, uint64_t change) {
    BW_ASSERT_MAIN_THREAD();
    if (job_) job_->stop = true;
    collect();
    change_ = change;
    identity_.reset();
    if (file.empty()) {
        identity_ = MusicIdentity::none();
        return;
    }
    auto job = std::make_unique<Job>();
    try {
        // The lambda refers to the heap Job rather than the unique_ptr, so moving the pointer into
        // job_ leaves it valid for the thread.
        job->thread = std::thread([&job = *job, file] {
            job.result = MusicIdentity::ofFile(file, &job.stop);
            job.ended = true;
        });
        job_ = std::move(job);
    } catch (const std::system_error& e) {
        // No thread to spare: read it here rather than never know.
        KIT_LOG_WARNING("Music read on the main thread, no thread could start: " << e.what());
        identity_ = MusicIdentity::ofFile(file);
    }
}

uint64_t MusicWatch::change() const {
    BW_ASSERT_MAIN_THREAD();
    return change_;
}

std::optional<MusicIdentity> MusicWatch::identity() {
    BW_ASSERT_MAIN_THREAD();
    // Collecting only once `ended` is set keeps identity() from blocking on a read still running.
    if (job_ && job_->ended.load()) collect();
    return identity_;
}

void MusicWatch::wait() {
    BW_ASSERT_MAIN_THREAD();
    collect();
}

void MusicWatch::collect() {
    if (!job_) return;
    if (job_->thread.joinable()) job_->thread.join();
    // A stopped job's result is thrown away, so identity_ stays none from the reset in
    // musicChanged.
    if (!job_->stop.load()) identity_ = job_->result;
    job_.reset();
}

}  // namespace bw
