#pragma once
// How long the program waits for a device before it tells the user that the device does not answer.
// Every wait a user could notice is named here, so that the windows can be judged side by side: a
// silent prop or remote is declared "not responding" within a few seconds, and only operations during
// which the prop is known to be working (it took every byte of a show and now stores it, or it formats
// its memory) keep a long window.
//
// Constants only; any thread.

#include <chrono>

namespace bw::deadlines {

using namespace std::chrono_literals;

// ---- props on USB ----
// A QPOI prop confirms an upload after it stored the show, and answers an erase after it erased the
// bank: both take tens of seconds for a large show on a full flash. This window applies only once the
// prop has taken every byte sent to it.
inline constexpr std::chrono::milliseconds QPOI_STORE_CONFIRMATION = 60s;
// The same confirmation when the prop stopped taking bytes mid-show: it is not storing anything, so
// the program waits only as long as for an ordinary answer before it reports "not confirmed".
inline constexpr std::chrono::milliseconds QPOI_STALLED_CONFIRMATION = 2s;
// A QPOI prop asked to restart into its boot loader leaves the bus, comes back as the boot loader's
// port and greets within a few seconds (USB enumeration included). A prop that has not greeted after
// this long ignored the command, or its boot loader did not start: the update ends with the cause.
inline constexpr std::chrono::milliseconds QPOI_BOOTLOADER_START = 15s;
// A KX2 prop that leaves this many commands of one refresh unanswered in a row is taken for silent:
// the rest of the refresh is skipped (each command would wait its own second).
inline constexpr int KX2_SILENT_COMMANDS = 1;

// ---- remote controllers ----
// An upload job whose commands stay unanswered this many times in a row (each read waits about one
// second) ends at once with "no answer": the remote is silent, retries and the closing steps would only
// add half a minute of waiting before the same result.
inline constexpr int REMOTE_SILENT_ANSWERS = 3;
// An upload waits this long for the prop's bank list before it gives up (the show the bank held must
// be known, so that it can be deleted after the new one is stored).
inline constexpr std::chrono::milliseconds REMOTE_BANK_LIST = 5s;

}  // namespace bw::deadlines
