#pragma once
// The base of the editing tools that work on copies of elements (placement, resizing, key moving).
// While such a tool is active its copies stand in for the originals: the track list draws them
// above the tracks, and reports the active copy, its duration and the copies' earliest start as the
// active element, its duration and the selection start, so the option panels, the status bar and
// the preview show the values being edited.
//
// Owned by the track area; main thread only. Call registerWithTrackList once after construction
// (the listeners hold the tool weakly, so they may outlive it).

#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "timeline/TrackEventManager.h"

#include <memory>
#include <vector>

namespace bw {

class EditingElementsManager : public TrackEventManager,
                               public std::enable_shared_from_this<EditingElementsManager> {
public:
    using TrackEventManager::TrackEventManager;

    // Draws the copies being edited, while the track list draws.
    virtual void drawEditedElements() { BW_ASSERT_MAIN_THREAD(); }
    virtual std::vector<std::shared_ptr<AbstractElement>> getEditedElements() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }

    void registerWithTrackList();

    std::shared_ptr<AbstractElement> filterActiveElement(std::shared_ptr<AbstractElement> element);
    int32_t filterDuration(int32_t duration);
    int32_t filterSelectionStart(int32_t start);
};

}  // namespace bw
