/*
 * Runs one show upload to one prop as a chain of text commands, one phase at a time. Each send
 * method sets `phase`, builds a command addressed to the prop's uid and queues it with the
 * uploader's answer callback. The uploader reads `phase` on each answer to pick the next method.
 * The show is held as hex text, two digits per byte, so a byte offset doubles into a string
 * position. Repeat counters and the injected clock detect stalls, and settleOutcome and
 * writeStatistics close the job from the state gathered along the way.
 */
#include "comm/RemoteUploadContainer.h"

#include <cmath>
#include <utility>

#include "comm/CommUtils.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/SlaveDevice.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Log.h"

namespace bw {

// dataSize and sizeText count bytes, half the hex length: data "0a1b2c" gives 3 and "3".
RemoteUploadContainer::RemoteUploadContainer(std::shared_ptr<SlaveDevice> slave_,
                                             std::shared_ptr<RemoteCmdQueue> queue,
                                             RemoteCmd::AnswerCallback answerCallback, int bank_,
                                             std::string showId_, std::string name_, std::string data,
                                             std::string kind_, int packetSize_, Clock clock)
    : slave(std::move(slave_)),
      dataSize(data.size() / 2),
      showId(std::move(showId_)),
      name(std::move(name_)),
      bank(bank_),
      sizeText(std::to_string(data.size() / 2)),
      kind(std::move(kind_)),
      packetSize(packetSize_),
      queue_(std::move(queue)),
      answerCallback_(std::move(answerCallback)),
      data_(std::move(data)),
      clock_(std::move(clock)) {
    // Opens the statistics log with a banner; writeStatistics appends the figures and the closing
    // line.
    const std::string rule(71, '=');
    log << "\n" << rule << "\n" << std::string(24, ' ') << "UPLOAD ZEQ STATISTICS\n" << rule << "\n";
}

// A number outside the enum yields "", so the watchdog text then ends at its prefix.
const char* RemoteUploadContainer::phaseName(int phase) {
    switch (phase) {
        case INIT_UPLOAD:
            return "Init Upload";
        case UPLOADING_DATA:
            return "Uploading Data";
        case CLOSE_FILE:
            return "Close File";
        case CHECK_FILE:
            return "Check File";
        case ERASE_SHOW:
            return "Erase Show";
        case LOAD_BANKS:
            return "Load Banks";
        case LOAD_MEMORY:
            return "Load Memory";
        case READ_BANKS:
            return "Read Banks";
        default:
            return "";
    }
}

std::string RemoteUploadContainer::address() const {
    return slave->getUid();
}

// The command is kept in `command` so sendCommandAgain can queue the identical text again;
// errorCount restarts, giving each new command its own retry budget.
void RemoteUploadContainer::sendCommand(const std::string& text) {
    RemoteCmd next(text);
    next.setAnswerCallbackAlways(answerCallback_);
    command = next;
    errorCount = 0;
    // The uploader has blocked the queue for everybody else; its own commands go in all the same.
    queue_->enqueue(next);
}

void RemoteUploadContainer::sendInitCommand() {
    // After READ_BANKS, startTime was already set by sendReadBanks, so the total time includes
    // reading the bank list.
    if (phase != READ_BANKS) startTime = now();
    // The no-progress timer of isStalled starts here, since recordBlock only refreshes it when an
    // offset above 0 is reached.
    lastProgressTime = now();
    KIT_LOG_INFO("UPLOAD PHASE - 1 - InitUpload");
    phase = INIT_UPLOAD;
    // The bank is zero-based here but one-based on the prop: bank 0 is sent as "b1".
    sendCommand("hswr " + address() + "," + showId + "," + kind + ",b" + std::to_string(bank + 1) + "," +
                sizeText + "," + name);
}

void RemoteUploadContainer::sendReadBanks() {
    startTime = now();
    KIT_LOG_INFO("UPLOAD PHASE - 0 - ReadBanks");
    phase = READ_BANKS;
    sendCommand("dcmd " + address() + ",sd");
}

std::string RemoteUploadContainer::getBlockOfData(int offset) const {
    // The offset is in bytes and negative values count as 0; with packetSize 128, offset 256 gives
    // hex positions 512 to 767. The last block may be shorter, and an offset at or past the end
    // gives "".
    const std::size_t from = 2 * static_cast<std::size_t>(std::max(offset, 0));
    if (from >= data_.size()) return {};
    return data_.substr(from, 2 * static_cast<std::size_t>(packetSize));
}

void RemoteUploadContainer::sendHexBlock(int offset) {
    // A data step ends a run of file checks, so checkFile's limit counts only checks in a row.
    checkCount = 0;
    phase = UPLOADING_DATA;
    const std::string block = getBlockOfData(offset);
    if (!block.empty()) {
        sendCommand("hswr " + address() + "," + offsetPrefix_ + std::to_string(offset) + "," + block);
    } else {
        KIT_LOG_INFO("UPLOAD PHASE - 3 - CloseFile");
        phase = CLOSE_FILE;
        sendCommand("hswr " + address() + ",h");
        endOfDataTime = now() - startTime;
    }
    lastOffset = offset;
    if (!data_.empty()) {
        // data_ has two digits per byte, so 2 × offset over its length is the share sent: 1000
        // bytes (2000 digits) at offset 500 gives 50.
        const float progress = 100.0f / static_cast<float>(data_.size()) * static_cast<float>(2 * offset);
        slave->uploadProgress = static_cast<int>(progress);
    }
}

void RemoteUploadContainer::checkFile() {
    // Only sendHexBlock resets checkCount, so with maxChecks 10 the eleventh check in a row is
    // never sent; the file is closed with an error instead.
    if (checkCount >= maxChecks) {
        setError("ERROR: Uploading show interrupted", "not acknowledged");
        forceCloseFile();
        return;
    }
    KIT_LOG_INFO("UPLOAD PHASE - ERROR - CheckFile");
    ++checkCount;
    phase = CHECK_FILE;
    sendCommand("hswr " + address() + ",s");
}

void RemoteUploadContainer::forceCloseFile() {
    KIT_LOG_INFO("UPLOAD PHASE - 3 - CloseFile");
    phase = CLOSE_FILE;
    sendCommand("hswr " + address() + ",h");
    endOfDataTime = now() - startTime;
}

// The uid comes from the last parsed bank list; an empty uid means the bank held no show.
bool RemoteUploadContainer::needEraseBank() {
    const std::string uid = slave->getMainVariables().banks[bank].uid;
    KIT_LOG_INFO("UPLOAD PHASE - Need erase bank? - uid: " << uid);
    return !uid.empty();
}

void RemoteUploadContainer::sendEraseOldShow() {
    const std::string uid = slave->getMainVariables().banks[bank].uid;
    KIT_LOG_INFO("UPLOAD PHASE - 4 - EraseOldShow - uid: " << uid);
    phase = ERASE_SHOW;
    sendCommand("dcmd " + address() + ",fd " + uid);
}

void RemoteUploadContainer::sendLoadBanks() {
    KIT_LOG_INFO("UPLOAD PHASE - 5- LoadBanks");
    phase = LOAD_BANKS;
    sendCommand("dcmd " + address() + ",sd");
}

void RemoteUploadContainer::sendLoadMemory() {
    KIT_LOG_INFO("UPLOAD PHASE - 6- LoadMemory");
    phase = LOAD_MEMORY;
    const KxMainVariables v = slave->getMainVariables();
    // A pid starting with 'V', a KX1 pid or an L070 pid selects ",fsi"; every other prop gets
    // ",fse".
    const bool image = (!v.pid.empty() && v.pid[0] == 'V') || v.hasKx1Pid() || v.isPidL070();
    sendCommand("dcmd " + address() + (image ? ",fsi" : ",fse"));
}

bool RemoteUploadContainer::sendCommandAgain() {
    // The first failure makes errorCount 1, so with maxRetries 10 the command is resent nine times
    // and the tenth failure returns false.
    ++errorCount;
    KIT_LOG_INFO("UPLOAD PHASE - SEND COMMAND AGAIN - errorCount: " << errorCount);
    if (errorCount >= maxRetries) return false;
    queue_->enqueue(command);
    return true;
}

// Asking 0, 128, 128, 128 gives repeats 2 and sameBlockRun 2; any other offset resets the run.
// Only a new furthest offset refreshes lastProgressTime.
void RemoteUploadContainer::recordBlock(int offset) {
    sentBlocks.push_back(std::to_string(offset));
    if (offset == lastBlock) {
        ++repeats;
        ++sameBlockRun;
        maxSameBlock = std::max(maxSameBlock, sameBlockRun);
    } else {
        sameBlockRun = 0;
    }
    lastBlock = offset;
    if (offset > furthestOffset) {
        furthestOffset = offset;
        lastProgressTime = now();
    }
}

bool RemoteUploadContainer::isStalled() const {
    // sameBlockRun counts repeats after the first ask, so MAX_SAME_OFFSET 10 trips on the eleventh
    // ask of one offset.
    return sameBlockRun >= MAX_SAME_OFFSET || now() - lastProgressTime > NO_PROGRESS_TIME;
}

void RemoteUploadContainer::onBanksLoaded(const RemoteCmdList& answer) {
    // banksRead marks that the bank list after the upload arrived, which settleOutcome requires. A
    // job error goes to the prop's row; otherwise a check message naming the show and the
    // one-based bank is set before the list is parsed.
    banksRead = true;
    if (!error.empty()) {
        slave->setErrorMessage(error);
        slave->errorShown = false;
    } else {
        slave->setUploadCheck(bank,
                              "Sequence \"" + name + "\" not uploaded to bank: " + std::to_string(bank + 1));
    }
    slave->parseBanks(answer);
}

void RemoteUploadContainer::onMemoryLoaded(const RemoteCmdList& answer) {
    // The reserved size is read from the body of the "DCR" line, with -1 as the fallback value.
    slave->setReservedSize(utils::safeStoi(answer.getLine("DCR").body, -1));
}

void RemoteUploadContainer::setSlaveMessage(const std::string& text) {
    slave->setErrorMessage(text);
    slave->errorShown = false;
}

void RemoteUploadContainer::settleOutcome() {
    // The first matching case gives the failure reason: the job's own reason, then a missing bank
    // list, then any message left on the prop.
    if (!reason.empty()) {
        slave->uploadOutcome.fail(reason);
    } else if (!banksRead) {
        slave->uploadOutcome.fail("not confirmed");
    } else if (!slave->getErrorMessage().empty()) {
        slave->uploadOutcome.fail("not stored");
    }
    slave->uploadOutcome.confirm();
}

void RemoteUploadContainer::writeStatistics() {
    // The block count rounds up: 1000 bytes at 128 per block gives 8.
    totalTime = now() - startTime;
    log << "\t Size:\n"
        << "\t\t Total: " << dataSize << " byte\n"
        << "\t\t Block size: " << packetSize << " byte\n"
        << "\t\t Num. of blocks: "
        << (dataSize + static_cast<uint64_t>(packetSize) - 1) / static_cast<uint64_t>(packetSize) << "\n\n"
        << "\t Repeats & errors:\n"
        << "\t\t Num. of repats: " << repeats << "\n"
        << "\t\t Max repeats of same block: " << maxSameBlock << "\n"
        << "\t\t Check file calls: " << checkFileCalls << "\n\n"
        << "\t Time:\n"
        << "\t\t Create file time: " << createFileTime << " sec\n"
        << "\t\t End of uploading data: " << endOfDataTime << " sec\n"
        << "\t\t Total time: " << totalTime << " sec\n\n\n"
        << "============================END=OF=STATISTICS==========================\n";
    std::ostringstream seconds;
    // The seconds are rounded to two decimals: 12.3456 becomes 12.35.
    seconds << std::round(totalTime * 100.0) / 100.0;
    const UploadOutcome::Result outcome = slave->uploadOutcome.get();
    // The outcome was settled by settleOutcome before this call, so the posted message matches it.
    if (outcome.state == UploadOutcome::State::FAILED) {
        statustext::postWithReason(statustext::uploadFailedOnProp(slave->getName()),
                                   outcome.reason + " (" + seconds.str() + " sec)");
    } else {
        postStatusMessage("Upload finished " + seconds.str() + " sec");
    }
    KIT_LOG_INFO(log.str());
}

}  // namespace bw
