#pragma once
// The editing tool that lets the track headers edit their groups' names: it passes presses, moves,
// drags, double clicks and keys to the header of every group of the active view, stores the names
// the headers commit in their groups (shortened on screen when long), and abandons an edit on
// Escape.
//
// Owned by the track area; main thread only.

#include "timeline/TrackEventManager.h"

namespace bw {

class TrackHandle;
class TrackGroup;

class TrackHandleEditing : public TrackEventManager {
public:
    using TrackEventManager::TrackEventManager;

    void mouseDown(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    bool cancel() override;

    // The header of a group when it is the timeline's header widget.
    static TrackHandle* handleOf(const TrackGroup& group);

private:
    template <typename Fn>
    void forEachHandle(Fn&& fn);
    // Writes the names committed by the headers into their groups.
    void storeCommittedNames();
};

}  // namespace bw
