#pragma once
// The editing tool that selects elements by clicking: a plain click selects one element, Ctrl+click
// adds or removes one, Shift+click selects everything between the selection origin and the click
// across tracks and time, and a press on an empty place of a row selects that row's group instead.
// An unselected element is selected by the press itself, so that an immediate drag moves it; on an
// already selected element the release decides (a plain click keeps only it), unless a drag comes
// first, which keeps the whole selection for mouse moving.
//
// It comes after the tools that may take a press as theirs, and never marks a press handled. Every
// press without Shift (even one another tool took) moves the shared selection origin to the point.
//
// Owned by the track area; main thread only.

#include "timeline/TrackEventManager.h"

#include <memory>

namespace bw {

class SelectionOrigin;

class ElementMultiselect : public TrackEventManager {
public:
    ElementMultiselect(std::shared_ptr<TrackList> trackList, std::shared_ptr<SelectionOrigin> origin);

    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;

private:
    // What a release decides, also run by a press that settles the selection at once.
    void applySelection(kit::vec2 point, unsigned mods);

    std::shared_ptr<SelectionOrigin> origin;
};

}  // namespace bw
