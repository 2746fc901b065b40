#pragma once
// A QPOI image prop on a USB serial port, strict about what a real prop takes. Commands end in exactly
// "\n" (a "\r" before it makes another command, which the prop does not know); every received byte is
// recorded as it came. Answers, all as whole lines in one write:
// - "v": "QPOI_<type>_v<version>_<tag>\r\n".
// - "d": the four bank lines "1:<name>\r\n" .. "4:<name>\r\n" (an empty bank "2:"), nothing more; a prop
//   that does not list its empty banks (`listsEmptyBanks` off) sends only the lines of banks that hold
//   a show, and nothing at all when none does. The V3 models (types 48 and 80) answer only after
//   `v3BankListDelay`, longer than a V4 prop's.
// - "n" (firmware 0.36 and later): "MEM[kB]: <capacity>,<b1>,<b2>,<b3>,<b4>\r\n" in kB.
// - "e1".."e4": erase the bank, "OK\r\n". "e0": format, no answer; the prop then drops off the bus
//   (its port vanishes).
// - "w<bank>,<name>": "OK\r\n", then the show script as raw bytes, closed by its "*E" line (or by
//   `dataIdleEnd` of silence), then "OK\r\n" once stored. A refused write answers two error lines, since
//   the program reads two. A script that is not well formed (see isValidScript) is refused with "E4",
//   one that does not fit beside the other banks with "E7"; neither is stored. A prop unplugged while
//   it receives stores nothing.
// - "t<bank>,<offset>,<brightness>", "s0" (firmware 0.44 and later), "l0x<6 hex digits>": no answer.
//   The brightness is one of the levels 0, 51, .., 255; another play command is ignored.
// - "R55": restart into the boot loader on a new port.
// Anything else, and commands the firmware generation does not know, are ignored: no answer.
//
// The boot loader greets with "BOOT01\r\n" once the program opens its port, and takes Intel HEX records
// each ended by exactly one "\r" (recorded with the terminator as received). It answers "OK\r\n" to a
// valid record and `recordRefusal` ("ER\r\n" by default) to a record that is malformed, has a bad check byte,
// does not end in one "\r", writes below an address already written, or comes after the end-of-file record.
// After the end-of-file record the prop restarts into its application on a new port, with the version the
// image names (firmwareMarkIn) or else `versionAfterUpdate`.
//
// Every member may be called from any thread; the simulator answers on its own thread.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/DeviceSim.h"

namespace bw::devsim {

class QpoiSim final : public DeviceSim {
public:
    struct Options {
        int typeCode = 136;
        std::string version = "0.45";
        std::string tag = "A";
        int memoryKb = 8192;
        // A show upload also ends when no byte has come for this long (a script without "*E"). Far
        // longer than the program's thread may stall between two writes on a loaded machine, so that
        // only a program that stopped sending meets it.
        std::chrono::milliseconds dataIdleEnd{10'000};
        // The bank list has a line for every bank, or only for those that hold a show.
        bool listsEmptyBanks = true;
        // How long a V3 model takes to answer the bank list (a V4 prop answers at once).
        std::chrono::milliseconds v3BankListDelay{30};
        // What the boot loader sends once its port is opened ("" for a boot loader that never greets).
        std::string bootGreeting = "BOOT01\r\n";
        // The boot loader's answer to a record it refuses.
        std::string recordRefusal = "ER\r\n";
        // Faults of the restart: the prop ignores "R55" (it keeps running its application), or it
        // leaves the bus and its boot loader's port never appears.
        bool ignoreRestart = false;
        bool bootPortAppears = true;
        std::string versionAfterUpdate = "0.45";
    };

    // A show script the prop takes: lines ended by "\n" alone, "*L" and the number of lines (eight
    // digits) first, "*X" and the pixels per column second, "*E" last, and every line a command of the
    // script table ("*L" "*X" "*G" "*P" "*p" "*Z" "*S" "*J" with a number, "*K", "*E", or pixels "*" count
    // "," colour).
    static bool isValidScript(const std::string& script);
    // A well-formed script of exactly `size` bytes (at least 26), of pixel lines, for tests.
    static std::string makeScript(std::size_t size);

    struct Bank {
        std::string name;
        std::string script;  // the bytes that came after "w"
        int sizeKb = 0;
    };

    struct Play {
        bool playing = false;
        int bank = 0;
        long long offsetMs = 0;
        int brightness = 0;
    };

    QpoiSim() : QpoiSim(Options{}) {}
    explicit QpoiSim(Options options);
    ~QpoiSim() override;

    std::string identification() const;

    std::array<Bank, 4> banks() const;
    void setBank(int index, Bank bank);
    bool formatted() const;
    Play play() const;
    std::vector<std::string> ledColours() const;
    bool uploadInProgress() const;

    // Holding, for tests that watch an upload step by step: the prop takes the data of the next show
    // upload `pieceBytes` at a time and, after each piece (and before the first), reads nothing until it
    // is let go with takeNextPiece; once the whole show has come it waits once more before it stores
    // and confirms it. A held prop never ends the show for want of data. The writes of the program
    // meanwhile fill the line and stall.
    void holdShow(std::size_t pieceBytes);
    // Lets a held prop take its next piece, or store and confirm the show that has come whole.
    void takeNextPiece();
    // The held prop waits to be let go: it has taken every byte it was let take, or the whole show.
    bool holding() const;
    // Bytes of the running (or last) show upload's data received so far.
    std::size_t showBytesTaken() const;

    // Fault: the next `count` uploads are not confirmed after their data ("E3" instead of "OK").
    void refuseNextData(int count);
    // Misbehaviour: after its answer to the next command that begins with `prefix`, the prop sends
    // bytes without a pause and never stops (until the simulator goes or the program closes the port).
    // In the boot loader the prefix is matched against the records (":" for the next one), and the
    // stream is of "OK\r\n" lines nobody asked for.
    void streamAfter(std::string prefix);
    // Whether the endless stream has begun.
    bool streaming() const override;
    // Misbehaviour: the identification leaves this much later than asked (0: at once).
    void setIdentificationDelay(std::chrono::milliseconds delay);

    // The prop ignores "R55" from now on (or takes it again).
    void setIgnoreRestart(bool ignore);
    // The user switches the prop off and on: it leaves the bus and comes back on a new port running its
    // application, whatever it was doing.
    void powerCycle();

    // Boot loader.
    bool inBootLoader() const;
    // Every record received, with its terminator as it came, in order (refused ones included).
    std::vector<std::string> bootReceived() const;
    std::vector<std::string> bootRecords() const;  // valid records without terminator, in order of acceptance
    int bootRecordsRefused() const;
    bool bootFinished() const;  // the end-of-file record was accepted and the prop restarted
    // Fault: the next `count` records are refused although valid.
    void refuseNextRecords(int count);
    // Fault: once `count` records have been accepted, the boot loader answers no further record, as a
    // prop whose cable is about to be pulled (0: answers every record).
    void answerNoRecordAfter(int count);

private:
    void onBytes(std::string_view bytes) override;
    void onConnected() override;
    void onDisconnected() override;
    void onTick() override;
    void handleCommand(const std::string& line);
    void handleRecord(const std::string& record);
    void takeData();
    void finishData();
    void endHold();  // the prop takes what comes again
    bool versionAtLeast(double version) const;
    bool acceptRecord(const std::string& record);

    Options options_;
    std::array<Bank, 4> banks_;
    bool formatted_ = false;
    Play play_;
    std::vector<std::string> leds_;
    std::string input_;

    bool receiving_ = false;
    int uploadBank_ = 0;
    std::chrono::milliseconds uploadDelay_{0};  // the answer delay of the running write
    std::string uploadName_;
    std::string data_;
    std::chrono::steady_clock::time_point lastData_;
    std::size_t showTaken_ = 0;  // data bytes of the running (or last) upload
    std::size_t holdPiece_ = 0;  // 0: the prop takes shows at once; else the piece of a held show
    std::size_t dataStart_ = 0;  // the port's received count where the held show's data begins
    std::size_t allowed_ = 0;    // data bytes the held prop may take
    bool confirmHeld_ = false;   // a held show came whole and waits to be stored
    int refuseData_ = 0;
    std::string streamAfter_;  // empty: no endless stream armed
    bool streaming_ = false;
    std::size_t streamed_ = 0;  // bytes of the stream handed to the endpoint
    std::chrono::milliseconds identificationDelay_{0};

    bool boot_ = false;
    std::vector<std::string> received_;
    std::vector<std::string> records_;
    long long bootBase_ = 0;      // upper address bits from the last extended address record
    long long bootNextFree_ = 0;  // lowest address not yet written
    int recordsRefused_ = 0;
    int refuseRecords_ = 0;
    int answeredRecords_ = 0;    // 0: no limit
    bool bootFinished_ = false;  // the prop restarted after an accepted end-of-file record
    std::optional<std::chrono::steady_clock::time_point> restartDue_;
    bool powerCycleDue_ = false;
};

}  // namespace bw::devsim
