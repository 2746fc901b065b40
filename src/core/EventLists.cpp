/*
 * Defines the program-wide notification lists that EventLists.h declares, each empty until
 * components add their callbacks. constinit makes the build fail unless a list can be
 * constant-initialised, so EventList's default constructor must stay constexpr.
 */
#include "core/EventLists.h"

namespace bw {

// Constant-initialised, so they exist before any other static initialiser runs.
constinit EventList<int32_t> viewSelectedListeners;
constinit EventList<> editCommittedListeners;
constinit EventList<int32_t> libraryTabListeners;
constinit EventList<const kit::ColorA&> rulerColorListeners;
constinit EventList<ElementType> selectedKindListeners;
constinit EventList<const LibraryPick&> libraryPickListeners;
constinit EventList<bool> elementChangedListeners;
constinit EventList<int32_t> cursorSeekListeners;
// The times arrive by reference, so a callback that keeps them past the call must copy them.
constinit EventList<const std::vector<int32_t>&> snapTimesListeners;
constinit EventList<> historyDropListeners;
constinit EventList<> tracksChangedListeners;
constinit EventList<const LibraryPick&> replaceImageListeners;
constinit EventList<> timelineLayoutListeners;
constinit EventList<double> repeatsListeners;

}  // namespace bw
