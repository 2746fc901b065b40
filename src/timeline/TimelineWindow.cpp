/*
 * Lays out, scrolls, zooms and draws the timeline window's three rows. The constructor sets up the
 * scroll bars and frame buffers, builds the ruler, the composition and a placeholder music row,
 * and registers callbacks that reach the window through a weak token. Each frame, update re-lays
 * out when the scroll offset or content size moved, runs edge scrolling with synthetic pointer
 * events, consumes queued actions, then updates the bars and contents. resize keeps a fixed order:
 * row rectangles, buffers, composition size, bars, content origin, contents. Drawing renders each
 * row into its own buffer.
 */
#include "timeline/TimelineWindow.h"

#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "timeline/Composition.h"
#include "timeline/TimeRuler.h"
#include "timeline/TrackHandle.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "utils/Utils.h"

#include <algorithm>

namespace bw {

namespace {

// The music row's place until the music row is attached: an empty strip in the row colour that
// writes only its own scratch area.
class EmptyRow : public Content {
public:
    // The strip writes only its scratch rectangle, so the shared content rectangle stays under the
    // window's control until a real music row is attached.
    EmptyRow(kit::Rect* scratch, const kit::Rect* viewport) : Content(scratch, viewport) {
        setBackgroundColor(kit::ColorA(COLOR_BACKGROUND_LIGHT, 1));
    }
    // Resizing only marks the strip for redraw; it never touches any rectangle.
    void resize() override { dirty = true; }
};

// The lower bound is the larger of ZOOM_MIN and the smaller of the current and fit zooms, so
// zooming out stops at the fit zoom unless the view is already below it. With a current zoom of
// 0.5 and a fit of 0.8, a request of 0.3 gives 0.5, provided ZOOM_MIN is below that.
float limitedZoom(double requested, float fit) {
    const double lower = std::max<double>(ZOOM_MIN, std::min<double>(globZoom, fit));
    return static_cast<float>(std::min<double>(ZOOM_MAX, std::max(lower, requested)));
}

}  // namespace

TimelineWindow::TimelineWindow(const kit::Rect* rectIn, std::shared_ptr<TrackList> trackListIn,
                               std::shared_ptr<Waveform> waveformIn, std::shared_ptr<History> historyIn)
    : ScrollableWindow(rectIn),
      trackList(std::move(trackListIn)),
      waveform(std::move(waveformIn)),
      history(std::move(historyIn)),
      selfToken(std::make_shared<TimelineWindow*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect r = rect ? *rect : kit::Rect{};
    areaRect = r;
    rememberedContentSize = r.size();
    createFrameBuffers();
    // The track list gets its rectangles before the ruler and composition are built on it.
    if (trackList) trackList->setup(&areaRect, &trackAreaRect);

    ruler = std::make_shared<TimeRuler>(&areaRect, rect, trackList, waveform);
    composition = std::make_shared<Composition>(&areaRect, &trackAreaRect, trackList, ruler.get());
    // Only TrackHandle headers can report editing; any other header counts as not editing.
    setHeaderEditingQuery([](TrackHeader& header) {
        auto* handle = dynamic_cast<TrackHandle*>(&header);
        return handle && handle->isEditing();
    });
    musicRow = std::make_shared<EmptyRow>(&musicScratchRect, &musicRect);
    // The slot order is fixed: composition at 0, ruler at 1, music row at 2. draw and setMusicRow
    // index these slots.
    contents = {composition, ruler, musicRow};
    activeContent = composition;
    Content::showAll(contents);

    std::weak_ptr<TimelineWindow*> token = selfToken;
    timelineLayoutListeners.add([token] {
        const auto self = token.lock();
        // Once the window is gone the lock fails and the callback does nothing.
        if (!self || !*self) return;
        Scrollbar& bar = (*self)->verticalBar;
        // Scrolls to the bottom after a track layout change, so a newly added row comes into view.
        bar.scrollTo(bar.getContentLength() - bar.getViewLength());
    });
    if (history) {
        // After undo or redo restores a state, the active element and the current track are
        // brought back into view.
        history->setAfterRestore([token] {
            const auto self = token.lock();
            if (!self || !*self) return;
            (*self)->keepActiveElementInView();
            (*self)->keepCurrentTrackInView();
        });
    }
    resize();
}

void TimelineWindow::createFrameBuffers() {
    BW_ASSERT_MAIN_THREAD();
    scrollOffset = {0, 0};
    collapsed = false;
    verticalBar.setup(&areaRect, &trackAreaRect, &scrollOffset);
    horizontalBar.setup(&areaRect, &viewRect, &scrollOffset);
    // The vertical bar scrolls with Shift and the wheel, in steps of 40; the horizontal bar
    // scrolls with the plain wheel.
    verticalBar.alwaysShown = horizontalBar.alwaysShown = true;
    verticalBar.step = verticalBar.wheelFactor = 40;
    horizontalBar.wheelPlain = true;
    horizontalBar.wheelShift = false;
    verticalBar.wheelPlain = false;
    verticalBar.wheelShift = true;
    const kit::Rect r = rect ? *rect : kit::Rect{};
    const int w = static_cast<int>(r.width());
    const int h = static_cast<int>(r.height());
    // Buffers are made only for a positive size; otherwise they stay empty until resizeFbo.
    if (w >= 1 && h >= 1) {
        rulerBuffer = kit::gl::Fbo::create(w, h);
        musicBuffer = kit::gl::Fbo::create(w, h);
    }
}

void TimelineWindow::setMusicRow(const ContentRef& row) {
    BW_ASSERT_MAIN_THREAD();
    // A null row is ignored and the current row stays.
    if (!row) return;
    musicRow = row;
    contents[2] = row;
    row->show();
    resize();
}

// ---------------------------------------------------------------- layout

void TimelineWindow::layoutAreas() {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect r = rect ? *rect : kit::Rect{};
    viewRect = r;
    viewRect.x2 -= verticalBar.thickness;
    viewRect.y2 -= horizontalBar.thickness;
    const kit::Rect& v = viewRect;
    rulerRect = {v.x1, v.y1, v.x2, v.y1 + TimeRuler::HEIGHT};
    // The track area starts one pixel below the ruler; its bottom edge is chosen next.
    trackAreaRect = {v.x1, v.y1 + TimeRuler::HEIGHT + 1, v.x2, 0};
    const float top = trackAreaRect.y1;
    // The music row keeps its full height only if the track area is left at least
    // MIN_TRACK_AREA_HEIGHT. With the top at 36 and v.y2 at 200, 115 ≥ 80 gives a track area
    // ending at 149 and music at 150..200. With v.y2 at 100, the track area ends at min(116, 100)
    // = 100 and the music rectangle is empty.
    if (v.y2 - MUSIC_HEIGHT + 1 - top >= MIN_TRACK_AREA_HEIGHT)
        trackAreaRect.y2 = v.y2 - MUSIC_HEIGHT - 1;
    else
        trackAreaRect.y2 = std::min(top + MIN_TRACK_AREA_HEIGHT, v.y2);
    musicRect = {v.x1, trackAreaRect.y2 + 1, v.x2, v.y2};
    trackAreaRect = Draw::snapRectToPixels(trackAreaRect);
    musicRect = Draw::snapRectToPixels(musicRect);
}

void TimelineWindow::updateScrollbars() {
    BW_ASSERT_MAIN_THREAD();
    // A bar is shown only when the content exceeds the track area in its direction; a hidden bar's
    // offset is reset to 0.
    const bool tall = areaRect.height() > trackAreaRect.height();
    const bool wide = areaRect.width() > trackAreaRect.width();
    verticalBar.shown = tall;
    horizontalBar.shown = wide;
    if (!tall) {
        scrollOffset.y = 0;
        verticalBar.animating = false;
    }
    if (!wide) {
        scrollOffset.x = 0;
        horizontalBar.animating = false;
    }
    verticalBar.layout();
    horizontalBar.layout();
}

void TimelineWindow::updateContentOrigin() {
    BW_ASSERT_MAIN_THREAD();
    // Keeps the content size and moves its origin to the track area's corner minus the scroll
    // offset. With a track-area x1 of 100 and a scroll of 250, areaRect.x1 becomes −150.
    const kit::vec2 size = areaRect.size();
    areaRect = kit::Rect{0, 0, size.x, size.y}.offset(
        {trackAreaRect.x1 - scrollOffset.x, trackAreaRect.y1 - scrollOffset.y});
}

void TimelineWindow::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Contents are invalidated even when collapsed, so they redraw once the window grows again.
    Content::invalidateAll(contents);
    const kit::Rect r = rect ? *rect : kit::Rect{};
    // While collapsed, layout is skipped and update, draw and most input return early.
    collapsed = r.width() < COLLAPSE_SIZE || r.height() < COLLAPSE_SIZE;
    if (collapsed) return;
    layoutAreas();
    resizeFbo();
    // The composition sizes the content rectangle before the bars measure it; the origin is set
    // after the bars may have reset the offset.
    composition->updateHeight();
    composition->updateWidth();
    updateScrollbars();
    updateContentOrigin();
    Content::resizeAll(contents);
    // Remembered so that update can detect scrolling or content growth made elsewhere and re-run
    // resize.
    rememberedContentSize = areaRect.size();
    rememberedOffset = scrollOffset;
}

void TimelineWindow::resizeFbo() {
    BW_ASSERT_MAIN_THREAD();
    if (layoutPending) return;
    resizeBuffer(rulerBuffer, rulerRect);
    resizeBuffer(buffer, trackAreaRect);
    resizeBuffer(musicBuffer, musicRect);
}

// ---------------------------------------------------------------- per frame

void TimelineWindow::update() {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    // The bars moved the content since the last layout, so the time under a still pointer has
    // changed as well.
    if (scrollOffset != rememberedOffset) {
        resize();
        composition->refreshMouseTime();
    }
    if (areaRect.size() != rememberedContentSize) resize();

    // The speed per frame is the pointer's distance past the edge margin, so pushing further
    // scrolls faster.
    if (isEdgeScrolling()) {
        if (edgeLeft) horizontalBar.setOffset(horizontalBar.getOffset() - edgeSpeed.x);
        if (edgeRight) horizontalBar.setOffset(horizontalBar.getOffset() + edgeSpeed.x);
        if (edgeUp) verticalBar.setOffset(verticalBar.getOffset() - edgeSpeed.y);
        if (edgeDown) verticalBar.setOffset(verticalBar.getOffset() + edgeSpeed.y);
        // The pointer is clamped into the track area for the contents, while the transformed
        // position keeps the real pointer.
        const kit::vec2 clamped{std::clamp(lastPointer.x, trackAreaRect.x1, trackAreaRect.x2),
                                std::clamp(lastPointer.y, trackAreaRect.y1, trackAreaRect.y2)};
        utils::ExtendedMouseEvent synthetic(kit::MouseEvent(
            lastWasDrag ? kit::Button::Left : kit::Button::None,
            {static_cast<int>(clamped.x), static_cast<int>(clamped.y)}, lastWasDrag ? kit::mod::Left : 0u));
        synthetic.setTransformedPos({static_cast<int>(lastPointer.x), static_cast<int>(lastPointer.y)});
        // Replaying the last drag or move lets a dragged item follow the content as it scrolls.
        if (lastWasDrag)
            Content::mouseDragAll(contents, synthetic);
        else
            Content::mouseMoveAll(contents, synthetic);
    }

    takeActions();

    verticalBar.update();
    horizontalBar.update();
    Content::updateAll(contents);
}

void TimelineWindow::takeActions() {
    BW_ASSERT_MAIN_THREAD();
    const float W = viewWidth();
    const auto px = [](int32_t t) { return utils::msToPx(t, globZoom); };
    const auto limitToShow = [](int32_t t) {
        return std::min<int32_t>(std::max<int32_t>(t, globShowStart), globShowEnd);
    };
    if (takeAction(ACTION_ZOOM_IN)) zoomTo(globZoom * ZOOM_IN_FACTOR);
    if (takeAction(ACTION_ZOOM_OUT)) zoomTo(globZoom * ZOOM_OUT_FACTOR);
    if (takeAction(ACTION_PAGE_RIGHT)) {
        const float offset = scrollOffset.x;
        horizontalBar.scrollForward(W);
        // When not playing, the playhead lands in the middle of the new page (offset + 1.5 W),
        // clamped to the show range. With W 800 and offset 1000, that is pixel 2200 converted to
        // milliseconds.
        if (!globPlaying) globPlayhead = limitToShow(utils::pxToMs(offset + 1.5f * W, globZoom));
    }
    if (takeAction(ACTION_PAGE_LEFT)) {
        const float offset = scrollOffset.x;
        horizontalBar.scrollBack(W);
        if (!globPlaying) globPlayhead = limitToShow(utils::pxToMs(offset - 0.5f * W, globZoom));
    }
    if (takeAction(ACTION_GO_TO_SHOW_START)) {
        // The first press moves the playhead to the show start and centres it; a second press,
        // with the playhead already there, scrolls to the very beginning.
        if (globPlayhead != globShowStart) {
            globPlayhead = globShowStart.load();
            horizontalBar.scrollTo(px(globShowStart) - W * 0.5f);
        } else {
            horizontalBar.scrollTo(0);
        }
    }
    if (takeAction(ACTION_GO_TO_SHOW_END)) {
        // Likewise for the end: the first press centres the show end, the second scrolls to the
        // content's end.
        if (globPlayhead != globShowEnd) {
            globPlayhead = globShowEnd.load();
            horizontalBar.scrollTo(px(globShowEnd) - W * 0.5f);
        } else {
            horizontalBar.scrollTo(horizontalBar.getContentLength() - horizontalBar.getViewLength());
        }
    }
    if (takeAction(ACTION_CENTER_SHOW_START)) horizontalBar.scrollTo(px(globShowStart) - W * 0.5f);
    // Leaves a 50-pixel margin to the left of the playhead.
    if (takeAction(ACTION_SCROLL_TO_PLAYHEAD)) horizontalBar.scrollTo(px(globPlayhead) - 50);
    if (takeAction(ACTION_FOCUS_TRACK_GROUP)) {
        // Activates the groups whose header is being edited and deselects the rest; with no query
        // set, it only scrolls.
        if (trackList && headerEditing) {
            for (const auto& group : trackList->getGroups()) {
                if (group->getHandle() && headerEditing(*group->getHandle()))
                    group->activate();
                else
                    group->deselect();
            }
        }
        keepCurrentTrackInView();
    }
    if (takeAction(ACTION_SCROLL_TO_CURRENT_GROUP)) keepCurrentTrackInView();
    if (takeAction(ACTION_SCROLL_TO_ACTIVE_ELEMENT)) {
        keepActiveElementInView();
        keepCurrentTrackInView();
    }
}

// ---------------------------------------------------------------- zoom and keeping in view

void TimelineWindow::zoomTo(float requested) {
    BW_ASSERT_MAIN_THREAD();
    const float W = viewWidth();
    // p is the playhead's x within the view before zooming; n is its content x after zooming.
    const float p = utils::msToPx(globPlayhead, globZoom) + areaRect.x1 - viewRect.x1;
    setZoom(limitedZoom(requested, composition->fitZoom()));
    const float n = utils::msToPx(globPlayhead, globZoom);
    // r is the share of the move toward the centre. With W 1000, p 200 and n 3000, the offset is
    // 0.6·2800 + 0.4·2500 = 2680, so the playhead lands at 320, 40 % of the way from 200 to 500. A
    // hidden playhead (r = 1) is centred.
    const float r = (p < 0 || p > W) ? 1.0f : 0.4f;
    // The layout is refreshed before the offset is set, so the offset applies to content laid out
    // at the new zoom.
    composition->refreshLayout();
    horizontalBar.setOffset((1 - r) * (n - p) + r * (n - W * 0.5f));
    resize();
}

void TimelineWindow::keepActiveElementInView() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    const float W = viewWidth();
    const auto px = [](int32_t t) { return utils::msToPx(t, globZoom); };
    const auto element = trackList->getActiveElement();
    const int32_t P = globPlayhead;
    const bool playheadVisible = globVisibleStart <= P && P <= globVisibleEnd;
    const bool holdsPlayhead = element && element->startTime <= P && P <= element->endTime;
    // The playhead is centred when it is off-screen and either no element is active or the active
    // element spans it.
    if ((!element && !playheadVisible) || (holdsPlayhead && !playheadVisible)) {
        horizontalBar.scrollTo(px(P) - W * 0.5f);
        return;
    }
    if (!element) return;
    const int32_t V = utils::pxToMs(W, globZoom);
    // An element spanning the playhead uses the playhead's time, otherwise its start. When the
    // element starts off the left edge, that time is placed EDGE_MARGIN inside the left edge. When
    // it starts past the right edge, the element's end is placed EDGE_MARGIN inside the right
    // edge.
    const int32_t t = holdsPlayhead ? std::max(element->startTime, P) : element->startTime;
    if (t < globVisibleStart)
        horizontalBar.scrollTo(px(t) - EDGE_MARGIN);
    else if (t > globVisibleEnd)
        horizontalBar.scrollTo(px(t - V + element->getDuration()) + EDGE_MARGIN);
}

void TimelineWindow::keepCurrentTrackInView() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    const auto track = trackList->getCurrentTrack();
    const auto tracks = trackList->getTracks();
    if (!track || tracks.empty()) return;
    // Track rectangles move with scrolling, so offsets are measured from the first track's top.
    const float firstTop = tracks.front()->getRect().y1;
    const kit::Rect& t = track->getRect();
    // Scrolls as little as needed: a track above the area gets its top aligned, a track below gets
    // its bottom aligned.
    if (trackAreaRect.y1 > t.y1)
        verticalBar.scrollTo(t.y1 - firstTop);
    else if (t.y2 > trackAreaRect.y2)
        verticalBar.scrollTo(t.y2 - firstTop - trackAreaRect.height());
}

// ---------------------------------------------------------------- drawing

void TimelineWindow::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    redrawComposition = composition->needsRedraw();
    redrawRuler = ruler->needsRedraw();
    redrawMusic = musicRow->needsRedraw();
    if (rect) Draw::fillRect(*rect, kit::ColorA(COLOR_BACKGROUND, 1));
    // Each row renders into its own buffer and is re-rendered only when its flag is set; otherwise
    // the stored texture is reused.
    drawContents(redrawComposition, trackAreaRect, 0, buffer, bufferTexture);
    drawContents(redrawMusic, musicRect, 2, musicBuffer, musicTexture);
    drawContents(redrawRuler, rulerRect, 1, rulerBuffer, rulerTexture);
    verticalBar.draw();
    horizontalBar.draw();
    Draw::flush();
}

void TimelineWindow::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    ScrollableWindow::drawOverlay();
    // Element textures go through a batch of their own; both are drawn before the bar covers them.
    DrawRealtime::flush();
    Draw::flush();
    // The bar is drawn again over the overlays, so dragged items pass under it.
    verticalBar.draw();
    Draw::flush();
}

// ---------------------------------------------------------------- input

void TimelineWindow::updateEdgeScroll(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    // The flags are cleared first, so any early return below stops edge scrolling.
    edgeLeft = edgeRight = edgeUp = edgeDown = false;
    edgeSpeed = {0, 0};
    if (!composition->wantsEdgeScroll()) return;
    // R is the track area shrunk by EDGE_MARGIN. With x1 at 100, R.x1 is 110; a pointer at 95 sets
    // edgeLeft with a speed of 15.
    const kit::Rect R{trackAreaRect.x1 + EDGE_MARGIN, trackAreaRect.y1 + EDGE_MARGIN,
                      trackAreaRect.x2 - EDGE_MARGIN, trackAreaRect.y2 - EDGE_MARGIN};
    if (R.contains(p)) return;
    if (composition->wantsHorizontalEdgeScroll()) {
        edgeLeft = p.x < R.x1;
        edgeRight = p.x > R.x2;
    }
    if (composition->wantsVerticalEdgeScroll()) {
        edgeUp = p.y < R.y1;
        edgeDown = p.y > R.y2;
    }
    // The speed is computed on both axes, but only the flags set above make update scroll.
    edgeSpeed.x = p.x < R.x1 ? R.x1 - p.x : p.x > R.x2 ? p.x - R.x2 : 0;
    edgeSpeed.y = p.y < R.y1 ? R.y1 - p.y : p.y > R.y2 ? p.y - R.y2 : 0;
}

void TimelineWindow::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    ScrollableWindow::mouseMove(event);
    const kit::vec2 p = utils::getMousePos(event);
    updateEdgeScroll(p);
    // Kept for the synthetic events that update sends while edge scrolling.
    lastPointer = p;
    lastWasDrag = false;
}

void TimelineWindow::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    ScrollableWindow::mouseDrag(event);
    const kit::vec2 p = utils::getMousePos(event);
    updateEdgeScroll(p);
    lastPointer = p;
    lastWasDrag = true;
}

void TimelineWindow::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    ScrollableWindow::mouseUp(event);
    // Releasing the button stops edge scrolling; the speed is left as it was.
    edgeLeft = edgeRight = edgeUp = edgeDown = false;
}

void TimelineWindow::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (collapsed) return;
    const kit::vec2 p = utils::getMousePos(event);
    // Alt or Ctrl with the wheel over the window zooms around the time under the pointer.
    if (rect && rect->contains(p) && (event.alt() || event.ctrl())) {
        const float m = utils::msToPx(globMouseTime, globZoom) + areaRect.x1 - viewRect.x1;
        // A wheel step of 1 multiplies the zoom by 1.4; a step of −1 multiplies it by 0.6.
        const double requested =
            (static_cast<double>(event.wheel()) * 0.4 + 1.0) * static_cast<double>(globZoom);
        setZoom(limitedZoom(requested, composition->fitZoom()));
        // The offset puts the pointer's time back at the same view x as before the zoom.
        const float o = utils::msToPx(globMouseTime, globZoom) - m;
        composition->refreshLayout();
        horizontalBar.setOffset(o);
        resize();
        // Re-running the move updates hover and edge state for the new layout.
        mouseMove(event);
    }
    // The base wheel handling runs whether or not a zoom happened.
    ScrollableWindow::mouseWheel(event);
}

}  // namespace bw
