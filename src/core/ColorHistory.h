#pragma once
// The program-wide list of the twelve most recently picked colours, newest first. Two colours are
// the same entry when their 8-bit values match (each channel × 255 truncated), so the list never
// holds two entries that look alike. Kept in the settings file and in every project as the JSON
// array "colorHistory".
//
// The program-wide history is the main thread's. A history made on another thread belongs to that
// thread until the main thread first uses it: the open's reading thread checks a project's colours
// on a scratch history of its own. The debug build checks every method but sameEntry, which any
// thread may call.

#include "kit/Json.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <deque>
#include <memory>

namespace bw {

class ColorHistory {
public:
    static constexpr size_t MAX_COLORS = 12;

    // The one history of the run, made with the starting colours on the first call.
    static std::shared_ptr<ColorHistory> getInstance();

    // Black, then the hues in twelfths of the circle, without (0.5, 1, 0).
    ColorHistory();

    // Moves the colour (or the entry that looks the same) to the front, keeping at most 12. Channels
    // are clamped to 0..1 (NaN becomes 0).
    void addColor(const kit::Color& color);
    // The array that the settings and the project store as their member "colorHistory": oldest first,
    // each entry an object of "r", "g" and "b" (0..1).
    kit::Json toJson() const;
    // Adds the colours of the node's "colorHistory" array in document order, so a document made by
    // toJson restores its own order; channels are clamped as addColor does, so a value too large for a
    // float reads as 1. Nothing happens without the array. An entry lacking a channel
    // raises the kit's JsonChildNotFound; the colours before it stay added.
    void fromJson(const kit::Json& node);

    // A copy of the entries, front first.
    std::deque<kit::Color> getColors() const {
        BW_ASSERT_OWNER_THREAD(handOver_);
        return colors_;
    }

    // True when the two colours have the same 8-bit values.
    static bool sameEntry(const kit::Color& a, const kit::Color& b);

private:
    std::deque<kit::Color> colors_;
    [[no_unique_address]] kit::HandOver handOver_;  // the thread the history belongs to
};

}  // namespace bw
