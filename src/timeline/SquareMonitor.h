#pragma once
// The right half of the Dynamic and Static views: every track group of the active view at once, as
// a grid of squares, each showing the pattern of the element under the playhead on each of the
// group's tracks (one horizontal band per track), framed, with the group's name below. The current
// group's frame and name are white. A click on a square makes its group the current one and asks
// the timeline to bring it into view (ACTION_SCROLL_TO_CURRENT_GROUP); hovering names the group in a
// tooltip.
//
// The grid is laid out again at construction, on resize, when the group count changed (noticed in
// update) and before drawing whenever the squares and the groups differ in number.
//
// Owned by the preview panel, which lends it the parent rectangle (the square rectangle), the clip
// rectangle, the track list and the settings. Main thread only; draw with the GL context current.

#include "kit/Types.h"
#include "timeline/GroupMonitor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class SquareMonitor : public GroupMonitor {
public:
    static constexpr float MAX_CELL = 170;   // px
    static constexpr float CELL_INSET = 13;  // px on every side; the square also moves up by this

    SquareMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                  std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);
    ~SquareMonitor() override = default;

    // The squares of n groups in a w × h area at bounds: cells as large as fit (at most MAX_CELL),
    // in rows of equal count filled left to right, each square inset and moved up for the name.
    // No group, or an area without room, gives none; an area too flat for a column of cells or too
    // narrow for a row gets a single row or column.
    static std::vector<kit::Rect> layoutSquares(const kit::Rect& bounds, size_t n);

    // Shows itself in the Dynamic and Static views.
    void update() override;
    void draw() override;
    // Takes the parent's whole rectangle and lays the grid out again.
    void resize() override;
    bool needsRedraw() override;

    const std::vector<kit::Rect>& getSquares() const { return rects; }

protected:
    kit::Rect pressRect(size_t i) const override { return rects[i]; }

private:
    void layout();

    int cachedView = -1;
    uint64_t cachedGroupCount = 0;
    bool texturesLeft = false;  // the last draw left element textures to make: draw again
};

}  // namespace bw
