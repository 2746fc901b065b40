#pragma once
// Program-wide notification lists. A component appends its callback once, when it is built, and never
// removes it; every registrant lives until the application ends. Raising a list calls every callback
// in the order of registration. Main thread only; there is no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ElementType.h"
#include "core/LibraryPick.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

template <typename... Args>
class EventList {
public:
    using Callback = std::function<void(Args...)>;

    constexpr EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Appends a callback. An empty function is ignored.
    void add(Callback callback) {
        BW_ASSERT_MAIN_THREAD();
        if (callback) callbacks_.push_back(std::make_unique<Callback>(std::move(callback)));
    }

    // Calls every callback in registration order. A callback registered while the list is being
    // raised is first called on the next raise. Each callback lives on the heap, so appending during a
    // raise never moves the one that is running.
    void raise(Args... args) const {
        BW_ASSERT_MAIN_THREAD();
        const std::size_t count = callbacks_.size();
        for (std::size_t i = 0; i < count; ++i) (*callbacks_[i])(args...);
    }

    std::size_t size() const { return BW_ON_MAIN_THREAD(callbacks_.size()); }
    bool empty() const { return BW_ON_MAIN_THREAD(callbacks_.empty()); }

private:
    std::vector<std::unique_ptr<Callback>> callbacks_;
};

// View index to select, -1 for all tracks. Raised by the digit shortcuts and the track list's reset.
extern EventList<int32_t> viewSelectedListeners;
// A vertical resize ended; the history records a step.
extern EventList<> editCommittedListeners;
// Library to show: 0 images, 1 colours.
extern EventList<int32_t> libraryTabListeners;
// Highlight colour for the time ruler.
extern EventList<const kit::ColorA&> rulerColorListeners;
// Kind of what was selected: an element kind, 0 nothing, 1000 a track, 1001 a custom track.
extern EventList<ElementType> selectedKindListeners;
// A library tile was picked for placing on a track.
extern EventList<const LibraryPick&> libraryPickListeners;
// An option panel changed element parameters.
extern EventList<bool> elementChangedListeners;
// The playhead was moved to this time (ms); the transport re-anchors, the music seeks.
extern EventList<int32_t> cursorSeekListeners;
// Times (ms) that the time ruler marks as snap points.
extern EventList<const std::vector<int32_t>&> snapTimesListeners;
// The project importer added tracks; the history drops its newest step.
extern EventList<> historyDropListeners;
// Tracks or views changed; whatever shows tracks refreshes.
extern EventList<> tracksChangedListeners;
// The selected image elements take the picture of this picked image tile.
extern EventList<const LibraryPick&> replaceImageListeners;
// The timeline lays its contents out again.
extern EventList<> timelineLayoutListeners;
// Number of repeats (1.0 to 9.0) for the selected elements.
extern EventList<double> repeatsListeners;

}  // namespace bw
