#pragma once
// A QPOI image prop on a USB serial port: identification "v" ("QPOI_<type>_v<version>_<tag>"), the
// bank list "d", the memory answer "n" ("MEM[kB]: " capacity and four bank sizes), erase "e<n>"
// (0 formats), the show upload "w<bank>,<name>" (accepted with "OK", then the show script as raw
// bytes, confirmed with "OK" once its closing "*E" line has come), play "t", stop "s0", LED colours
// "l0x......" (unanswered), and "R55", which restarts the prop into its boot loader.
//
// The boot loader appears on a new port (portPath() changes, the old port vanishes), greets with
// "BOOT01\r\n" when the program opens it, and takes Intel HEX records ended by "\r", answering "OK\r\n"
// to a valid record and "ER\r\n" to an invalid one.
//
// Every member may be called from any thread; the simulator answers on its own thread.

#include <array>
#include <chrono>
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
        // A show upload also ends when no byte has come for this long (a script without "*E").
        std::chrono::milliseconds dataIdleEnd{300};
        std::string bootGreeting = "BOOT01\r\n";
    };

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

    // Fault: the next `count` uploads are not confirmed after their data ("E3" instead of "OK").
    void refuseNextData(int count);

    // Boot loader.
    bool inBootLoader() const;
    std::vector<std::string> bootRecords() const;  // valid records, in order of acceptance
    int bootRecordsRefused() const;
    bool bootFinished() const;  // the end-of-file record was accepted
    // Fault: the next `count` records are refused although valid.
    void refuseNextRecords(int count);

private:
    void onBytes(std::string_view bytes) override;
    void onConnected() override;
    void onDisconnected() override;
    void onTick() override;
    void handleCommand(const std::string& line);
    void handleRecord(const std::string& record);
    void takeData();
    void finishData();

    Options options_;
    std::array<Bank, 4> banks_;
    bool formatted_ = false;
    Play play_;
    std::vector<std::string> leds_;
    std::string input_;

    bool receiving_ = false;
    int uploadBank_ = 0;
    std::string uploadName_;
    std::string data_;
    std::chrono::steady_clock::time_point lastData_;
    int refuseData_ = 0;

    bool boot_ = false;
    std::vector<std::string> records_;
    int recordsRefused_ = 0;
    int refuseRecords_ = 0;
    bool bootFinished_ = false;
};

}  // namespace bw::devsim
