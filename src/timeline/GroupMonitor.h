#pragma once
// The base of the two preview monitors that show every track group of the active view at once
// (the square grid and the row of LED bars): one rectangle per group in view order, the group's
// name in a tooltip while the pointer is over it (or up to 16 pixels above or below it), a press
// that makes the group current and asks the timeline to bring it into view
// (ACTION_SCROLL_TO_CURRENT_GROUP), and the model changes both redraw on.
//
// Mouse events are taken only while enabled, not yet handled and inside the clip rectangle (edges
// included); they are never marked handled. Main thread only.

#include "kit/Types.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "ui/UiComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class GroupMonitor : public UiComponent {
public:
    static constexpr float HOVER_EXTENT = 16;  // px above and below a group's rectangle
    static constexpr float NAME_GAP = 15;      // px from a rectangle's bottom to the name's baseline
    static constexpr float FONT_SIZE = 13;

    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;

protected:
    GroupMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                 std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);

    // Where a press picks group i.
    virtual kit::Rect pressRect(size_t i) const = 0;
    // Group i's rectangle extended by HOVER_EXTENT above and below.
    kit::Rect hoverRect(size_t i) const;
    // The group's name shortened with "..." to maxWidth, under its rectangle.
    void drawName(size_t i, const std::string& name, float maxWidth, const kit::ColorA& color) const;
    // Marks the monitor dirty when the elements under the playhead, the selection, the current track
    // or the transport changed since the last call.
    void noteModelChanges();

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<PreviewSettings> settings;
    std::vector<kit::Rect> rects;  // one per group of the active view, in its order

private:
    bool accepts(const kit::MouseEvent& event) const;

    bool lastPlaying = false;
    int32_t lastTrackIndex = -1;
};

}  // namespace bw
