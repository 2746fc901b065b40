#pragma once
// What a boot loader has said to the one firmware record just written to it. The boot loaders of the
// QPOI chip and of the remote controller answer each record with one line: "OK" takes the record; a
// line that begins with "E" ("ER", "ERROR", "E3") refuses it. Other short lines may come before the
// answer (a boot loader's chatter) and are counted.
//
// A boot loader answers nothing it was not asked: bytes after the answer line, a line longer than any
// answer, or more chatter than one record ever gets, are data nobody asked for. Such a boot loader is
// not answering the records (it streams), so an "OK" among its bytes proves nothing, and the update
// must fail instead of counting it.
//
// One object per record. Any thread, one at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace bw {

class BootAnswer {
public:
    enum class Verdict {
        PENDING,       // no answer line yet
        ACKNOWLEDGED,  // "OK"
        REFUSED,       // a line beginning with "E", where such a line refuses
        UNASKED,       // bytes nobody asked for: the boot loader streams
    };
    // Whether an "E" line refuses the record. The remote controller's boot loader may send such a line
    // before its "OK"; for it an "E" line is chatter.
    enum class ErrorLines { REFUSE, CHATTER };

    // The longest answer or chatter line, line end included (bytes).
    static constexpr std::size_t MAX_LINE = 64;
    // The most chatter lines one record gets.
    static constexpr int MAX_CHATTER = 8;

    explicit BootAnswer(ErrorLines errorLines) : errorLines_(errorLines) {}

    // Takes the bytes that arrived; the verdict so far. Once the verdict is ACKNOWLEDGED or REFUSED, a
    // further byte turns it into UNASKED; UNASKED stays.
    Verdict feed(std::string_view bytes);
    Verdict verdict() const { return verdict_; }
    // Lines that were neither the answer nor past it.
    int chatterLines() const { return chatter_; }
    // One of them began with "E" (the remote's boot loader refusing without a later "OK").
    bool sawErrorLine() const { return sawErrorLine_; }
    // Some byte arrived.
    bool heardAnything() const { return heard_; }

private:
    void takeLine(std::string_view line);

    const ErrorLines errorLines_;
    Verdict verdict_ = Verdict::PENDING;
    std::string partial_;  // an unfinished line
    int chatter_ = 0;
    bool sawErrorLine_ = false;
    bool heard_ = false;
};

}  // namespace bw
