#pragma once
// Uploads shows into props paired with one remote controller, and erases their banks. With a remote of
// 2018-08-14 or later an upload is one job (RemoteUploadContainer) stepped answer by answer and watched
// by a per-frame watchdog; with an older remote a Zeq upload is one batch of "lds" commands. While an
// upload runs the uploader owns the remote: its port is busy and its queue refuses every other command.
//
// Owned by its remote, made with it. The upload entries, the erase and the watchdog run on the main
// thread; answers arrive on the remote's I/O thread. One lock serialises every step of the job, so the
// watchdog and the answer handler never step it at the same time and an upload ends only once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "comm/RemoteCmdList.h"
#include "comm/RemoteUploadContainer.h"

namespace bw {

class AbstractSerial;
class RemoteCmdQueue;
class SlaveDevice;
class SlaveList;
class ZeqCommandList;

class RemoteUploader {
public:
    // No answer to a job command for this long, and the watchdog steps in.
    static constexpr double WATCHDOG_IDLE = 2.0;  // seconds
    using Clock = RemoteUploadContainer::Clock;

    // `clock` gives application seconds (a steady clock when empty).
    RemoteUploader(std::shared_ptr<RemoteCmdQueue> queue, std::shared_ptr<SlaveList> slaves,
                   Clock clock = {});
    RemoteUploader(const RemoteUploader&) = delete;
    RemoteUploader& operator=(const RemoteUploader&) = delete;

    // A Zeq show for a KX1 prop into bank 0..3.
    void uploadZeqSequence(const std::shared_ptr<SlaveDevice>& slave, unsigned bank,
                           const ZeqCommandList& list);
    // A Qpoi show script for a KX2 prop into bank 0..3; compiled here.
    void uploadQpoiSequence(const std::shared_ptr<SlaveDevice>& slave, unsigned bank, const std::string& name,
                            const std::string& script);
    // Queues the erase of the bank on every selected prop.
    void eraseBank(unsigned bank);
    // The watchdog; main thread, every frame.
    void update();
    // Steps the job after an answer (also a missing one); I/O thread.
    void onAnswer(const RemoteCmdList& answer);
    // Ends the upload (once).
    void quitUploading();
    // Ends a running upload as failed: `text` on the prop's row, `reason` its outcome (the remote went
    // away). Any thread.
    void abort(const std::string& text, const std::string& reason);
    // Called (I/O thread) when an upload ended because the remote stopped answering.
    void setOnSilent(std::function<void()> onSilent) { onSilent_ = std::move(onSilent); }
    // Clears the busy flag when a batch's last command has been served (I/O thread).
    void unblock() { uploading = false; }

    std::atomic<bool> uploading{false};
    std::atomic<int> bank{0};

    std::shared_ptr<RemoteUploadContainer> getJob() const;

private:
    void startUpload(const std::shared_ptr<SlaveDevice>& slave, bool withMessage);
    void prepareUploadZeq(unsigned bank, const ZeqCommandList& list,
                          const std::shared_ptr<SlaveDevice>& slave);
    void prepareUploadQpoi(unsigned bank, const std::string& name, const std::string& script,
                           const std::shared_ptr<SlaveDevice>& slave);
    void legacyUploadZeq(unsigned bank, const ZeqCommandList& list,
                         const std::shared_ptr<SlaveDevice>& slave);
    void startJob(std::shared_ptr<RemoteUploadContainer> job);
    void quitLocked();  // with mutex_ held
    // Ends a job that makes no progress: the file is closed and the error goes to the prop's row.
    void stopStalled(RemoteUploadContainer& job);  // with mutex_ held
    // The prop asked for the data from `offset`: sends that block, or stops the job as stalled when
    // it keeps asking for the same place.
    void sendFrom(RemoteUploadContainer& job, int offset);                // with mutex_ held
    void failLocked(const std::string& text, const std::string& reason);  // with mutex_ held
    int packetSize() const;
    double now() const { return clock_(); }

    std::shared_ptr<RemoteCmdQueue> queue_;
    std::weak_ptr<SlaveList> slaves_;
    Clock clock_;
    RemoteCmd::AnswerCallback answerCallback_;
    mutable std::mutex mutex_;  // guards job_ and every step of it
    std::shared_ptr<RemoteUploadContainer> job_;
    std::atomic<double> lastActivity_{0};
    std::function<void()> onSilent_;  // set before the first upload
};

}  // namespace bw
