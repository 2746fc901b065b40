#pragma once
// The editing tool that carries a thumbnail of the effect or image library onto the tracks. A press
// on a thumbnail is announced through libraryPickListeners; from then until the next mouse release
// the tool follows the drag over the track area and outlines the tracks that would receive the
// element (a pointer within 3 px of the line between channels A and B targets both; one within 3 px
// of a row's outer edge targets none). On a release over tracks it has the thumbnail make the
// element and hands it, with zero length at the release time, to the placement tool, which lets
// the user draw it out. While the drag lasts the tools bar shows a duration of 0 and the time under
// the pointer.
//
// The thumbnail belongs to the libraries, above the timeline; the tool keeps only the pick (the tile's
// id and kind), and the libraries install the element maker (setElementMaker) that turns a pick into
// an element. Without it, or when the tile has gone meanwhile, nothing is made.
//
// Owned by the track area; main thread only. Call registerListeners once after construction (the
// program-wide list and the track list's filters hold the tool weakly).

#include "core/LibraryPick.h"
#include "kit/ThreadCheck.h"
#include "model/ImageStore.h"
#include "model/TrackList.h"
#include "timeline/TrackEventManager.h"

#include <functional>
#include <memory>

namespace bw {

class ElementPlacement;

class ElementFromLib : public TrackEventManager, public std::enable_shared_from_this<ElementFromLib> {
public:
    // The thumbnail's new element (an image thumbnail adds its picture to the store); null when
    // it cannot be made.
    using ElementMaker = std::function<std::shared_ptr<AbstractElement>(const LibraryPick&, ImageStore&)>;
    // Rows give up this much of their outer edges to the drop zone, and tracks reach this far
    // across the line between channels, px.
    static constexpr float EDGE_MARGIN = 3;
    static inline const kit::ColorA OUTLINE_COLOR{1, 1, 1, 0.3f};

    // Program-wide: installed by the libraries when they are built.
    static void setElementMaker(ElementMaker maker);

    ElementFromLib(std::shared_ptr<TrackList> trackList, std::shared_ptr<ElementPlacement> placement);

    // Registers the pick callback and the duration and selection-start filters.
    void registerListeners();
    // Holds the pick and starts a drag (the pointer may still be over the library).
    void onThumbnailPicked(const LibraryPick& pick);

    void mouseUp(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void draw() override;

    // The tracks a drop at the point would fill, in view order (empty outside the viewport).
    void findTargetTracks(kit::vec2 point);
    // Makes the element and starts the placement when there are target tracks; then forgets the
    // targets and the thumbnail.
    void drop();
    // The union of the target tracks' rectangles clipped to the viewport; false without targets.
    bool getTargetOutline(kit::Rect& outline) const;

    const TrackList::TrackVector& getTargetTracks() const { return BW_ON_MAIN_THREAD(targetTracks); }
    const std::shared_ptr<AbstractElement>& getNewElement() const { return BW_ON_MAIN_THREAD(newElement); }
    // The pick being dragged; its tile id is 0 when there is none.
    const LibraryPick& getPick() const { return BW_ON_MAIN_THREAD(pick); }
    int32_t getLastDropTime() const { return BW_ON_MAIN_THREAD(lastDropTime); }

private:
    LibraryPick pick;
    std::shared_ptr<AbstractElement> newElement;
    TrackList::TrackVector targetTracks;
    int32_t lastDropTime = -1;
    std::shared_ptr<ElementPlacement> placement;
};

}  // namespace bw
