#pragma once
// The editing tool that opens the track area's context menus on a right-button release, chosen by
// what lies under the pointer: a group's header gets the track menu (prop type of the selected
// groups, "Delete", "Duplicate"), an element the element menu, and an empty part of the area the
// New-track menu (or, while the view lists no group, the tools bar's own New-track menu through its
// action). A right-click on one of several selected headers keeps them selected, so the menu acts
// on all of them.
//
// First in the track area's chain; it has no state. Owned by the track area; main thread only.

#include "timeline/TrackEventManager.h"

namespace bw {

class TrackRightClicking : public TrackEventManager {
public:
    explicit TrackRightClicking(std::shared_ptr<TrackList> trackList);

    void mouseUp(kit::MouseEvent& event) override;

    void openTrackMenu(kit::MouseEvent& event);
    void openNewTrackMenu(kit::MouseEvent& event);
    void openElementMenu(kit::MouseEvent& event);
};

}  // namespace bw
