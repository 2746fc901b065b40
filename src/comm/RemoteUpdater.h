#pragma once
// The firmware updater of one wireless remote controller: it writes a new application into the remote
// itself while the remote runs its boot loader, and, through the remote's radio, into a prop that the
// user has put into its update mode (a KX1 prop, a KX1 cube, a KX2 prop or the KX chip of a QPOI prop).
//
// Owned by its RemoteDevice, created in the remote's constructor and living as long as it. The wizard
// reaches it through the remote's `updater` member.
//
// How the wizard drives it (main thread):
//   Remote controller (kind 0), the remote in its boot loader (`bootMode` set):
//     updateRemoteFw(image, file name, page callback)  ->  the I/O thread sends the image record by
//     record; `step` rises 0..100; the page callback ends it.
//   A paired prop (kinds 1, 2, 3, 5):
//     prepareUpdateSlaveFw(page callback, kind, keep uid)  ->  update mode on, search for the prop;
//     `getFoundUid()` turns non-empty when a prop answers, `uidLost` when it went away;
//     startSlaveUpdate(bootloader callback)   the package's images, chosen by the prop's boot loader;
//       or setSlaveFirmware(image, file name) an image the user chose, sent unchanged;
//     the bootloader callback: a boot loader updater was installed; the wizard asks the user to restart
//     the prop, then uploadBootloader() continues with the application;
//     the page callback ends it.
//   cancel() ends whatever runs (the update mode is left, the queue is unblocked); it reports nothing.
//   `step` is -1 when idle, else the progress 0..100; `isDone()` tells that a result page was reported,
//   `getResult()` hands out that page again; getUpdateFilePage() is the page shown while it runs.
// Every update ends with exactly one page (failed or not) unless it was cancelled, and after its end
// the remote's queue takes ordinary commands again.
//
// Threads. The starters and cancel() run on the main thread, the getters on any thread; the remote's
// I/O thread calls testBootResponse (every answer line), updateFwLoop (whenever its queue is empty) and the
// answer handler of the updater's own commands; remoteDisconnected runs on the device scan thread.
// The page and bootloader callbacks run on the I/O thread, or at once on the calling thread when an
// update is refused before it starts; they must accept a call from another thread. `step`, `bootMode`
// and `uidLost` are atomics; texts, images and callbacks are behind the updater's mutex, which is never
// held while a callback runs or the thread pauses. Pauses wake up when the update is cancelled or the
// updater is destroyed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/FirmwareConfig.h"
#include "comm/RemoteCmdList.h"
#include "core/FormatedPageData.h"

namespace bw {

class AbstractSerial;
class RemoteCmdQueue;

class RemoteUpdater {
public:
    using Clock = std::chrono::steady_clock;
    // The page that ends an update and whether it reports a failure.
    using PageCallback = std::function<void(FormatedText page, bool failed)>;
    // A prop's new boot loader is installed; the prop must be restarted before the application follows.
    using BootloaderCallback = std::function<void()>;

    // The waits of an update. The defaults are what the devices need; tests shorten them.
    struct Timing {
        // The remote's boot loader acknowledges a record within this time, or the update fails.
        std::chrono::milliseconds recordAck{100};
        // Before the remote is told to restart after its last record.
        std::chrono::milliseconds restartPause{100};
        // Between two searches for a prop in update mode.
        std::chrono::milliseconds searchPause{500};
        // After the prop's boot loader was prepared, after the last block and after the test start:
        // the prop writes its flash meanwhile.
        std::chrono::milliseconds flashPause{100};
        // Before each data block after the first.
        std::chrono::milliseconds blockPause{70};
        // A paired-prop update that has sent a command and heard nothing for this long has lost its
        // way (its command was dropped, its answer never came back): it ends with a failed page.
        std::chrono::milliseconds watchdog{30'000};
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };

    // What the remote gives its updater.
    struct Links {
        std::shared_ptr<AbstractSerial> port;     // the remote's port, for the boot loader's records
        std::shared_ptr<RemoteCmdQueue> queue;    // blocked while an update runs
        std::shared_ptr<FirmwareConfig> package;  // may be empty: no package image is then found
        std::function<std::string()> remoteUid;   // the remote's own identifier; "" while unknown
        std::function<void(const std::string&)> refreshSlaveFirmware;  // a prop's update ended
        std::function<void()> remoteNotResponding;                     // marks the remote as not responding
    };

    // A step answered wrongly is sent again this many times before the update fails.
    static constexpr int MAX_RETRIES = 10;
    // Bytes of image per data block of a paired prop.
    static constexpr std::size_t BLOCK_SIZE = 192;
    // The largest image accepted: a prop's application and the remote's HEX text. Anything larger is no
    // firmware for these devices and is refused before the update starts.
    static constexpr std::size_t MAX_PROP_IMAGE = 1u << 20;
    static constexpr std::size_t MAX_REMOTE_IMAGE = 8u << 20;

    explicit RemoteUpdater(Links links);
    RemoteUpdater(Links links, Timing timing);
    // Wakes a pause of the I/O thread. The remote joins its I/O thread before the updater goes.
    ~RemoteUpdater();
    RemoteUpdater(const RemoteUpdater&) = delete;
    RemoteUpdater& operator=(const RemoteUpdater&) = delete;

    // Before any update starts.
    void setTiming(Timing timing);
    // Stops every update and wakes a pause of the I/O thread, without a page. The remote calls it before
    // it joins its I/O thread; the updater takes no further work afterwards.
    void close();

    // ---- state read by the wizard and the remote's status (any thread) ----
    // -1 when no update runs; 0..100 the progress of the running update.
    std::atomic<int> step{-1};
    // The remote's last "minfo" answer came from its boot loader.
    std::atomic<bool> bootMode{false};
    // A prop that had been found is gone, or a prop answered with an invalid identifier. A prop that is
    // found again is not connected until the user starts again.
    std::atomic<bool> uidLost{false};
    // The identifier (hexadecimal text as the remote gave it) of the prop found in update mode; "" when
    // none.
    std::string getFoundUid() const;
    // A result page has been reported since the last start.
    bool isDone() const { return done_.load(); }
    // The page of the last ended update and whether it reported a failure; nothing before the first
    // end and after a new start.
    std::optional<std::pair<FormatedText, bool>> getResult() const;

    // ---- the remote controller itself ----
    // I/O thread, for every line read while an answer is collected (line end included): recognises the
    // boot loader's short answer to "minfo" ("BO", "E1", "E2", "E4").
    void testBootResponse(const std::string& command, const std::string& line);
    // Main thread. Checks the image (not empty, not too large, every record well formed with its check
    // byte, the end record last) and only then blocks the queue and leaves the image for the I/O
    // thread. A refused image, or a start while an update runs, is reported at once as a failed page.
    void updateRemoteFw(const std::string& image, const std::string& fileName, PageCallback callback);
    // I/O thread, whenever the queue is empty: sends a pending remote image (the whole image in this one
    // call), drains the boot loader's chatter, and watches a paired-prop update that lost its way.
    void updateFwLoop();
    // Scan thread: the remote's port vanished. An update under way (1..99 %) reports its failure.
    void remoteDisconnected();

    // ---- a paired prop ----
    // Main thread. Switches the remote into its update mode ("ufwon") and starts the search for a prop.
    // `keepUid` keeps the prop found before (the user retries). Without the remote's identifier, or
    // while an update runs, only a failed page is reported.
    void prepareUpdateSlaveFw(PageCallback callback, int kind, bool keepUid);
    // Main thread. Updates the found prop with the package's images.
    void startSlaveUpdate(BootloaderCallback callback);
    // Main thread. Updates the found prop with an image the user chose. An empty or too large image is
    // refused with a failed page and ends the update mode.
    void setSlaveFirmware(const std::string& image, const std::string& fileName);
    // Main thread. After the bootloader callback: reconnects the restarted prop and goes on with the
    // application.
    void uploadBootloader();
    // Main thread or I/O thread: ends the paired-prop update ("ufwoff", queue unblocked, the prop's
    // information read again). Nothing is reported.
    void endOfUpdateSlaveFw();
    // Main thread: stops whatever update runs, the remote's or a prop's, without a page.
    void cancel();

    // I/O thread: the answer handler of every command the updater sends.
    void updateSlaveFw(const RemoteCmdList& answer);

    // The page shown while an update runs: its title and the image's file name.
    FormatedText getUpdateFilePage() const;
    static FormatedText makeFailedPage(const std::string& title, const std::string& detail);
    // The title of a paired prop's failed page for the title its success would have had: "The update of
    // the application has failed!" for "... has been finished!", so that a failure never reads as done.
    static std::string failureTitle(const std::string& finishText);
    static FormatedText makeSuccessPage(const std::string& title, const std::string& detail);

    // The image cut into blocks of BLOCK_SIZE bytes, each in Base64 without padding.
    static std::vector<std::string> makeBlocks(const std::string& image);
    // Whether a test result text reports a passed test.
    static bool isTestPassed(const std::string& value) { return value.find("0x90") != std::string::npos; }

    // The wait for one record's acknowledgement. `readWaiting` returns the bytes that have arrived
    // (possibly none); `pending` holds bytes left over from the last record, which came after its
    // answer and so make this answer UNASKED (it is emptied). An "OK" line read in a pass
    // counts even when the clock has run past the limit in that pass: only a pass without it fails.
    // `stop`, when given, ends the wait early without an acknowledgement.
    struct AckResult {
        bool acknowledged = false;
        int otherLines = 0;         // lines before the answer that were not "OK"
        bool unasked = false;       // bytes nobody asked for (see BootAnswer): the boot loader streams
        bool sawErrorLine = false;  // one of the other lines began with "E": the record was refused
    };
    static AckResult awaitAcknowledgement(const std::function<std::string()>& readWaiting,
                                          const std::function<Clock::time_point()>& now,
                                          Clock::time_point written, std::chrono::milliseconds limit,
                                          std::string& pending, const std::function<bool()>& stop = {});

private:
    enum class Phase { Idle, Remote, Prop, PropBootloaderDone };

    Timing timing() const;
    void sendRemoteImage(std::vector<std::string> lines);
    // Reads and logs what waits on the port, for at most DRAIN_TIME and AbstractSerial::LONG_ANSWER
    // bytes; true when the port was still sending then.
    static bool logDrained(AbstractSerial* port);
    static constexpr std::chrono::milliseconds DRAIN_TIME{1000};
    static constexpr std::size_t DRAIN_LOGGED = 4096;  // bytes of the drained text that are logged
    void finishRemote(int repeats);
    // Ends the remote's own update with a failed page (see report), the updater idle before it is told.
    void failRemote(const FormatedText& page, int repeats);

    // Queues an updater command whose answer comes back to updateSlaveFw. `run` is the run the sender
    // works for (-1: the current one); a run that has ended sends nothing.
    void sendCommand(const std::string& text, int run = -1);
    void retryOrFail(const RemoteCmdList& answer, const FormatedText& failedPage);
    // Ends the paired-prop update of `run`; false when that run has ended already.
    bool endRun(int run);
    // Ends the run and reports the page; nothing when the run has ended already.
    void failProp(const FormatedText& page, int run);
    // Once per update: later reports of the same update are dropped.
    void report(const FormatedText& page, bool failed);
    // Records the update's page and gives its receiver; empty when the update reported already.
    PageCallback takeReceiver(const FormatedText& page, bool failed);
    // False when the run ended meanwhile (cancel, destruction).
    bool pause(std::chrono::milliseconds duration, int run);
    // Replaces the blocks; false for an empty image.
    bool loadSlaveFirmware(const std::string& image);
    // The steps of a paired-prop update, each the handler of one command's answer (updateSlaveFw
    // chooses it). I/O thread.
    struct PropAnswer;
    void onUpdateModeOn(const PropAnswer& reply);       // "ufwon": search for the prop
    void onSearch(const PropAnswer& reply);             // "ufwcmd 0,0": a prop found, or search again
    void onConnected(const PropAnswer& reply);          // "ufwcmd 1,": read the processor id
    void onCpuId(const PropAnswer& reply);              // "ufwcmd 9,": the prop's kind checked
    void onBootloaderVersion(const PropAnswer& reply);  // "ufwcmd 10,": then chooseImage
    void onAppAddress(const PropAnswer& reply);         // "ufwcmd 4,": where the image goes
    void onBootloaderReset(const PropAnswer& reply);    // "ufwcmd 3,": the first block
    void onBlockWritten(const PropAnswer& reply);       // "ufwcmd 8,": the next block, or the test
    void onTestStarted(const PropAnswer& reply);        // "ufwcmd 5,": ask for the test's result
    void onTestResult(const PropAnswer& reply);         // "ufwcmd 6,": the end, or the boot loader round
    // The image for the prop's boot loader version: a boot loader updater or the application.
    void chooseImage(uint32_t version);
    void sendBlock(uint32_t index, uint32_t address);
    std::string uidText() const;
    void touch();
    // A new round of image, title and prop readings; with mutex_ held.
    void startRound(const std::string& title, const std::string& finish);

    const Links links_;
    Timing timing_;

    std::atomic<Phase> phase_{Phase::Idle};
    std::atomic<int> run_{0};  // the number of the current run; answers of an earlier run are ignored
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelRemote_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> waitingForUser_{false};  // a prop was found and nothing is to be sent
    std::atomic<int64_t> lastActivity_{0};     // Clock ticks of the last command or answer
    int handlerRun_ = -1;                      // I/O thread: the run of the answer being handled

    mutable std::mutex mutex_;  // guards the members below
    PageCallback pageCallback_;
    BootloaderCallback bootloaderCallback_;
    std::optional<std::pair<FormatedText, bool>> result_;
    std::string foundUid_;
    std::vector<std::string> remoteLines_;
    std::vector<std::string> blocks_;
    std::string fileName_;
    std::string title_;
    std::string finishText_;
    bool searching_ = false;  // a search command is on its way; the next answer decides
    bool updateStarted_ = false;
    bool bootloaderUpload_ = false;
    int kind_ = -1;
    uint32_t cpuId_ = 0;
    uint32_t bootloaderVersion_ = 0;
    uint32_t appAddress_ = 0;
    uint32_t sentBlocks_ = 0;
    int retryCount_ = 0;
    // Held from the start to the end of an update, so that no package import replaces its images.
    std::unique_ptr<FirmwareConfig::UpdateGuard> guard_;

    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
};

}  // namespace bw
