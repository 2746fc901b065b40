#pragma once
// A KX2 prop on a USB serial port, as the program sees it: text commands ending in "\n", answers of
// lines ending in "\r\n" closed by "OK" or an error line "E" + 1..12, identification by "v" (answered by
// the identification line alone), and show uploads either as raw-byte blocks ("fW ", 0x7F, a 16-bit
// length, the data, two check sums, LF; each acknowledged by "OK") or as hexadecimal text blocks
// ("fw " + hex) mapped to a bank by "sm".
//
// The prop is strict. The firmware date (the first eight digits of a firmware text longer than eight
// characters) decides its generation: from 20200520 it takes only raw-byte uploads, before that (or
// without a date) only hexadecimal ones; the other kind's commands are unknown to it (E1). A command
// line is everything before "\n": a line with a CR or other control character, or an empty one, is an
// unknown command. Upload pieces must have the exact sizes (1024 data bytes or hexadecimal characters,
// the last one the rest), hexadecimal text is lower case, header numbers have no leading zeros, and a
// show whose data does not carry the uid of its header is refused (E4) and not stored.
//
// Every member may be called from any thread; the simulator answers on its own thread.

#include <functional>
#include <string>
#include <string_view>

#include "devsim/DeviceSim.h"
#include "devsim/KxProp.h"

namespace bw::devsim {

class Kx2Sim final : public DeviceSim {
public:
    struct Options {
        KxProp::Options prop;
        std::string hardware = "KX2";
        std::string serial = "0001";
        // The firmware text of the identification; its first eight digits are the firmware date, which
        // chooses the upload format (raw-byte blocks from 20200520).
        std::string firmware = "20200520a";
    };

    Kx2Sim() : Kx2Sim(Options{}) {}
    explicit Kx2Sim(Options options);
    ~Kx2Sim() override;

    // The identification answer to "v".
    std::string identification() const;

    // A copy of the prop's state (banks, shows, parameters, play state, pings).
    KxProp prop() const;
    // Changes the prop's state (for fixtures: shows already stored, other parameters).
    void editProp(const std::function<void(KxProp&)>& edit);

    // Raw-byte blocks received with valid framing, and of them those refused.
    int blocksReceived() const;
    int blocksRefused() const;
    // Fault: the next `count` raw-byte blocks are refused as if their check sums were wrong.
    void refuseNextBlocks(int count);
    // Fault: the `ordinal`-th raw-byte block from now on (1: the next) is taken but never acknowledged.
    void withholdAck(int ordinal);
    // Fault: the next command that begins with `prefix` is lost on the line: the prop neither carries
    // it out nor answers it. A late answer, when a test wants one, is sent with sendUnasked.
    void loseNext(std::string prefix);

    // Misbehaviour: the prop answers the next command that begins with `prefix` with parameter lines
    // that never end, kept a little ahead of what the program reads, until stopStreaming.
    void streamAfter(std::string prefix);
    void stopStreaming();
    bool streaming() const override;

    // The firmware date the identification carries; -1 without one.
    int firmwareDate() const;
    // The prop takes raw-byte uploads (and no hexadecimal ones).
    bool takesRawUpload() const { return firmwareDate() >= 20200520; }

    // The raw-byte block framing for `data` (what the program sends), for tests.
    static std::string frameBlock(std::string_view data);

private:
    void onBytes(std::string_view bytes) override;
    void onDisconnected() override;
    void onTick() override;
    bool takeBlock();  // with mutex_ held; false when the buffer holds no whole block yet
    void answer(const KxProp::Answer& answer, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    KxProp::Answer execute(const std::string& line);

    Options options_;
    KxProp prop_;
    std::string input_;
    int blocks_ = 0;
    int refused_ = 0;
    int refuseNext_ = 0;
    int withholdIn_ = 0;  // blocks to go until the one whose acknowledgement is withheld; 0: none
    std::string loseNext_;
    std::string streamAfter_;
    bool streaming_ = false;
    std::size_t streamed_ = 0;  // bytes sent, as of the stream's start, and streamed since
};

}  // namespace bw::devsim
