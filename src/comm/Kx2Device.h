#pragma once
// A KX2 prop connected directly on a USB serial port: reads its name, configuration, banks and memory,
// renames it, erases shows, starts and stops show playback, makes it flash and uploads shows into its
// banks. The prop speaks text commands answered by lines that end with "OK" or an error line.
//
// Ownership: the device registry creates it on its scan thread after the port answered the
// identification probe with "HW:KX2...", and drops it when the port vanishes. The device owns one worker
// thread for its long commands (upload, play, stop, flash, a configuration apply), which run one after
// another; the destructor stops and joins it (an upload in progress ends after its current block, an
// apply before its next command).
//
// Threads:
// - refresh: the scan thread (a new device) or the main thread (service dialog); it only queues the
//   reading on the worker, so a silent prop never holds the scan of other ports.
// - setName, eraseAll, eraseBank, sendCommandDebug, importQpoiSequence, playShow, stopShow, ping,
//   update and the flags: main thread. None of them talks to the prop on the calling thread: each queues
//   its work on the worker. A command given while the port is busy with an upload or the worker still
//   has work (a silent prop keeps it busy) is refused at once with a status message and returns false;
//   a command the prop leaves unanswered is reported through the status messages when the worker ends it.
// - The getters and the atomic flags: any thread; getMainVariables returns a copy.
//
// Upload failures (compilation, header refused or unanswered, a block not acknowledged, the bank
// assignment refused, the port lost) leave an error text for the user (getErrorText, errorShown) and a
// short reason in uploadOutcome.
//
// A bank list the prop did not give leaves the banks known before in place, marks them unknown
// (banksUnknown) and is read again from update; an erase reads the list first while it is unknown.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/KxMainVariables.h"
#include "comm/SerialDevice.h"
#include "comm/UploadOutcome.h"

namespace bw {

class UsbFactorySettings;

class Kx2Device : public SerialDevice {
public:
    // Props whose firmware date is this or later take raw-byte blocks; older ones, and props without a
    // date, take hexadecimal text.
    static constexpr int32_t RAW_UPLOAD_FIRMWARE_DATE = 20200520;
    static constexpr std::size_t RAW_BLOCK_DATA = 1024;  // data bytes per raw-byte block
    static constexpr std::size_t HEX_BLOCK_TEXT = 1024;  // hexadecimal characters per text block
    // A block's acknowledgement is awaited this long after the block was handed to the port, polled
    // every BLOCK_ACK_POLL. A prop acknowledges within a few milliseconds; the wait is measured on the
    // clock rather than by counting polls, whose pauses stretch on a loaded machine, so it is set to
    // what several hundred such polls come to in practice. The time the block itself needs on the wire
    // at the port's 115200 baud is added, so that a prop behind a slow link is not given up while it is
    // still receiving.
    static constexpr std::chrono::milliseconds BLOCK_ACK_WAIT{500};
    static constexpr std::chrono::microseconds BLOCK_ACK_POLL{200};
    // Pauses the prop needs: after erasing the target bank, and after the last block before its banks
    // are listed again (it stores the show meanwhile).
    static constexpr std::chrono::milliseconds ERASE_SETTLE{100};
    static constexpr std::chrono::milliseconds STORE_SETTLE{550};
    // The longest part of a refused answer that goes into the error text shown to the user.
    static constexpr std::size_t SHOWN_ANSWER = 64;
    // Between two attempts to read a bank list the prop did not give.
    static constexpr std::chrono::milliseconds BANK_REREAD{2000};

    // `identification` is the port's answer to "v"; nothing is sent to the prop here.
    Kx2Device(std::shared_ptr<AbstractSerial> port, const std::string& identification,
              std::shared_ptr<FirmwareConfig> firmwareConfig);
    ~Kx2Device() override;

    bool isInitialized() override { return initialized_; }
    // Queues the reading of name, configuration, banks and memory on the worker (once: a refresh already
    // queued is not queued again). The reading does nothing while the port is busy, and stops after the
    // name when the prop does not answer (notResponding), so that the next scan tries again.
    void refresh() override;
    // Per frame: reads a bank list that is unknown again, every BANK_REREAD while the worker is idle.
    void update() override;
    // Scan thread: a running upload fails as "disconnected" and the user is told that the prop went.
    void onDisconnected() override;
    void playShow() override;
    void stopShow() override;
    bool isFirmwareOutdated() override;

    // The prop's name, "Not init" until it was read.
    std::string getName() const;
    std::string getFirmware() const;
    std::string getHardware() const;
    KxMainVariables getMainVariables() const;
    const std::shared_ptr<UsbFactorySettings>& getFactorySettings() const { return factorySettings_; }
    // The upload format this prop takes.
    bool takesRawUpload() const;

    // Marks the device as waiting for upload data.
    void setWaiting();
    // Uploads a show script into bank 0..3; `size` is the figure the upload list shows. Dropped while the
    // port is busy (only uploadBank and uploadSize change then). The name is made safe for the prop.
    void importQpoiSequence(int bank, const std::string& name, std::shared_ptr<const std::string> script,
                            int32_t size);
    // The same with a copy of the script.
    void importQpoiSequence(int bank, const std::string& name, const std::string& script, int32_t size);
    // Erases every show, then reads the banks again.
    bool eraseAll();
    // Erases the show of bank 0..3 (nothing is sent for an empty bank), then reads the banks again.
    bool eraseBank(int bank);
    // Renames the prop (the name is made safe for the prop) and reads the name back.
    bool setName(const std::string& name);
    // Makes the prop flash.
    void ping();
    // Sends a text as a command and logs the whole answer (the service dialog's command line). The
    // text is sent as typed, but only up to its first line end: one line is one command.
    bool sendCommandDebug(const std::string& command);

    // The error text of the last failed upload; "" when there is none.
    std::string getErrorText() const;
    // Set by the dialog once it showed the error text; cleared when a new error is stored.
    std::atomic<bool> errorShown{true};
    // Forgets the error text (the user saw it and deselected the prop).
    void clearError();
    // How the last upload ended.
    UploadOutcome uploadOutcome;
    // The last bank list asked for did not come: the banks shown are those known before.
    std::atomic<bool> banksUnknown{false};
    // The last refresh found the prop silent.
    std::atomic<bool> notResponding{false};

    // Upload state for the dialogs.
    std::atomic<int32_t> progress{-1};  // 0..100 while blocks go out; -1 while no upload runs
    std::atomic<bool> uploading{false};
    std::atomic<int32_t> uploadBank{0};
    std::atomic<int32_t> uploadSize{0};
    std::atomic<bool> active{false};
    std::atomic<bool> isNew{true};
    std::atomic<bool> selected{false};
    std::atomic<bool> waiting{false};

    // Blocks until every command handed to the worker has finished (tests, shutdown). Not the main
    // thread of a running program.
    void waitIdle();

    // Reads the bank lines of an "sd" answer ("<n>:<uid> <size> <extra>[<name>]", closed by "OK") into
    // the banks of `state`; an answer without its "OK" changes nothing. Lines of another form are
    // skipped. Any thread.
    static void parseBankList(const std::string& answer, KxMainVariables& state);

private:
    using Task = std::function<void()>;

    void parseHardwareInfo(const std::string& identification);
    // The reading steps; with deviceMutex_ held. loadName and loadBanks return whether the prop
    // answered (a refusal is an answer).
    void refreshLocked();
    bool loadName();
    void loadConfigData();
    bool loadBanks();
    // False when the prop did not answer or the bank's show could not be known.
    bool eraseBankLocked(int bank);

    // Worker thread bodies; each runs with deviceMutex_ held.
    void tPlayShow(int32_t playhead, int32_t showStart, int32_t showEnd, int32_t bank, int32_t brightness);
    void tStopShow();
    void tPing();
    void tImportQpoiSequence(int bankNumber, std::string name, const std::string& script, bool raw);
    // Writes blocks, each awaiting its "OK"; returns how many were acknowledged before the first that
    // was refused, not acknowledged in time or could not be written.
    std::size_t writeBlocksOfData(const std::vector<std::string>& blocks);

    // A user's command: queued on the worker when the port and the worker are free, else refused with
    // a status message (false). `work` runs with deviceMutex_ held and returns whether the prop answered;
    // an unanswered command is reported as not done.
    bool postCommand(const std::string& what, std::function<bool()> work);
    // The port is busy or the worker has work.
    bool isBusy();
    // False when the device is stopping and takes no more work.
    bool post(Task task);
    void tRun();
    void setError(const std::string& text);
    std::string send(const std::string& command);

    const std::shared_ptr<UsbFactorySettings> factorySettings_;

    std::mutex deviceMutex_;  // held for every exchange with the prop
    mutable std::mutex stateMutex_;
    KxMainVariables mainVariables_;  // guarded by stateMutex_
    std::string hardware_;           // guarded by stateMutex_
    std::string errorText_;          // guarded by stateMutex_
    std::atomic<bool> initialized_{false};

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Task> queue_;  // guarded by queueMutex_
    bool running_ = false;    // a task is being run; guarded by queueMutex_
    bool stopping_ = false;   // guarded by queueMutex_
    std::atomic<bool> abort_{false};
    std::atomic<bool> refreshQueued_{false};
    std::chrono::steady_clock::time_point lastBankRead_;  // main thread
    std::thread worker_;
};

}  // namespace bw
