/*
 * Starts show uploads to props through a remote controller's command queue and drives them to
 * their end. Each entry method checks the bank and the show. Old firmware then gets one fixed
 * batch of "lds…" commands. Newer firmware gets a blocked queue and a RemoteUploadContainer job.
 * onAnswer receives every answer to a job command through the callback made in the constructor and
 * steps the job by its phase under `mutex_`. update() acts as a watchdog on the main thread when
 * no answer comes for too long. quitLocked ends an upload once: it settles the outcome, clears the
 * prop's flags, unblocks the queue and writes the statistics. `uploading`, `job_` and
 * `lastActivity_` are shared by these paths.
 */
#include "comm/RemoteUploader.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "comm/DeviceDeadlines.h"
#include "comm/KxFirmware.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/ShowCompiler.h"
#include "comm/SlaveDevice.h"
#include "comm/SlaveList.h"
#include "comm/ZeqCommandList.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace {

// Monotonic seconds, the clock used when none is given.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// High nibble first: byte 0xA5 gives "a5". The unsigned char keeps bytes above 0x7F from indexing
// with a negative value.
std::string toLowerHex(const std::string& bytes) {
    static const char* DIGITS = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 15];
    }
    return hex;
}

// The "R" or "S" value of the answer's "HKX" line; nothing when the line or the key is missing.
std::optional<int> hkxValue(const RemoteCmdList& answer, const std::string& key) {
    const RemoteCmdLine line = answer.getLine("HKX");
    const std::string value = line.getValue(key);
    // A missing "HKX" line or an empty value gives nothing.
    if (line.prefix.empty() || value.empty()) return std::nullopt;
    std::size_t used = 0;
    const int number = utils::safeStoi(value, 0, &used);
    // used is 0 when the value starts with no number, so "x" gives nothing while "12" gives 12.
    if (used == 0) return std::nullopt;
    return number;
}

}  // namespace

// A null clock is replaced by steadySeconds. The answer callback holds a raw pointer to this
// uploader and is passed to every job.
RemoteUploader::RemoteUploader(std::shared_ptr<RemoteCmdQueue> queue, std::shared_ptr<SlaveList> slaves,
                               Clock clock)
    : queue_(std::move(queue)), slaves_(slaves), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {
    answerCallback_ = [this](RemoteCmdList answer) { onAnswer(answer); };
}

// The copy is taken under the lock, so the caller keeps the job alive even after job_ is replaced.
std::shared_ptr<RemoteUploadContainer> RemoteUploader::getJob() const {
    std::lock_guard lock(mutex_);
    return job_;
}

int RemoteUploader::packetSize() const {
    // Firmware dated from LARGE_BLOCKS_FROM takes 512-byte blocks; older firmware takes 128.
    return queue_->firmware->date >= KxFirmware::LARGE_BLOCKS_FROM ? 512 : 128;
}

// ------------------------------------------------------------------------------------- entries

void RemoteUploader::uploadZeqSequence(const std::shared_ptr<SlaveDevice>& slave, unsigned bankIndex,
                                       const ZeqCommandList& list) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("RemoteUploader UPLOAD ZEQ");
    if (!slave) return;
    slave->waiting = false;
    slave->uploadOutcome.start();
    // Banks are 0 to 3. An empty show fails the outcome before the queue is touched.
    if (bankIndex > 3 || list.getRecords().empty()) {
        slave->uploadOutcome.fail("nothing to send");
        return;
    }
    bank = static_cast<int>(bankIndex);
    // Firmware dated up to LAST_OLD_DATE gets the batch upload and no job.
    if (queue_->firmware->date <= KxFirmware::LAST_OLD_DATE) {
        legacyUploadZeq(bankIndex, list, slave);
    } else {
        prepareUploadZeq(bankIndex, list, slave);
    }
}

void RemoteUploader::uploadQpoiSequence(const std::shared_ptr<SlaveDevice>& slave, unsigned bankIndex,
                                        const std::string& name, const std::string& script) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("RemoteUploader UPLOAD QPOI");
    if (!slave) return;
    slave->waiting = false;
    slave->uploadOutcome.start();
    if (bankIndex > 3 || script.empty()) {
        slave->uploadOutcome.fail("nothing to send");
        return;
    }
    bank = static_cast<int>(bankIndex);
    const std::string pid = slave->getMainVariables().pid;
    // Only props whose pid starts with 'F' take a Qpoi show.
    if (!pid.empty() && pid[0] == 'F') {
        prepareUploadQpoi(bankIndex, name, script, slave);
    } else {
        slave->uploadOutcome.fail("the prop takes no such show");
    }
}

void RemoteUploader::startUpload(const std::shared_ptr<SlaveDevice>& slave, bool withMessage) {
    // The queue is blocked and emptied so that only this upload's commands run. withMessage clears
    // the prop's message and starts the watchdog's idle time; the legacy path skips this, and
    // update ignores old firmware anyway.
    if (queue_->port) queue_->port->busy = true;
    uploading = true;
    queue_->blocked = true;
    slave->uploading = true;
    queue_->clear();
    if (withMessage) {
        slave->setErrorMessage("");
        lastActivity_ = now();
    }
}

void RemoteUploader::startJob(std::shared_ptr<RemoteUploadContainer> job) {
    // The first command is sent while the lock is held, so an answer to it waits in onAnswer until
    // job_ is in place.
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    // Starting the upload emptied the queue, a pending bank list included: without the list the show
    // the bank holds could not be deleted and would keep its memory on the prop.
    if (job_->slave->banksLoaded) {
        job_->sendInitCommand();
    } else {
        job_->sendReadBanks();
    }
}

void RemoteUploader::prepareUploadZeq(unsigned bankIndex, const ZeqCommandList& list,
                                      const std::shared_ptr<SlaveDevice>& slave) {
    KIT_LOG_INFO("Prepare UPLOAD ZEQ");
    // Zeq shows go only to props with a KX1 pid.
    if (!slave->getMainVariables().hasKx1Pid()) {
        KIT_LOG_INFO("Error, this device not support ZEQ!");
        slave->uploadOutcome.fail("the prop takes no such show");
        return;
    }
    KIT_LOG_INFO("Yes, this is KX1 device with new firmware!");
    startUpload(slave, true);
    startJob(std::make_shared<RemoteUploadContainer>(
        slave, queue_, answerCallback_, static_cast<int>(bankIndex),
        ShowCompiler::makeUidText(ShowCompiler::UID_KIND_ZEQ), utils::sanitizeDeviceName(list.getName()),
        list.toHex(), "i", packetSize(), clock_));
}

void RemoteUploader::prepareUploadQpoi(unsigned bankIndex, const std::string& name, const std::string& script,
                                       const std::shared_ptr<SlaveDevice>& slave) {
    KIT_LOG_INFO("Prepare UPLOAD QPOI");
    const ShowCompiler::Result compiled = ShowCompiler::compile(script);
    // The show id needs the first four bytes (eight hex digits), so shorter output counts as not
    // compiled.
    if (compiled.data.size() < 8) {
        // Nothing to send: the prop keeps what it had and the user learns why.
        KIT_LOG_ERROR("Qpoi show not compiled: " << compiled.error);
        slave->setErrorMessage("Sequence \"" + name + "\" not compiled: " + compiled.error);
        slave->errorShown = false;
        slave->uploadOutcome.fail("could not be compiled");
        return;
    }
    startUpload(slave, true);
    const std::string hex = toLowerHex(compiled.data);
    // The show id is the identifier's first word, most significant digit first.
    const std::string showId = hex.substr(6, 2) + hex.substr(4, 2) + hex.substr(2, 2) + hex.substr(0, 2);
    startJob(std::make_shared<RemoteUploadContainer>(
        slave, queue_, answerCallback_, static_cast<int>(bankIndex), showId, utils::sanitizeDeviceName(name),
        hex, "e", packetSize(), clock_));
}

void RemoteUploader::legacyUploadZeq(unsigned bankIndex, const ZeqCommandList& list,
                                     const std::shared_ptr<SlaveDevice>& slave) {
    KIT_LOG_INFO("Legacy UPLOAD ZEQ");
    // The whole upload becomes one batch for the queue: switch on, clear the bank, write each
    // block, update, switch off, and list the banks. The final list command carries the unblock.
    startUpload(slave, false);
    const std::string address = slave->getUid();
    const std::string confirm = "loprc " + address;
    const std::string bankText = std::to_string(bankIndex);
    std::vector<RemoteCmd> batch;

    RemoteCmd on("ldson " + address);
    on.setDoneCallback(slave->onUploadStarted());
    batch.push_back(on);

    RemoteCmd clear("ldsclear " + address + "," + bankText);
    clear.confirmCommand = confirm;
    batch.push_back(clear);

    const std::size_t blocks = list.getBlockCount();
    // Each block reports its share before it is written: four blocks give 0, 25, 50 and 75, and
    // ldsoff reports 100.
    const float step = 100.0f / static_cast<float>(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        RemoteCmd write("ldswrite " + address + "," + list.getBlock(i, static_cast<int>(bankIndex)));
        // Each write waits 10 ms, is confirmed with "loprc" and is retried on error 1.
        write.delayMs = 10;
        write.confirmCommand = confirm;
        write.retryOnError1 = true;
        // A remote that keeps refusing a block fails the upload: the rest of the batch is dropped, the
        // prop shows why, and the serving of this command lifts the block.
        write.giveUpCallback = [queue = queue_, slave] {
            queue->clear();
            slave->setErrorMessage("ERROR: Can't write data");
            slave->errorShown = false;
            slave->uploadOutcome.fail("refused");
            kit::plantedPause();
            slave->uploadPending = false;
            slave->uploading = false;
            slave->uploadProgress = -1;
        };
        write.setProgressCallback(slave->onUploadProgress(), static_cast<int>(static_cast<float>(i) * step));
        batch.push_back(write);
    }

    RemoteCmd update("ldsupdate " + address + "," + bankText + ",-1");
    update.confirmCommand = confirm;
    batch.push_back(update);

    RemoteCmd off("ldsoff " + address);
    off.confirmCommand = confirm;
    off.setProgressCallback(slave->onUploadProgress(), 100);
    batch.push_back(off);

    RemoteCmd list_("slist " + address);
    list_.setIndexedTextCallback(slave->onUploadChecked(), static_cast<int>(bankIndex), list.getName());
    list_.unblock = true;
    batch.push_back(list_);

    queue_->addCommands(batch);
}

// For each selected prop, the erase commands are added to the queue without blocking it. New
// firmware maps the bank to 0, deletes the show by the uid from the last bank list and reads the
// list again. In both cases the last command reports to onEraseChecked with the bank index.
void RemoteUploader::eraseBank(unsigned bankIndex) {
    BW_ASSERT_MAIN_THREAD();
    if (bankIndex > 3) return;
    const auto slaves = slaves_.lock();
    if (!slaves) return;
    for (const auto& slave : slaves->getSelectedSlaves()) {
        const std::string address = slave->getUid();
        slave->uploadPending = true;
        RemoteCmd last;
        if (queue_->firmware->date <= KxFirmware::LAST_OLD_DATE) {
            queue_->addCommand("ldson " + address);
            queue_->addCommandWithConfirm("ldsclear " + address + "," + std::to_string(bankIndex),
                                          "loprc " + address);
            queue_->addCommand("ldsoff " + address);
            last = RemoteCmd("slist " + address);
        } else {
            // The bank is one-based on the prop: bank 0 is sent as "sm 1 0".
            queue_->addCommand("dcmd " + address + ",sm " + std::to_string(bankIndex + 1) + " 0");
            queue_->addCommand("dcmd " + address + ",fd " + slave->getMainVariables().banks[bankIndex].uid);
            last = RemoteCmd("dcmd " + address + ",sd");
        }
        last.setIndexedCallback(slave->onEraseChecked(), static_cast<int>(bankIndex));
        queue_->push(last);
    }
}

// ------------------------------------------------------------------------------------ stepping

void RemoteUploader::onAnswer(const RemoteCmdList& answer) {
    // Answers that arrive with no upload running, such as late answers after quitLocked, are
    // ignored.
    std::lock_guard lock(mutex_);
    const auto job = job_;
    if (!job || !uploading) return;
    std::ostringstream entry;
    // Each answer is written to the job's log with the queue size, its flags and its raw lines.
    entry << "Queue size: " << queue_->size() << "\n" << answer.command << "\nStatus: ";
    if (answer.answered) entry << " is Done  ";
    entry << (answer.ok ? " is OK  " : " is NOT OK  ");
    if (answer.noAnswer) entry << " Not Responding ";
    entry << "\n";
    for (const auto& line : answer.lines) entry << line.raw << "\n";
    job->note(entry.str());
    // Any answer resets the watchdog's idle time.
    lastActivity_ = now();

    // A silent remote ends the upload within a few unanswered commands; retrying and closing the file
    // would only wait for the same silence again.
    job->silentAnswers = answer.noAnswer ? job->silentAnswers + 1 : 0;
    // A closed port fails the upload at once. onSilent_ is called only for silence, not for a
    // disconnect.
    const bool gone = queue_->port && !queue_->port->isOpen();
    if (gone || job->silentAnswers >= deadlines::REMOTE_SILENT_ANSWERS) {
        failLocked(gone ? "ERROR: The remote controller was disconnected"
                        : "ERROR: The remote controller does not answer",
                   gone ? "disconnected" : "no answer");
        if (!gone && onSilent_) onSilent_();
        return;
    }

    const bool ok = answer.ok;
    switch (job->phase.load()) {
        case RemoteUploadContainer::READ_BANKS:
            if (ok) {
                // The bank list must be parsed first, so that needEraseBank later sees the show
                // the bank held.
                job->slave->parseBanks(answer);
                job->sendInitCommand();
            } else if (!job->sendCommandAgain()) {
                failLocked("ERROR: Can't load banks", "bank list not read");
            }
            break;
        case RemoteUploadContainer::INIT_UPLOAD:
            if (ok) {
                // createFileTime is the seconds from startTime until the prop accepted the new
                // file.
                job->sendHexBlock(0);
                job->createFileTime = now() - job->startTime;
            } else if (!job->sendCommandAgain()) {
                // A refused file skips the data and reads the banks, so the outcome still settles,
                // with the error.
                job->setError("ERROR: Can't write data", "refused");
                job->sendLoadBanks();
            }
            break;
        case RemoteUploadContainer::UPLOADING_DATA: {
            // An OK without the offset the prop wants next says nothing: ask for the file's state
            // (bounded), rather than starting the data over from offset 0.
            const auto next = hkxValue(answer, "R");
            if (!ok || !next || *next < 0) {
                job->checkFile();
                break;
            }
            // The prop's "R" value is the next byte offset it wants.
            sendFrom(*job, *next);
            break;
        }
        case RemoteUploadContainer::CLOSE_FILE:
            if (ok) {
                // A failed upload leaves the bank's show as it was.
                if (job->error.empty() && job->needEraseBank()) {
                    job->sendEraseOldShow();
                } else {
                    job->sendLoadBanks();
                }
            } else if (!job->sendCommandAgain()) {
                // After a forced close the earlier failure is what the user must read.
                if (job->error.empty()) job->setError("ERROR: Can't map bank", "not assigned to the bank");
                job->sendLoadBanks();
            }
            break;
        case RemoteUploadContainer::CHECK_FILE: {
            const auto next = hkxValue(answer, "R");
            const auto size = hkxValue(answer, "S");
            // A missing "R" or "S" leads to another check, which counts toward maxChecks.
            if (!ok || !next || !size) {
                job->checkFile();
            } else if (static_cast<uint64_t>(static_cast<int64_t>(*size)) < job->dataSize) {
                // The error is set before the close answer can be handled, because the lock is
                // held. That answer then sees the error, skips the erase and keeps the old show.
                job->forceCloseFile();
                job->setError("ERROR: Bad memory allocation", "not enough memory");
            } else if (*next < 0) {
                job->checkFile();
            } else {
                // checkFileCalls counts only checks that resumed sending.
                ++job->checkFileCalls;
                sendFrom(*job, *next);
            }
            break;
        }
        case RemoteUploadContainer::ERASE_SHOW:
            // A failed erase still leads to reading the banks, and it leaves no error on the job.
            if (ok || !job->sendCommandAgain()) job->sendLoadBanks();
            break;
        case RemoteUploadContainer::LOAD_BANKS:
            if (ok) {
                job->onBanksLoaded(answer);
                job->sendLoadMemory();
            } else if (!job->sendCommandAgain()) {
                job->setError("ERROR: Can't load banks", "not confirmed");
                job->setSlaveMessage("ERROR: Can't load banks");
                // The upload ends without the memory figure; settleOutcome reads the reason set
                // above.
                quitLocked();
            }
            break;
        case RemoteUploadContainer::LOAD_MEMORY:
            if (ok) {
                job->onMemoryLoaded(answer);
                // The last phase: a successful upload ends here.
                quitLocked();
            } else if (!job->sendCommandAgain()) {
                job->setSlaveMessage("ERROR: Can't load memory size");
                quitLocked();
            }
            break;
        default:
            break;
    }
}

void RemoteUploader::stopStalled(RemoteUploadContainer& job) {
    // sameBlockRun + 1 is the number of asks in a row for that offset.
    KIT_LOG_ERROR("Upload stalled at offset " << job.lastBlock << " (asked " << job.sameBlockRun + 1
                                              << " times in a row, furthest offset " << job.furthestOffset
                                              << ")");
    job.note("UPLOAD STALLED at offset " + std::to_string(job.lastBlock));
    // The error is set before closing, so the close answer skips the erase and the bank keeps its
    // old show.
    job.setError(RemoteUploadContainer::STALLED_ERROR, "no progress");
    job.forceCloseFile();
}

void RemoteUploader::sendFrom(RemoteUploadContainer& job, int offset) {
    // The offset is recorded first, so the current ask counts toward the stall test.
    job.recordBlock(offset);
    if (job.isStalled()) {
        stopStalled(job);
    } else {
        job.sendHexBlock(offset);
    }
}

void RemoteUploader::update() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(mutex_);
    const auto job = job_;
    // The watchdog runs only for jobs on new firmware and only after WATCHDOG_IDLE seconds without
    // an answer.
    if (!uploading || !job || queue_->firmware->date <= KxFirmware::LAST_OLD_DATE) return;
    const double idle = now() - lastActivity_;
    if (idle <= WATCHDOG_IDLE) return;
    const int phase = job->phase;
    const std::string s = std::string(" Upload phase: ") + RemoteUploadContainer::phaseName(phase);
    std::ostringstream q;
    q << " idle time: " << idle;
    // During INIT_UPLOAD the create command is resent; once the retries are used up, the code
    // falls through to quitting.
    if (phase == RemoteUploadContainer::INIT_UPLOAD) {
        const std::string text = "WATCHDOG try send command again " + s + q.str();
        job->note("\n" + text);
        KIT_LOG_INFO(text);
        lastActivity_ = now();
        if (job->sendCommandAgain()) return;
    } else if (phase == RemoteUploadContainer::UPLOADING_DATA || phase == RemoteUploadContainer::CHECK_FILE) {
        const std::string text = "WATCHDOG try close file " + s + q.str();
        job->note("\n" + text);
        KIT_LOG_INFO(text);
        lastActivity_ = now();
        job->setError("WATCHDOG: Uploading show interrupted", "no answer");
        job->forceCloseFile();
        return;
    }
    // In any other phase, or when the retries are used up, the upload ends at once.
    const std::string p = "WATCHDOG: Interrupted! phase: " + s;
    job->setError(p, "no answer");
    job->setSlaveMessage(p);
    const std::string text = "WATCHDOG quit uploading " + s + q.str();
    job->note("\n" + text);
    KIT_LOG_INFO(text);
    quitLocked();
}

// Public entry that takes the lock for quitLocked.
void RemoteUploader::quitUploading() {
    std::lock_guard lock(mutex_);
    quitLocked();
}

void RemoteUploader::abort(const std::string& text, const std::string& reason) {
    std::lock_guard lock(mutex_);
    // A running job fails through failLocked.
    if (uploading && job_) {
        failLocked(text, reason);
        return;
    }
    // A batch upload of an older remote: every prop it was serving failed.
    if (const auto slaves = slaves_.lock()) {
        // Without a job, every prop whose upload is still running fails with the reason.
        for (const auto& slave : slaves->getAllSlaves()) slave->uploadOutcome.failIfRunning(reason);
    }
}

void RemoteUploader::failLocked(const std::string& text, const std::string& reason) {
    if (!uploading || !job_) return;
    job_->setError(text, reason);
    job_->setSlaveMessage(text);
    job_->note("\n" + text);
    // Clearing the queue drops the job's pending commands before the upload ends.
    queue_->clear();
    quitLocked();
}

void RemoteUploader::quitLocked() {
    if (!uploading) return;  // an upload ends once
    if (job_) {
        // The outcome must be settled before writeStatistics, which posts its message from it.
        job_->settleOutcome();
        kit::plantedPause();
        job_->slave->uploadPending = false;
        job_->slave->uploading = false;
        job_->slave->uploadProgress = -1;
        kit::plantedPause();
    }
    if (queue_->port) queue_->port->busy = false;
    kit::plantedPause();
    // The queue is free before the upload ends: whoever sees no upload running may start the next one,
    // which blocks the queue again.
    queue_->blocked = false;
    uploading = false;
    kit::plantedPause();
    KIT_LOG_INFO("End of upload");
    // The statistics are written last, after the queue is free again.
    if (job_) job_->writeStatistics();
}

}  // namespace bw
