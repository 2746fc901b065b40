#pragma once
// The track area of the timeline window: the rows of the show model under the ruler. It hosts the
// track list in the timeline: it sizes the scrolled content rectangle (wide enough for the music plus
// two minutes and for the show plus 400 points; as tall as the rows, at least the area), runs the
// track list's per-frame update (so the actions pushed by keys and menus reach it), has it lay out
// and draw its rows, and sets the time under the pointer before anything else reads it.
//
// Made and owned by the timeline window. Main thread only; draw with the GL context current.

#include "kit/Types.h"
#include "ui/Content.h"

#include <cstdint>
#include <memory>

namespace bw {

class TrackList;
class TimeRuler;

class Composition : public Content {
public:
    // Room right of the show end, and music length added for the fit, at every zoom.
    static constexpr float SHOW_END_ROOM = 400;
    static constexpr int32_t MUSIC_ROOM_MS = 120000;

    // contentRect: the scrolled content (the timeline window's); areaRect: the visible track area.
    Composition(kit::Rect* contentRect, const kit::Rect* areaRect, std::shared_ptr<TrackList> trackList,
                TimeRuler* ruler);

    void update() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void show() override;
    void draw() override;
    bool needsRedraw() override;

    // The zoom at which the music plus two minutes and the show plus 400 points both fit the area.
    float fitZoom() const;
    void updateHeight();
    void updateWidth();
    // Lays out again (after a zoom) and takes the time under the last pointer anew.
    void refreshLayout();
    // Only the time under the last pointer (after scrolling).
    void refreshMouseTime();
    bool wantsEdgeScroll() const { return wantsHorizontalEdgeScroll() || wantsVerticalEdgeScroll(); }
    bool wantsHorizontalEdgeScroll() const;
    bool wantsVerticalEdgeScroll() const;

private:
    void layout();
    void setMouseTime(kit::vec2 pointer);

    kit::Rect* contentRect;
    const kit::Rect* area;
    std::shared_ptr<TrackList> trackList;
    TimeRuler* ruler;
    kit::Rect rememberedContentRect;
    int32_t rememberedShowEnd = 0;
    int32_t rememberedShowStart = 0;
    float lastDragX = 0;
};

}  // namespace bw
