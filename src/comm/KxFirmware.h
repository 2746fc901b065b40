#pragma once
// A remote controller's identity as its "minfo" answer gives it: the firmware date, which decides the
// command forms of the remote's generation, and the pairing mode. Shared by the remote, its command
// queue and every paired prop.
//
// The date is atomic; the mode text is behind a small lock. Any thread.

#include <atomic>
#include <mutex>
#include <string>

namespace bw {

class KxFirmware {
public:
    // Firmware generations of the remote, compared with `date` (yyyymmdd).
    static constexpr int LAST_OLD_DATE = 20180813;         // up to here: the first generation
    static constexpr int BROADCAST_FLAGS_FROM = 20210416;  // from here to 20210802: "gname" flags
    static constexpr int LARGE_BLOCKS_FROM = 20210721;     // show blocks of 512 bytes
    static constexpr int NEW_DATE = 20210803;              // from here: the newest generation

    // The firmware date; -1 until known (counts as the oldest), 0 when the text had no leading digits.
    std::atomic<int> date{-1};

    // Stores the leading decimal number of the text (0 when there is none).
    void setDate(const std::string& text);
    std::string getMode() const;
    void setMode(const std::string& mode);
    // The remote pairs in broadcast mode ("M" is exactly "B").
    bool isBroadcast() const;

private:
    mutable std::mutex mutex_;
    std::string mode_;
};

}  // namespace bw
