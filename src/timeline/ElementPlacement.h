#pragma once
// The editing tool that puts a new element onto the timeline once its kind and colours are known.
// It is handed a template element and the tracks it was dropped on; the user then draws the
// element's length out from the drop time with the pointer and stretches it over neighbouring
// tracks, the tool shows one copy per target track meanwhile, and a press (or the release of the
// gesture that started it) inserts the copies through the insertion rule. With Shift, an image is
// spread over the target props: each prop shows its own slice of one picture laid across them all.
//
// Started by the library drop and by corner conversion. While active the template is the selected
// and active element, so the option panels show (and may adjust) it; copies are cloned from it, so
// what a panel does to the template reaches every copy. The template's image stays in the image
// store while the placement lasts.
//
// Owned by the track area; main thread only. Call registerWithTrackList once after construction.

#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/EditingElementsManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class ElementPlacement : public EditingElementsManager {
public:
    static constexpr float COPY_ALPHA = 0.8f;

    explicit ElementPlacement(std::shared_ptr<TrackList> trackList);

    // The base registration, plus the template's image id among the ids in use while active.
    void registerWithTrackList();

    // Starts a placement of the template (its start is the anchor) on the tracks, which must be
    // listed tracks. An empty template or an empty track vector starts nothing.
    void startPlacement(std::shared_ptr<AbstractElement> element, TrackList::TrackVector tracks);

    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    // Ends a placement without inserting anything; always false, so Escape still reaches the
    // keyboard shortcuts.
    bool cancel() override;
    void drawEditedElements() override;
    std::vector<std::shared_ptr<AbstractElement>> getEditedElements() override;

    const std::shared_ptr<AbstractElement>& getTemplate() const { return BW_ON_MAIN_THREAD(templateElement); }
    const TrackList::TrackVector& getTargetTracks() const { return BW_ON_MAIN_THREAD(targetTracks); }
    const std::vector<std::shared_ptr<AbstractElement>>& getCopies() const {
        return BW_ON_MAIN_THREAD(copies);
    }
    bool isShiftHeld() const { return BW_ON_MAIN_THREAD(shiftHeld); }
    int32_t getAnchor() const { return BW_ON_MAIN_THREAD(anchor); }

private:
    void followPointer(kit::MouseEvent& event);
    void finish(kit::MouseEvent& event);
    void followShift(bool shift);
    // Sets the targets to every listed track between the initial tracks and the one under the
    // point; nothing when the point is on no track.
    void retargetTracks(kit::vec2 point);
    void rebuildCopies();
    // Gives the image on target track `index` its slice of the picture spread over all targets.
    void spreadImage(AbstractElement& image, size_t index) const;
    void drop();

    bool shiftHeld = false;
    std::shared_ptr<AbstractElement> templateElement;
    TrackList::TrackVector initialTracks;
    TrackList::TrackVector targetTracks;
    std::vector<std::shared_ptr<AbstractElement>> copies;
    int32_t anchor = -1;
};

}  // namespace bw
