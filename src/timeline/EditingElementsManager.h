#pragma once
// The base of the editing tools that work on copies of elements (placement, resizing, key moving).
// While such a tool is active its copies stand in for the originals: the track list draws them
// above the tracks, and reports the active copy, its duration and the copies' earliest start as the
// active element, its duration and the selection start, so the option panels, the status bar and
// the preview show the values being edited. Resizing and key moving take the originals out of their
// tracks for the gesture; the track list reports what they hold (getHeldElements) to a save taken
// meanwhile.
//
// Owned by the track area; main thread only. Call registerWithTrackList once after construction
// (the listeners hold the tool weakly, so they may outlive it).

#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "model/ElementSet.h"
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
    // What the tool has taken out of the tracks and not yet put back, per source track at the times
    // it had there, as copies the caller may keep; the track list reports it as held. Empty by
    // default: a tool whose copies were never in the show holds nothing.
    virtual std::vector<TrackElements> getHeldElements() const {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }

    void registerWithTrackList();

    std::shared_ptr<AbstractElement> filterActiveElement(std::shared_ptr<AbstractElement> element);
    int32_t filterDuration(int32_t duration);
    int32_t filterSelectionStart(int32_t start);
};

}  // namespace bw
