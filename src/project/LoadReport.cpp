/*
 * Brings values read from a project into the ranges the model takes, and counts each change under
 * a text. The value helpers (time, within, atLeast, color) hold a value in range and call note
 * when it moved. insertElements runs the track's own insertion rule, then works out what that rule
 * changed by comparing the track's elements before and after. getNotes and log turn the collected
 * texts into one warning line. handOver_ passes the report from the reading thread to the main
 * thread.
 */
#include "project/LoadReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "model/Track.h"

namespace bw {

namespace {

// "1 element" or "3 elements".
std::string elements(int n) {
    return std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Sets `changed` but never clears it, so one flag shared by the three calls is true when any
// channel moved. NaN is tested first because std::clamp would pass it through unchanged.
float channel(float c, bool& changed) {
    if (std::isnan(c)) {
        changed = true;
        return 0;
    }
    const float held = std::clamp(c, 0.0f, 1.0f);
    if (held != c) changed = true;
    return held;
}

}  // namespace

// A text's count rises by one per call, while changes_ rises by `changes`. So one call with 3
// dropped elements makes "... (once)" but adds 3 to getChangeCount.
void LoadReport::note(const std::string& what, int changes) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    changes_ += changes;
    for (auto& [text, count] : notes_) {
        if (text == what) {
            ++count;
            return;
        }
    }
    notes_.emplace_back(what, 1);
}

std::vector<std::string> LoadReport::getNotes() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver_);
    std::vector<std::string> texts;
    for (const auto& [text, count] : notes_)
        texts.push_back(count == 1 ? text : text + " (" + std::to_string(count) + " times)");
    return texts;
}

void LoadReport::log(const std::string& source) const {
    BW_ASSERT_MAIN_THREAD_OF(handOver_);
    // A read that changed nothing logs no line at all.
    if (notes_.empty()) return;
    std::ostringstream line;
    line << "Changed to fit while reading " << source << ": ";
    const std::vector<std::string> texts = getNotes();
    for (size_t i = 0; i < texts.size(); ++i) line << (i ? "; " : "") << texts[i];
    KIT_LOG_WARNING(line.str());
}

int32_t LoadReport::time(double ms, const std::string& where) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    constexpr double LOW = std::numeric_limits<int32_t>::min();
    constexpr double HIGH = std::numeric_limits<int32_t>::max();
    // NaN must be caught first: every comparison with it is false, so it would pass the range
    // check and reach the cast.
    if (std::isnan(ms)) {
        note(where + ": a time that is not a number read as 0 ms");
        return 0;
    }
    // The range is checked before the cast, since casting a double outside int32 is undefined. For
    // example, 3e9 is held at 2147483647. The plain cast truncates toward zero, so 12.9 gives 12
    // and -0.5 gives 0, with no note.
    if (ms < LOW || ms > HIGH) {
        note(where + ": a time out of range held at its limit");
        return static_cast<int32_t>(std::clamp(ms, LOW, HIGH));
    }
    return static_cast<int32_t>(ms);
}

double LoadReport::within(double value, double low, double high, double fallback, const std::string& what) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    if (std::isnan(value)) {
        note(what);
        return fallback;
    }
    const double held = std::clamp(value, low, high);
    // Only a value that actually moved is noted; 5 in [0, 1] gives 1 and a note, while 0.5 passes
    // silently.
    if (held != value) note(what);
    return held;
}

int32_t LoadReport::atLeast(int32_t value, int32_t low, const std::string& what) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    // A value equal to the limit is kept.
    if (value >= low) return value;
    note(what);
    return low;
}

kit::Color LoadReport::color(kit::Color c, const std::string& where) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    bool changed = false;
    const kit::Color held{channel(c.r, changed), channel(c.g, changed), channel(c.b, changed)};
    if (changed) note(where + ": colour channels held in 0..1");
    return held;
}

void LoadReport::insertElements(Track& track, const std::vector<std::shared_ptr<AbstractElement>>& list,
                                const std::string& where) {
    BW_ASSERT_MAIN_THREAD_OF(handOver_);
    struct Taken {
        const AbstractElement* element;
        int32_t start;
        int32_t end;
    };
    // A track as it is saved: in time order, none empty or reversed, none before 0 ms and none over
    // another, going into an empty track. The insertion rule appends each and there is nothing to
    // tell; a large show's open takes this way for nearly every track.
    if (track.getElements().empty()) {
        int32_t previousEnd = 0;
        const bool plain = std::all_of(list.begin(), list.end(), [&previousEnd](const auto& e) {
            if (!e) return true;
            const bool fits = e->startTime >= previousEnd && e->endTime > e->startTime;
            previousEnd = e->endTime;
            return fits;
        });
        if (plain) {
            for (const auto& e : list)
                if (e) track.insertElement(e);
            return;
        }
    }

    // Hashed: a large show's open goes through here for every element it has.
    std::unordered_set<const AbstractElement*> before;
    before.reserve(track.getElements().size());
    // The track's elements are recorded as they were before any insertion, so that new split parts
    // can be told apart afterwards.
    for (const auto& e : track.getElements()) before.insert(e.get());

    int empty = 0, reversed = 0, beforeZero = 0, cutAtZero = 0, outOfOrder = 0;
    std::vector<Taken> taken;
    for (const auto& e : list) {
        if (!e) continue;
        int32_t start = e->startTime;
        int32_t end = e->endTime;
        // What the insertion rule will do with it, worked out before it runs.
        if (start == end) {
            ++empty;
        } else {
            if (end < start) {
                ++reversed;
                std::swap(start, end);
            }
            if (end <= 0) {
                ++beforeZero;
            } else {
                if (start < 0) {
                    ++cutAtZero;
                    start = 0;
                }
                // Order is judged on the start after turning and cutting, against the last element
                // kept. [500,800] then [200,300] counts one.
                if (!taken.empty() && start < taken.back().start) ++outOfOrder;
                taken.push_back({e.get(), start, end});
            }
        }
        // Every non-null element goes in, even those predicted to be dropped, so the rule alone
        // decides the track's contents.
        track.insertElement(e);
    }

    // What the rule did to the elements already in: overlapped ones removed, trimmed or split.
    std::unordered_set<const AbstractElement*> ours;
    ours.reserve(taken.size());
    for (const Taken& t : taken) ours.insert(t.element);
    std::unordered_set<const AbstractElement*> after;
    after.reserve(track.getElements().size());
    int split = 0;
    // An element present now that was neither in the track before nor among ours is taken to be a
    // part made by a split.
    for (const auto& e : track.getElements()) {
        after.insert(e.get());
        if (!before.contains(e.get()) && !ours.contains(e.get())) ++split;
    }
    int removed = 0, trimmed = 0;
    // Trimming is judged against the predicted times, so a turned or cut element is not counted
    // again as shortened.
    for (const Taken& t : taken) {
        if (!after.contains(t.element))
            ++removed;
        else if (t.element->startTime != t.start || t.element->endTime != t.end)
            ++trimmed;
    }

    // Only non-zero kinds are noted, each once per call with its element count. The order of the
    // calls below fixes their order in the log line.
    const auto add = [&](int n, const std::string& what) {
        if (n > 0) note(where + ": " + elements(n) + " " + what, n);
    };
    add(outOfOrder, "out of time order, sorted");
    add(empty, "of zero length, dropped");
    add(reversed, "with the end before the start, turned round");
    add(beforeZero, "ending at or before 0 ms, dropped");
    add(cutAtZero, "starting before 0 ms, cut at 0 ms");
    add(removed, "covered by a later element, dropped");
    add(trimmed, "overlapped by a later element, shortened");
    add(split, "cut in two by a later element (the parts kept)");
}

}  // namespace bw
