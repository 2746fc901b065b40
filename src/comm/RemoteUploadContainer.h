#pragma once
// One upload of one show into one bank of one prop paired with a remote controller: create a show file
// on the prop ("hswr"), write it block by block at the offsets the prop asks for, close it, delete the
// show the bank held before, and read the bank list and the memory figure again ("dcmd"). The show
// travels as hexadecimal text of its bytes: Zeq records for a KX1 prop ("i"), compiled Qpoi data for a
// KX2 prop ("e").
//
// Made by the remote uploader, which keeps it as its current job and steps it after every answer. The
// steps run on the remote's I/O thread and on the main thread (the watchdog); the uploader serialises
// them with its own lock, so the job itself holds none. `phase` is atomic for readers outside.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdList.h"

namespace bw {

class RemoteCmdQueue;
class SlaveDevice;

class RemoteUploadContainer {
public:
    // READ_BANKS comes first when the prop's bank list is not known yet: the show the bank holds must
    // be known before the new one is stored, so that it can be deleted afterwards.
    enum Phase {
        INIT_UPLOAD,
        UPLOADING_DATA,
        CLOSE_FILE,
        CHECK_FILE,
        ERASE_SHOW,
        LOAD_BANKS,
        LOAD_MEMORY,
        READ_BANKS
    };
    // An upload whose prop asks for the same offset this many times in a row, or whose furthest
    // offset has not grown for NO_PROGRESS_TIME, has stalled: it ends with STALLED_ERROR on its row.
    static constexpr int MAX_SAME_OFFSET = 10;
    static constexpr double NO_PROGRESS_TIME = 30.0;  // seconds
    static constexpr const char* STALLED_ERROR = "ERROR: Uploading show makes no progress";
    using Clock = std::function<double()>;  // application time, seconds

    // `data` is the show's bytes as two lower-case hexadecimal digits each; `kind` "i" or "e";
    // `packetSize` 128 or 512 bytes.
    RemoteUploadContainer(std::shared_ptr<SlaveDevice> slave, std::shared_ptr<RemoteCmdQueue> queue,
                          RemoteCmd::AnswerCallback answerCallback, int bank, std::string showId,
                          std::string name, std::string data, std::string kind, int packetSize, Clock clock);

    // The name of a phase as the watchdog writes it ("Init Upload", ...).
    static const char* phaseName(int phase);

    void sendInitCommand();
    // Reads the bank list before the upload begins.
    void sendReadBanks();
    // The block at the offset (bytes), or the close command when no data is left.
    void sendHexBlock(int offset);
    // Asks for the file's state; after `maxChecks` in a row gives up and closes the file.
    void checkFile();
    void forceCloseFile();
    // The bank held a show before this upload.
    bool needEraseBank();
    void sendEraseOldShow();
    void sendLoadBanks();
    void sendLoadMemory();
    // Sends the current command once more; false (and nothing sent) when it was sent `maxRetries` times.
    bool sendCommandAgain();
    // Counts the offset the prop asked for next: repeats, and the time of the last forward step.
    void recordBlock(int offset);
    // See MAX_SAME_OFFSET.
    bool isStalled() const;
    void onBanksLoaded(const RemoteCmdList& answer);
    void onMemoryLoaded(const RemoteCmdList& answer);
    // `text` for the prop's row and the log; `why` the short reason for the upload's outcome. The first
    // reason stays.
    void setError(const std::string& text, const std::string& why) {
        error = text;
        if (reason.empty()) reason = why;
    }
    // Ends the prop's upload outcome from the job's state: confirmed when no step failed and the bank
    // list read afterwards shows the show. Before writeStatistics.
    void settleOutcome();
    void setSlaveMessage(const std::string& text);
    // Ends the log, posts "Upload finished <s> sec" when the prop confirmed the show (otherwise
    // "Upload failed on <prop>: <reason> (<s> sec)") and writes the log to the program log.
    void writeStatistics();
    // The block's text: at most 2 × packetSize digits from position 2 × offset.
    std::string getBlockOfData(int offset) const;
    // Appends a line to the job's log.
    void note(const std::string& text) { log << text << "\n"; }
    double now() const { return clock_(); }

    std::ostringstream log;
    double startTime = 0;
    double createFileTime = 0;
    double endOfDataTime = 0;
    double totalTime = 0;
    int lastBlock = -1;
    uint32_t repeats = 0;
    int sameBlockRun = 0;
    int maxSameBlock = 0;
    int furthestOffset = 0;
    double lastProgressTime = 0;  // application seconds
    uint32_t checkFileCalls = 0;
    std::vector<std::string> sentBlocks;
    std::atomic<int> phase{INIT_UPLOAD};
    const std::shared_ptr<SlaveDevice> slave;
    const uint64_t dataSize;
    RemoteCmd command;
    const std::string showId;
    const std::string name;
    const int bank;
    const std::string sizeText;
    std::string error;
    std::string reason;      // short, for the outcome; "" while nothing failed
    bool banksRead = false;  // the bank list after the upload came
    int silentAnswers = 0;   // job commands unanswered in a row
    const std::string kind;
    const int packetSize;
    int lastOffset = 0;
    int maxRetries = 10;
    int errorCount = 0;
    int maxChecks = 10;
    int checkCount = 0;

private:
    void sendCommand(const std::string& text);
    std::string address() const;

    std::shared_ptr<RemoteCmdQueue> queue_;
    RemoteCmd::AnswerCallback answerCallback_;
    std::string data_;
    const std::string offsetPrefix_ = "o";
    Clock clock_;
};

}  // namespace bw
