#pragma once
// The editing tool that gives the arrow keys their meaning in the track area.
//
// Without Ctrl the arrows navigate: Left and Right jump the playhead to the previous or next time
// point of the show (element edges, show start and end, shown markers; never further than one
// visible width) and select the element under it in the current track; Up and Down select the
// element under the playhead in the track above or below; Shift extends the selection from the
// shared selection origin; Alt with Left or Right nudges the playhead by one screen pixel.
//
// With Ctrl the arrows edit the active element: Ctrl+Left/Right swaps it with a neighbour that
// touches it or moves it to the next time point, Ctrl+Shift+Left/Right moves the edge under the
// playhead to the next time point, Ctrl+Up/Down carries it to the track above or below, and
// Ctrl+Shift+Up/Down stretches a range of tracks that will each receive a copy. An edit takes the
// element out of its track for as long as Ctrl is held; releasing Ctrl (or any mouse press) puts it
// back through the insertion rule, one history step. There is no cancel.
//
// Rows are the listed tracks; every row takes the element whatever its prop type (a lock-sized
// element keeps its number of repeats). The tool never marks a key handled, so the keyboard table
// also sees the key. An edit asked for while no track is current is refused.
//
// The last tool of the track area's chain; made and owned by the track area. Main thread only.

#include "kit/ThreadCheck.h"
#include "model/ElementSet.h"
#include "timeline/EditingElementsManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class SelectionOrigin;
class Track;

class ElementKeyMoving : public EditingElementsManager {
public:
    // While the transport plays, time points closer than this (plus 1 ms) to the playhead are skipped.
    static constexpr int32_t PLAYING_MARGIN = 500;

    ElementKeyMoving(std::shared_ptr<TrackList> trackList, std::shared_ptr<SelectionOrigin> selectionOrigin);

    void mouseDown(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void draw() override;
    std::vector<std::shared_ptr<AbstractElement>> getEditedElements() override;
    // While an edit runs: the edited element as it was in the track it was taken from.
    std::vector<TrackElements> getHeldElements() const override;

    // The element being edited (empty while idle) and the rows the commit will fill.
    const ElementPtr& getEdited() const { return BW_ON_MAIN_THREAD(edited); }
    int32_t getFromTrack() const { return BW_ON_MAIN_THREAD(fromTrack); }
    int32_t getToTrack() const { return BW_ON_MAIN_THREAD(toTrack); }

private:
    void beginEdit();
    void commitEdit();
    void jumpToPoint(int direction, bool extend);
    ElementPtr findPreviousPoint();
    ElementPtr findNextPoint();
    void selectAbove(bool extend);
    void selectBelow(bool extend);
    ElementPtr selectInTrack(int32_t index);
    ElementPtr selectElementAt(const std::shared_ptr<Track>& track, int32_t time);
    void updateSelectionOrigin(bool extend, const ElementPtr& element);
    void moveEditedLeft();
    void moveEditedRight();
    // Swaps the active element with its neighbour when they touch; true when it did.
    bool swapWithNeighbour(int direction);
    void moveEditedToPoint(int direction);
    void moveUpOrSelect();
    void moveDownOrSelect();
    void moveRows(int32_t step);
    void resizeToPoint(int direction);
    void extendRangeUp();
    void extendRangeDown();
    void extendRange(int32_t step);
    void showRange();
    std::vector<int32_t> collectDirectedPoints(int direction, int32_t time) const;
    int32_t rangeFirst() const { return BW_ON_MAIN_THREAD(std::min(fromTrack, toTrack)); }
    int32_t rangeLast() const { return BW_ON_MAIN_THREAD(std::max(fromTrack, toTrack)); }
    int32_t trackCount() const;

    int32_t playingMargin = PLAYING_MARGIN;
    ElementPtr edited;
    // The track the edited element was taken from and a copy of it as it was there, until the commit.
    std::shared_ptr<Track> heldFrom;
    ElementPtr heldOriginal;
    int32_t fromTrack = 0;
    int32_t toTrack = 0;
    std::shared_ptr<SelectionOrigin> selectionOrigin;
};

}  // namespace bw
