#pragma once
// The Vertical view's monitor: every track group of the active view at once, as a row of upright LED
// bars showing each prop's strip at the playhead (one band per channel, channel A above channel B),
// with the group's name below; the current group's name is white. A click on a bar, or up to 16
// pixels above or below it, makes its group the current one and asks the timeline to bring it into
// view (ACTION_SCROLL_TO_CURRENT_GROUP); hovering names the group in a tooltip.
//
// Owned by the preview panel, which lends it the parent rectangle (the vertical rectangle), the clip
// rectangle, the track list and the settings. Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "timeline/GroupMonitor.h"
#include "timeline/PropDrawing.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class VerticalMonitor : public GroupMonitor {
public:
    static constexpr float SIDE_MARGIN = 40;  // px kept free left and right
    static constexpr float HEIGHT_RATIO = 0.84f;
    static constexpr float WIDTH_RATIO = 0.1f;  // a bar's width to its height

    struct Layout {
        std::vector<kit::Rect> columns;
        float pitch = 0;  // between the bars' centres
    };
    // The bars of n groups in the area: as tall as 0.84 of it and a tenth as wide, narrower and shorter
    // together when n of them at 1.5 widths apart do not fit.
    static Layout layoutColumns(const kit::Rect& bounds, size_t n);

    VerticalMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                    std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);
    ~VerticalMonitor() override = default;

    // Shows itself in the Vertical view only.
    void update() override;
    void draw() override;
    void resize() override;
    bool needsRedraw() override;

    // The bars' drawings of one frame, in drawing order.
    std::vector<PropDrawing> planDrawing();
    const std::vector<kit::Rect>& getColumns() const { return BW_ON_MAIN_THREAD(rects); }
    float getPitch() const { return BW_ON_MAIN_THREAD(pitch); }

protected:
    // A bar is picked up to HOVER_EXTENT above or below it, as narrow as it is.
    kit::Rect pressRect(size_t i) const override { return BW_ON_MAIN_THREAD(hoverRect(i)); }

private:
    void layout();

    float pitch = 0;
    int cachedView = -1;
    int32_t lastPlayhead = 0;
};

}  // namespace bw
