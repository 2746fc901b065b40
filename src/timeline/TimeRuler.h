#pragma once
// The 35-point strip at the top of the timeline: the time scale with its ticks and labels, the show
// range with the start and end handles, the markers and the playhead. A press moves the playhead, the
// handles move the show start and end, and markers are added ("m", action 0), selected (Ctrl toggles,
// Shift takes a range), dragged and deleted (action 16, or by dragging them before time 0) here. Each
// frame it also writes the visible time range, and its overlay draws the pointer line, the marker
// lines and the playhead line over the whole timeline view.
//
// Made and owned by the timeline window, which gives it every mouse and key event of the window; it
// never marks an event handled. Main thread only; draw and drawOverlay with the GL context current.

#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "timeline/AnimatedColor.h"
#include "ui/Content.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bw {

class TrackList;
class Waveform;

class TimeRuler : public Content {
public:
    static constexpr float HEIGHT = 35;
    // Baseline of the time labels below the ruler's top, points; the marker band lies under them.
    static constexpr float LABEL_BASELINE = 14;
    static constexpr std::array<int32_t, 18> TICK_STEPS{10,    20,     50,     100,    200,     500,
                                                        1000,  2000,   5000,   10000,  20000,   30000,
                                                        60000, 120000, 300000, 600000, 1200000, 2400000};
    static constexpr std::array<int32_t, 18> MINOR_STEPS{
        1, 1, 10, 10, 10, 100, 100, 100, 1000, 1000, 1000, 1000, 10000, 10000, 60000, 60000, 60000, 60000};
    // The narrowest major tick spacing, in points.
    static constexpr float MIN_TICK_SPACING = 120;

    // One major tick with its label, or a minor tick (empty label).
    struct Tick {
        float x = 0;
        int32_t time = 0;
        bool major = false;
        std::string label;
    };

    // contentRect: the track area's scrolled content (its left edge is time 0); viewRect: the whole
    // timeline window, the ruler taking its top 35 points. Both belong to the timeline window.
    TimeRuler(kit::Rect* contentRect, const kit::Rect* viewRect, std::shared_ptr<TrackList> trackList,
              std::shared_ptr<Waveform> waveform);

    void update() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void show() override;
    void draw() override;
    void drawOverlay() override;
    bool needsRedraw() override;

    // True while the start mark, the end mark or the playhead is dragged, or markers were moved in
    // the current drag.
    bool isDragging() const;
    // The playhead to the time under the pointer (0 when negative); tells the seek listeners and asks
    // the preview to refresh.
    void setPlayhead();
    // Shows the markers, deselects them and adds one at the time unless one sits there already.
    void addMarker(int32_t time);
    void deleteSelectedMarkers();
    // Time of the marker whose diamond lies within 6 points of the pointer in the marker band, or -1.
    int32_t markerAt(kit::vec2 pointer) const;

    // Index of the tick step for a zoom: the first step at least MIN_TICK_SPACING points wide.
    static size_t stepIndexFor(float zoom);
    // The ticks of the visible range, from the view's and the content's left edges.
    static std::vector<Tick> computeTicks(float viewLeft, float viewWidth, float contentLeft, float zoom);
    // The left edge of a major tick's label of this width: centred on the tick, moved inside the view
    // when that would cut it at an edge; nothing for a tick outside the view, whose label moved in
    // would stand for the wrong time and over its neighbour's.
    static std::optional<float> labelLeft(float tickX, float labelWidth, float viewLeft, float viewRight);
    // Stable sort by time, then drop every marker whose time equals its predecessor's.
    static void sortMarkers();

    const kit::Rect& getRulerRect() const { return BW_ON_MAIN_THREAD(rulerRect); }
    const kit::Rect& getMarkerBand() const { return BW_ON_MAIN_THREAD(markerBand); }
    const kit::Rect& getHandleBand() const { return BW_ON_MAIN_THREAD(handleBand); }
    const AnimatedColor& getHighlightColor() const { return BW_ON_MAIN_THREAD(highlightColor); }
    const kit::Color& getPlayheadColor() const { return BW_ON_MAIN_THREAD(playheadColor); }
    const std::vector<int32_t>& getSnapTimes() const { return BW_ON_MAIN_THREAD(snapTimes); }
    int32_t getLastClickedMarker() const { return BW_ON_MAIN_THREAD(lastClickedMarker); }

private:
    void layout();
    float xOf(int32_t time) const;
    void deselectAllMarkers();
    int32_t indexOfMarker(int32_t time) const;
    void toggleMarker(int32_t index);
    void selectMarkerRange(int32_t index);
    void moveSelectedMarkers();
    void loadHandleImages();

    kit::Rect* contentRect;
    const kit::Rect* viewRect;
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<Waveform> waveform;
    kit::gl::TextureRef startHandleImage;
    kit::gl::TextureRef endHandleImage;
    bool imagesLoaded = false;
    kit::Rect rulerRect, handleBand, markerBand;
    kit::Rect handleRect{0, 0, 10, 10};
    AnimatedColor highlightColor;
    kit::Color playheadColor;
    std::vector<int32_t> snapTimes;
    kit::vec2 lastPointer{-1e9f, -1e9f};
    int32_t lastClickedMarker = -1;
    bool markerPressed = false;
    bool markerDragArmed = false;
    bool markersDragged = false;
    int32_t dragReference = 0;
    bool draggingPlayhead = false;
    bool draggingStart = false;
    bool draggingEnd = false;
    bool hoveringHandle = false;
    int32_t cachedShowStart = 0;
    int32_t cachedShowEnd = 0;
    float cachedZoom = 0;
    kit::Rect cachedContentRect;
    bool addMarkerKeyReleased = true;
    // The program-wide lists keep the ruler's callbacks for the whole run; they reach it through
    // this token, which dies with the ruler.
    std::shared_ptr<TimeRuler*> selfToken;
};

}  // namespace bw
