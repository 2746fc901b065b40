#pragma once
// One QPOI image prop connected directly to a USB serial port. Through it the program learns the
// prop's model and firmware, reads the names and sizes of its four show banks and its memory, uploads
// a show script into a bank, erases a bank or formats the prop, starts and stops playback in step with
// the timeline, flashes the prop's LEDs so the user can tell props apart, and updates its firmware
// through the prop's boot loader.
//
// The device registry creates it on its scan thread from the identification answer and owns it; the
// prop's handle forwards the dialogs' and the upload manager's requests and reads the state below
// every frame.
//
// Threads. Operations that talk to the prop for longer than a moment run on threads the device owns
// (see DeviceWorkers); the starters, called on the main thread, only check, set fields and start a
// thread. A worker holds `deviceMutex` for its whole run and marks the port busy; a starter starts
// nothing while the port is busy. `refresh` runs on the scan thread and only when it gets the mutex at
// once, so that it never reads an operation's answers. The plain state
// values are atomics; the bank list, the error text and the firmware-update fields are behind a small
// lock of their own. No call on the main thread waits for the prop, but for one bounded case: a Cancel
// that meets the restart command on its way out (see cancelUpdate).
//
// Waits. Every read of the prop has a deadline (Timing). A prop that stays silent past it frees its
// port, and the operation ends with an error text for the user instead of hanging.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/DeviceDeadlines.h"
#include "comm/DeviceWorkers.h"
#include "comm/FirmwareConfig.h"
#include "comm/SerialDevice.h"
#include "comm/UploadOutcome.h"
#include "core/FormatedPageData.h"

namespace bw {

struct QpoiBank {
    std::string name;
    int32_t size = -1;  // kB as the prop reports it; -1 while not read

    bool operator==(const QpoiBank&) const = default;
};

class QpoiDevice : public SerialDevice {
public:
    // How long the device waits for the prop. The defaults fit the slowest legitimate prop; tests
    // shorten them.
    struct Timing {
        // An upload's two confirmations and an erase's answer. Storing the last piece of a large show or
        // erasing a bank of flash takes seconds; a prop silent for this long is taken for dead.
        std::chrono::milliseconds answerLine{deadlines::QPOI_STORE_CONFIRMATION};
        // The upload's second confirmation when the prop stopped taking the show's bytes: it stores
        // nothing then, so there is nothing to wait for.
        std::chrono::milliseconds stalledAnswer{deadlines::QPOI_STALLED_CONFIRMATION};
        // The boot loader's answer to one firmware record; it answers within a second.
        std::chrono::milliseconds bootAnswer{1'000};
        // From the restart command until the boot loader has greeted on its own port.
        std::chrono::milliseconds bootloaderStart{deadlines::QPOI_BOOTLOADER_START};
        // A short answer (bank list, memory) is what the prop has sent once a pause after the request is
        // over (AbstractSerial::pauseForAnswer): the bytes waiting then, and those still arriving while
        // they are read. A prop that keeps sending is cut off after this long (and
        // AbstractSerial::SHORT_ANSWER bytes).
        std::chrono::milliseconds shortAnswer{1'000};
        // Called, when set, by the worker that asks for the restart into the boot loader, once it has
        // decided to write the command and before it writes it; an end of the wait that comes meanwhile
        // waits for it to return. Tests hold the worker there to place a Cancel.
        std::function<void()> beforeRestartCommand;
    };

    // The pauses between a short request and the read of its answer. A prop answers within a few
    // milliseconds; the V3 models (types 48 and 80) need longer for their bank list.
    static constexpr std::chrono::milliseconds ANSWER_PAUSE{10};
    static constexpr std::chrono::milliseconds V3_BANK_LIST_PAUSE{50};
    // A memory answer that is missing or malformed is asked for this many more times.
    static constexpr int MEMORY_RETRIES = 3;

    // Answers "E" to the same firmware record this many times in a row and the update gives up.
    static constexpr int MAX_RECORD_RESENDS = 10;
    // The upload writes the script in writes of this many bytes, so that its progress moves with them.
    static constexpr std::size_t PROGRESS_CHUNK = 4096;

    // Result pages of a firmware update: the page and whether it reports a failure. Called on the
    // thread that reports (an update thread, the scan thread or the main thread).
    using UpdateReport = std::function<void(FormatedPageData page, bool failed)>;

    // `identification` is the whole answer the registry read after its "v" probe.
    QpoiDevice(std::shared_ptr<AbstractSerial> port, const std::string& identification,
               std::shared_ptr<FirmwareConfig> firmwareConfig);
    ~QpoiDevice() override;

    void setTiming(const Timing& timing) { timing_ = timing; }

    // ---- SerialDevice ----
    bool isInitialized() override { return initialized.load(); }
    // When the port is open and no operation holds it: pauses 10 ms, reads the banks (and memory),
    // marks the device initialised. Scan thread.
    void refresh() override;
    std::string getDescription() override;
    // True once after `changed` was set, or when the progress moved since the last call.
    bool takeChanged() override;
    // From firmware 0.44 on: starts the play bank's show, or stops it. Earlier firmware knows neither.
    void playShow() override;
    void stopShow() override;
    bool isWaitingForBootloader() override { return waitingForBootloader.load(); }
    // Scan thread, before the registry drops the device: a firmware update that was under way
    // (1..99 %) reports "Error, device is disconnected"; a running upload fails as "disconnected".
    void onDisconnected() override;
    // A V4 prop whose firmware is known and older than the package's.
    bool isFirmwareOutdated() override;

    // ---- operations ----
    // Starts an upload of the show script into bank 0..3. A show that does not fit beside the other
    // banks sets the "too big" error text and sends nothing. `size` is the upload manager's size figure.
    void uploadSequence(int bank, const std::string& name, std::shared_ptr<const std::string> data,
                        int32_t size);
    // The same with a copy of the script.
    void uploadSequence(int bank, const std::string& name, const std::string& data, int32_t size);
    // Erases bank 0..3; any other index does nothing. Never formats.
    void eraseBank(int bank);
    // Formats the prop's memory. The prop then leaves the bus; the device stays busy until dropped.
    void eraseAll();
    // Flashes the prop's LEDs twice.
    void ping();
    // Operations whose threads have not ended yet (a starter that refuses starts none).
    int runningOperations() const { return workers_.running(); }
    // Capacity test: the show of `size` fits into `bank` beside the shows of the other three banks.
    // True while the capacity is unknown.
    bool hasSpaceFor(int32_t size, int bank) const;

    std::string getModelName() const;
    bool isV4Model() const;
    bool isV3Model() const;
    // "v" and the firmware version.
    std::string getFirmwareText() const;

    // Parses the identification answer "QPOI_<type>_v<version>_<tag>": exactly four pieces, else the
    // model and version stay unknown.
    void parseHardwareInfo(const std::string& answer);
    // Reads the bank list, one line per bank the prop lists (those it leaves out stay empty), and, from
    // firmware 0.36 on, the memory: a memory answer that is missing or malformed is asked again, up to
    // MEMORY_RETRIES times. Worker or scan thread.
    void loadBanks();
    // Asks for the memory answer once; false when it is missing or malformed. Worker or scan thread.
    bool loadMemory();

    // The bank names of a bank list answer ("1:<name>" .. "4:<name>"; other lines are ignored).
    static std::array<QpoiBank, 4> parseBankList(const std::string& answer);
    // The figures of a memory answer "MEM[kB]: <capacity>,<b1>,..": a figure that is not a number is
    // -1; nothing when the answer lacks the prefix.
    struct MemoryInfo {
        std::optional<int32_t> capacity;
        std::vector<int32_t> bankSizes;  // at most four
    };
    static std::optional<MemoryInfo> parseMemory(const std::string& answer);

    // ---- firmware update ----
    // Main thread. Checks the image (Intel HEX: every record well formed, an end record last) and, when
    // the port is free, has a worker ask the prop to restart into its boot loader ("R55"); it never
    // waits for the port. Failures of the checks are reported at once as pages: "Error, device is
    // busy", "Error, firmware file is empty", "Error, firmware file is damaged"; a restart command the
    // port does not take ends the wait with "Error, cannot write data" (or "Error, device is
    // disconnected") from the worker.
    void setUpdateFw(const std::string& image, const std::string& fileName, UpdateReport report);
    // Scan thread: the boot loader's port, found after "R55". Takes it in place of the old port, marks
    // it busy for the update's run and starts sending the image. Does nothing once the wait has ended.
    void updateFw(std::shared_ptr<AbstractSerial> bootPort);

    // ---- the wait for the boot loader (every end but updateFw reports its cause as a failed page,
    // frees the application's port and clears waitingForBootloader, so the registry may drop the
    // device once its port has gone) ----
    // Scan thread, every pass while the device waits: ends the wait once Timing::bootloaderStart has
    // passed since "R55" went out (never before); true when it did. `ownPortListed`: the application's
    // port is still there.
    bool checkBootloaderWait(bool ownPortListed);
    // Scan thread: a new prop port appeared while the device waited and said nothing; if the wait runs
    // out, the boot loader is reported as silent rather than missing.
    void noteSilentBootPort();
    // Scan thread: a new port greeted with something else than the boot loader's "BOOT01".
    void refuseBootGreeting(const std::string& greeting);
    // Scan thread: a QPOI application turned up while this device's own port had gone: the prop was
    // restarted (power-cycled) without entering its boot loader.
    void applicationReturned();
    // Main thread: the user gave up waiting; nothing is reported. Once it has returned the restart
    // command never reaches the prop: one still waiting for room in the line is given up (within
    // kit::serial::GIVE_UP_SLICE), and only one whose first bytes are already out is waited for (at
    // most the port's write deadline), so that no torn command is left on the line.
    void cancelUpdate();
    // The page shown while the update runs; while the prop has not yet restarted into its boot loader
    // it says so (BOOTLOADER_WAIT_TEXT).
    FormatedPageData getUpdateInfoPage() const;
    static constexpr const char* BOOTLOADER_WAIT_TEXT =
        "Waiting for the QPOI device to restart into its bootloader...";
    static constexpr float UPDATE_WAIT_GAP = 20;
    // "" before an update; "Uploading FW <p>%" from then on.
    std::string getStatusText() const;

    static FormatedPageData makeErrorPage(const std::string& title, const std::string& detail = {});
    static FormatedPageData makeSuccessPage(const std::string& title, const std::string& detail);

    // ---- state read and set by the handle (main thread) and written by the workers ----
    std::atomic<bool> updateMark{false};
    std::atomic<int32_t> typeCode{-1};
    std::atomic<int32_t> memorySize{-1};  // kB
    std::atomic<int32_t> progress{-1};    // 0..100 while uploading; -1 idle
    std::atomic<bool> uploading{false};
    std::atomic<bool> formatStarted{false};
    std::atomic<int32_t> uploadSize{0};
    std::atomic<int32_t> uploadBank{0};
    std::atomic<bool> active{false};
    std::atomic<bool> isNew{true};
    std::atomic<bool> errorShown{false};
    std::atomic<int32_t> updateProgress{-1};
    std::atomic<bool> initialized{false};
    std::atomic<bool> waiting{false};
    std::atomic<bool> waitingForBootloader{false};
    std::atomic<float> firmwareVersion{0.0f};
    std::atomic<bool> selected{false};
    // How the last upload ended.
    UploadOutcome uploadOutcome;

    std::array<QpoiBank, 4> getBanks() const;
    // The pending error message for the upload dialog ("" when none).
    std::string getErrorText() const;
    void setErrorText(const std::string& text);

private:
    void tUploadSequence(int number, std::string name, const std::string& data);
    // Writes the show's bytes after the prop's first "OK", keeping `progress` at what the prop took;
    // false when a write failed or the prop stopped taking bytes.
    bool writeShowData(AbstractSerial& port, const std::string& data);
    void tEraseBank(int number);
    void tPlayShow(int number);
    void tBlink();
    // Writes the restart command unless the wait was given up meanwhile; starts the wait's clock.
    // Decides and writes under restartMutex_, and gives the write up when the wait ends meanwhile.
    void tRequestRestart();
    void tUpdateFw();
    void startPlayThread(int number);
    enum class RecordAnswer { ACKNOWLEDGED, REFUSED, SILENT, GARBLED, UNASKED, PORT_LOST };
    // Waits for the boot loader's answer to one record (see BootAnswer), at most Timing::bootAnswer.
    RecordAnswer waitRecordAnswer(AbstractSerial& port, int& errors);
    // Ends the wait for the boot loader; reports `failure` unless it is empty. Returns once no restart
    // command can go out any more (see cancelUpdate); the application's port is free again by then.
    void endBootloaderWait(const std::string& failure);
    // A greeting is shown up to this many characters.
    static constexpr std::size_t MAX_SHOWN_GREETING = 24;
    void report(const FormatedPageData& page, bool failed);
    // Ends the update's run: frees the boot loader's port and the package.
    void finishUpdate(AbstractSerial& port);
    // The answer to the request just written: after the pause for it (AbstractSerial::pauseForAnswer),
    // what is waiting in the port and what keeps arriving while it is read. Bytes that come later stay
    // in the port, and the next request drops them.
    std::string readShortAnswer(AbstractSerial& port, const std::string& command,
                                std::chrono::milliseconds pause) const;
    // The boot loader's port is drained for at most this long before the first record.
    static constexpr std::chrono::milliseconds DRAIN_TIME{1000};
    // Drops what is waiting (logged), then writes the command and "\n"; the bytes written.
    static std::size_t sendCommand(AbstractSerial& port, const std::string& command);
    // The command as sendCommand writes it.
    static std::string commandLine(const std::string& command) { return command + "\n"; }

    Timing timing_;
    std::mutex deviceMutex_;
    // Held by the restart worker from its decision to the end of its write, and by every end of the wait
    // for the boot loader while it frees the port, so that no end lets the restart command out after it.
    // Lock order: deviceMutex_, then restartMutex_, then stateMutex_.
    std::mutex restartMutex_;
    mutable std::mutex stateMutex_;  // guards the members below
    std::array<QpoiBank, 4> banks_;
    std::string errorText_;
    UpdateReport updateReport_;
    std::string updateFileName_;
    std::vector<std::string> updateLines_;
    std::chrono::steady_clock::time_point bootDeadline_;  // the wait for the boot loader ends here
    bool silentBootPort_ = false;                         // a port appeared during the wait, silent
    // Held from "R55" to the update's end, so that no firmware import replaces the package meanwhile.
    std::unique_ptr<FirmwareConfig::UpdateGuard> updateGuard_;
    int32_t reportedProgress_ = -1;  // main thread
    DeviceWorkers workers_;          // last: joined before the members above go
};

}  // namespace bw
