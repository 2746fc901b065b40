#pragma once
// What reading a project changed to fit the model. Files may list a track's elements in any order,
// overlapping, empty or with the end before the start, and may hold values outside what the model
// takes (an image scale of 0, a pulse period below its minimum, a colour channel above 1), and elements
// the model cannot hold (a kind of a newer version): such a file is still opened, brought into the
// model's shape, and this report names each kind of change, elements left out included, with how
// often it happened, in one log line.
//
// The elements of a track go in through the model's one insertion rule (Track::insertElement), in file
// order, so an element wins over an earlier one it overlaps, exactly as when the user places it.
//
// Owned by one read. The thread that reads the document (the open's reading thread, or the main
// thread) takes the values in with time, within, atLeast and color, which note what they changed;
// once the main thread has used the report, it alone may. insertElements, getNotes and log are the
// main thread's. The debug build checks every member.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

class Track;
class AbstractElement;

class LoadReport {
public:
    // Counts `changes` changes (elements or values) under one text; the same text again only raises its
    // count.
    void note(const std::string& what, int changes = 1);
    // How many elements and values were changed or left out, whatever the texts that name them.
    int getChangeCount() const {
        BW_ASSERT_MAIN_THREAD_OF(handOver_);
        return changes_;
    }
    bool empty() const {
        BW_ASSERT_OWNER_THREAD(handOver_);
        return notes_.empty();
    }
    // "what" or "what (n times)", in the order first noted.
    std::vector<std::string> getNotes() const;
    // One warning line naming the source and every change; nothing when there is none.
    void log(const std::string& source) const;

    // ---- values, each held in the range the model takes, with a note when it was outside ----
    // A time in ms truncated toward zero and held in the 32-bit range; not a number reads as 0.
    int32_t time(double ms, const std::string& where);
    // Held in [low, high]; not a number reads as the fallback.
    double within(double value, double low, double high, double fallback, const std::string& what);
    int32_t atLeast(int32_t value, int32_t low, const std::string& what);
    // Every channel held in 0..1 (not a number reads as 0).
    kit::Color color(kit::Color c, const std::string& where);

    // Inserts the elements into the track in the order given, through the model's insertion rule,
    // and notes what that changed, naming the track by `where`: elements out of time order, empty
    // ones, reversed ones, ones before time 0, and the overlaps it resolved.
    void insertElements(Track& track, const std::vector<std::shared_ptr<AbstractElement>>& elements,
                        const std::string& where);

private:
    std::vector<std::pair<std::string, int>> notes_;
    int changes_ = 0;
    [[no_unique_address]] kit::HandOver handOver_;  // the reading thread until the main thread takes it
};

}  // namespace bw
