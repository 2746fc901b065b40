#pragma once
// The window of the main window in which shows are edited. It stacks three rows: the time ruler at
// the top (35 points), the track area in the middle and the music row at the bottom (50 points, less
// when the window is low), with a vertical bar beside the track area and a horizontal bar under the
// whole view. It owns what concerns the visible part of the show: the zoom (keeping the playhead, or
// the time under the pointer, in place), horizontal and vertical scrolling, paging, Home and End,
// keeping the active element and the current track in view, and scrolling by itself while a drag
// reaches the edge of the track area. It sets the track list up on its content and track-area
// rectangles, so that rows can exist only once it does.
//
// The music row is attached from outside (setMusicRow); until then the row is an empty strip.
//
// Made once by the main window, which owns the rectangle it points to and routes the window's events
// here; lives for the whole run. Main thread only, with the GL context current.

#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/ScrollableWindow.h"

#include <functional>
#include <memory>

namespace bw {

class TrackList;
class Waveform;
class History;
class TimeRuler;
class Composition;
class TrackHeader;

class TimelineWindow : public ScrollableWindow {
public:
    static constexpr float ZOOM_IN_FACTOR = 1.8f;
    static constexpr float ZOOM_OUT_FACTOR = 0.6f;
    // Below this width or height the window is collapsed.
    static constexpr float COLLAPSE_SIZE = 16;
    static constexpr float MUSIC_HEIGHT = 50;
    static constexpr float MIN_TRACK_AREA_HEIGHT = 80;
    static constexpr float EDGE_MARGIN = 10;

    // Sets the track list up on this window's content and track-area rectangles. The history may
    // be empty (then undo does not scroll).
    TimelineWindow(const kit::Rect* rect, std::shared_ptr<TrackList> trackList,
                   std::shared_ptr<Waveform> waveform, std::shared_ptr<History> history);

    void update() override;
    void draw() override;
    // The contents' overlays (the ruler's lines, what the editing tools drag), then the vertical
    // scroll bar again: an element dragged to the track area's right edge passes under the bar.
    void drawOverlay() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void resizeFbo() override;

    // Zooms to the request, limited to [max(ZOOM_MIN, min(zoom, fit zoom)), ZOOM_MAX]; a visible
    // playhead keeps 60 % of its place and moves 40 % toward the middle, a hidden one is centred.
    void zoomTo(float requested);
    void keepActiveElementInView();
    void keepCurrentTrackInView();

    // Puts the music row in place of the empty strip. It is built with getContentRectPointer() and
    // getMusicRectPointer() and must not write the content rectangle in its resize.
    void setMusicRow(const ContentRef& row);
    // Tells whether a row header's name field is being edited; action 61 activates those rows. Set
    // by whoever makes the headers; without it action 61 only scrolls.
    void setHeaderEditingQuery(std::function<bool(TrackHeader&)> query) {
        BW_ON_MAIN_THREAD(headerEditing = std::move(query));
    }

    kit::Rect* getContentRectPointer() { return BW_ON_MAIN_THREAD(&areaRect); }
    const kit::Rect* getMusicRectPointer() const { return BW_ON_MAIN_THREAD(&musicRect); }
    const kit::Rect& getContentRect() const { return BW_ON_MAIN_THREAD(areaRect); }
    const kit::Rect& getView() const { return BW_ON_MAIN_THREAD(viewRect); }
    const kit::Rect& getRulerRect() const { return BW_ON_MAIN_THREAD(rulerRect); }
    const kit::Rect& getTrackAreaRect() const { return BW_ON_MAIN_THREAD(trackAreaRect); }
    const kit::Rect& getMusicRect() const { return BW_ON_MAIN_THREAD(musicRect); }
    TimeRuler& getRuler() { return BW_ON_MAIN_THREAD(*ruler); }
    Composition& getComposition() { return BW_ON_MAIN_THREAD(*composition); }
    bool isEdgeScrolling() const { return BW_ON_MAIN_THREAD(edgeLeft || edgeRight || edgeUp || edgeDown); }
    kit::vec2 getEdgeScrollSpeed() const { return BW_ON_MAIN_THREAD(edgeSpeed); }

private:
    void createFrameBuffers();
    void layoutAreas();
    void updateScrollbars();
    void updateContentOrigin();
    void updateEdgeScroll(kit::vec2 pointer);
    void takeActions();
    float viewWidth() const { return BW_ON_MAIN_THREAD(viewRect.width()); }

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<Waveform> waveform;
    std::shared_ptr<History> history;
    std::shared_ptr<Composition> composition;
    std::shared_ptr<TimeRuler> ruler;
    ContentRef musicRow;
    kit::Rect rulerRect, trackAreaRect, musicRect;
    kit::Rect musicScratchRect;  // what the empty strip writes as its area
    kit::gl::FboRef rulerBuffer, musicBuffer;
    kit::gl::TextureRef rulerTexture, musicTexture;
    bool redrawComposition = true, redrawRuler = true, redrawMusic = true;
    bool edgeLeft = false, edgeRight = false, edgeUp = false, edgeDown = false;
    kit::vec2 edgeSpeed{0, 0};
    kit::vec2 lastPointer{0, 0};
    bool lastWasDrag = false;
    kit::vec2 rememberedContentSize{0, 0};
    kit::vec2 rememberedOffset{0, 0};
    std::function<bool(TrackHeader&)> headerEditing;
    // The program-wide lists and the history keep callbacks to the window; they reach it through
    // this token, which dies with the window.
    std::shared_ptr<TimelineWindow*> selfToken;
};

}  // namespace bw
