/*
 * Draws the timeline's time ruler and handles input on it: ticks with time labels, the show start
 * and end handles, and an overlay with the mouse time, markers and playhead. layout splits the
 * view into the ruler, the marker band and the handle band, and xOf maps a time to x through the
 * zoom and the content's left edge. update keeps the visible time range and takes the marker
 * actions from the action queue. Marker selection, dragging and deletion work on the global marker
 * list through the mouse handlers: mouseDown arms a drag, mouseDrag moves, and mouseUp settles the
 * selection, drops markers below zero and sorts.
 */
#include "timeline/TimeRuler.h"

#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "ui/TextLabel.h"
#include "utils/Utils.h"

#include <algorithm>
#include <exception>

namespace bw {

namespace {

const kit::ColorA MARKER_SNAP_COLOR{COLOR_HIGHLIGHT, 1};
const kit::ColorA MARKER_SELECTED_COLOR{1, 1, 0.666f, 1};
const kit::ColorA MARKER_COLOR{1, 1, 0.2f, 0.6f};

// On failure the error is logged and an empty texture is returned. draw then skips that handle.
kit::gl::TextureRef loadImageResource(const char* name) {
    try {
        return kit::gl::Texture::create(kit::loadImage(kit::loadResource(name)));
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Cannot load " << name << ": " << e.what());
        return {};
    }
}

}  // namespace

TimeRuler::TimeRuler(kit::Rect* contentRectIn, const kit::Rect* viewRectIn,
                     std::shared_ptr<TrackList> trackListIn, std::shared_ptr<Waveform> waveformIn)
    : Content(contentRectIn, viewRectIn),
      contentRect(contentRectIn),
      viewRect(viewRectIn),
      trackList(std::move(trackListIn)),
      waveform(std::move(waveformIn)),
      playheadColor(COLOR_ACCENT),
      selfToken(std::make_shared<TimeRuler*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    highlightColor.current = highlightColor.target = {1, 1, 1, 0.3f};
    highlightColor.speed = 0.3f;
    layout();
    cachedShowStart = globShowStart;
    cachedShowEnd = globShowEnd;
    // The listeners hold only a weak reference to a pointer the ruler owns. Once the ruler is
    // destroyed the token expires, and the callbacks do nothing.
    std::weak_ptr<TimeRuler*> token = selfToken;
    rulerColorListeners.add([token](const kit::ColorA& color) {
        if (const auto self = token.lock(); self && *self) (*self)->highlightColor.target = color;
    });
    snapTimesListeners.add([token](const std::vector<int32_t>& times) {
        if (const auto self = token.lock(); self && *self) (*self)->snapTimes = times;
    });
}

// ---------------------------------------------------------------- layout and geometry

void TimeRuler::layout() {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect v = viewRect ? *viewRect : kit::Rect{};
    const float w = v.width();
    const kit::vec2 o{v.x1, v.y1};
    rulerRect = kit::Rect{0, 0, w, HEIGHT}.offset(o);
    markerBand = kit::Rect{0, 16, w, 25}.offset(o);
    handleBand = kit::Rect{0, 25, w, 35}.offset(o);
}

float TimeRuler::xOf(int32_t time) const {
    BW_ASSERT_MAIN_THREAD();
    // Time 0 falls on the content's left edge, so the x shifts as the content scrolls.
    return utils::msToPx(time, globZoom) + (contentRect ? contentRect->x1 : 0);
}

void TimeRuler::resize() {
    BW_ASSERT_MAIN_THREAD();
    layout();
    if (contentRect) cachedContentRect = *contentRect;
    dirty = true;
}

void TimeRuler::show() {
    BW_ASSERT_MAIN_THREAD();
    active = true;
    if (contentRect) cachedContentRect = *contentRect;
    dirty = true;
}

// ---------------------------------------------------------------- per frame

void TimeRuler::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (contentRect && *contentRect != cachedContentRect) resize();
    if (viewRect && contentRect) {
        // The visible end stops 16 px short of the view's right edge. The start is the view's left
        // edge measured from the content's origin.
        globVisibleEnd = utils::pxToMs(viewRect->x2 - contentRect->x1 - 16, globZoom);
        globVisibleStart = utils::pxToMs(viewRect->x1 - contentRect->x1, globZoom);
    }
    if (takeAction(ACTION_ADD_MARKER)) addMarker(globPlayhead);
    if (takeAction(ACTION_DELETE_MARKERS)) {
        deleteSelectedMarkers();
        dirty = true;
    }
    if (takeAction(ACTION_TOGGLE_MARKERS)) {
        globMarkersVisible = !globMarkersVisible;
        dirty = true;
    }
    highlightColor.update();
}

bool TimeRuler::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // Any change is reported once: the cached values and the dirty flag are reset here, so the
    // next call returns false until something changes again.
    const bool changed =
        globShowStart != cachedShowStart || globShowEnd != cachedShowEnd || globZoom != cachedZoom || dirty;
    if (!changed) return false;
    cachedShowStart = globShowStart;
    cachedShowEnd = globShowEnd;
    cachedZoom = globZoom;
    dirty = false;
    return true;
}

// ---------------------------------------------------------------- ticks

size_t TimeRuler::stepIndexFor(float zoom) {
    BW_ASSERT_MAIN_THREAD();
    // Picks the first step whose spacing in pixels reaches MIN_TICK_SPACING. If none does, it
    // falls back to the last entry.
    for (size_t i = 0; i < TICK_STEPS.size(); ++i) {
        if (utils::msToPx(TICK_STEPS[i], zoom) >= MIN_TICK_SPACING) return i;
    }
    return TICK_STEPS.size() - 1;
}

std::vector<TimeRuler::Tick> TimeRuler::computeTicks(float viewLeft, float viewWidth, float contentLeft,
                                                     float zoom) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<Tick> ticks;
    int32_t a = utils::pxToMs(viewLeft - contentLeft, zoom);
    const int32_t b = a + utils::pxToMs(viewWidth, zoom);
    const size_t index = stepIndexFor(zoom);
    const int32_t step = TICK_STEPS[index];
    const int32_t minor = MINOR_STEPS[index];
    // The first major tick is moved down to a multiple of the step, so 2350 with a 1000 ms step
    // starts at 2000.
    a -= a % step;
    if (b < a) return ticks;
    const auto x = [&](int32_t t) { return utils::msToPx(t, zoom) + contentLeft; };
    // The loop counter is 64-bit so that adding the step past the end cannot overflow int32. With
    // a 1000 step and a 250 minor step, each major tick at t is followed by minor ticks at t+250,
    // t+500 and t+750.
    for (int64_t t = a; t <= b; t += step) {
        const auto time = static_cast<int32_t>(t);
        ticks.push_back({x(time), time, true, utils::timeToString(time, step < 1000)});
        for (int32_t m = minor; m < step; m += minor) ticks.push_back({x(time + m), time + m, false, {}});
    }
    return ticks;
}

std::optional<float> TimeRuler::labelLeft(float tickX, float labelWidth, float viewLeft, float viewRight) {
    BW_ASSERT_MAIN_THREAD();
    if (tickX < viewLeft || tickX > viewRight) return std::nullopt;
    // A label centred on a tick at either edge would be cut in half: it is moved inside instead.
    return std::clamp(tickX - labelWidth / 2, viewLeft + 2,
                      std::max(viewLeft + 2, viewRight - labelWidth - 2));
}

// ---------------------------------------------------------------- drawing

void TimeRuler::loadHandleImages() {
    BW_ASSERT_MAIN_THREAD();
    if (imagesLoaded) return;
    // The flag is set before loading, so a missing image is tried only once rather than on every
    // draw.
    imagesLoaded = true;
    startHandleImage = loadImageResource("../resources/tri02.png");
    endHandleImage = loadImageResource("../resources/tri01.png");
}

void TimeRuler::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active || !viewRect) return;
    loadHandleImages();
    const float top = viewRect->y1;
    Draw::fillRect(rulerRect, {0, 0, 0, 1});
    Draw::fillRect(handleBand, kit::ColorA(COLOR_ACCENT, 1));
    const float startX = xOf(globShowStart);
    const float endX = xOf(globShowEnd);
    Draw::fillRect({startX, top + 32, endX, top + 35}, kit::ColorA(COLOR_HIGHLIGHT, 1));
    if (startHandleImage) Draw::drawTexture(startHandleImage, handleRect.offset({startX, top + 25}));
    // The end handle is drawn 10 px left of the end, so that it lies inside the show.
    if (endHandleImage) Draw::drawTexture(endHandleImage, handleRect.offset({endX - 10, top + 25}));

    const float contentLeft = contentRect ? contentRect->x1 : 0;
    const kit::ColorA white{1, 1, 1, 1};
    for (const Tick& tick : computeTicks(viewRect->x1, viewRect->width(), contentLeft, globZoom)) {
        if (tick.major) {
            Draw::drawLine(tick.x, top + 24, tick.x, top + 35, white, 1);
            TextLabel label(tick.label, 10);
            // Above the marker band, so that a marker's diamond never covers a time.
            label.setPosition({tick.x, top + LABEL_BASELINE}, 1);
            const auto left = labelLeft(tick.x, label.size.x, viewRect->x1, viewRect->x2);
            if (!left) continue;
            label.position.x = *left;
            label.draw();
        } else {
            Draw::drawLine(tick.x, top + 30, tick.x, top + 35, white, 1);
        }
    }
}

void TimeRuler::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    // Nothing is drawn in a view 16 px high or less. The playhead is drawn last, above the mouse
    // line and the markers.
    if (!active || !viewRect || viewRect->height() <= 16) return;
    const kit::Rect& v = *viewRect;
    const float top = v.y1;
    const auto visible = [](int32_t t) { return t >= globVisibleStart && t <= globVisibleEnd; };
    if (visible(globMouseTime) && v.contains(lastPointer)) {
        const float x = xOf(globMouseTime);
        Draw::drawLine(x, v.y2, x, top + 3, highlightColor.current, 1);
    }
    if (globMarkersVisible) {
        for (const Marker& m : globMarkers) {
            if (!visible(m.time)) continue;
            const bool snapped = std::find(snapTimes.begin(), snapTimes.end(), m.time) != snapTimes.end();
            // A marker at one of the current snap times takes the snap colour before the selected
            // colour.
            const kit::ColorA color = snapped      ? MARKER_SNAP_COLOR
                                      : m.selected ? MARKER_SELECTED_COLOR
                                                   : MARKER_COLOR;
            const float x = xOf(m.time);
            Draw::drawLine(x, v.y2 - 16, x, top + 24, color, 1);
            Draw::fillDiamond({x, top + 20}, 4, color);
        }
    }
    if (visible(globPlayhead)) {
        const float x = xOf(globPlayhead);
        Draw::drawLine(x, v.y2 - 16, x, top + 3, {1, 1, 1, 0.5f}, 1);
        Draw::fillDiamond({x, top + 6}, 5, kit::ColorA(playheadColor, 1));
    }
}

// ---------------------------------------------------------------- markers

void TimeRuler::sortMarkers() {
    BW_ASSERT_MAIN_THREAD();
    std::stable_sort(globMarkers.begin(), globMarkers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
    // The sort is stable, so when several markers share a time, unique keeps the one that came
    // first before sorting and drops the others.
    globMarkers.erase(std::unique(globMarkers.begin(), globMarkers.end(),
                                  [](const Marker& a, const Marker& b) { return a.time == b.time; }),
                      globMarkers.end());
}

void TimeRuler::deselectAllMarkers() {
    BW_ASSERT_MAIN_THREAD();
    for (Marker& m : globMarkers) m.selected = false;
}

int32_t TimeRuler::indexOfMarker(int32_t time) const {
    BW_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < globMarkers.size(); ++i)
        if (globMarkers[i].time == time) return static_cast<int32_t>(i);
    return -1;
}

void TimeRuler::addMarker(int32_t time) {
    BW_ASSERT_MAIN_THREAD();
    // Adding makes markers visible and leaves none selected. A marker already at that time is not
    // added again.
    globMarkersVisible = true;
    deselectAllMarkers();
    if (indexOfMarker(time) < 0) {
        globMarkers.push_back({time, time, false, true});
        sortMarkers();
    }
    dirty = true;
}

void TimeRuler::deleteSelectedMarkers() {
    BW_ASSERT_MAIN_THREAD();
    // lastClickedMarker is reset because removed markers shift the indices it would point into.
    std::erase_if(globMarkers, [](const Marker& m) { return m.selected; });
    lastClickedMarker = -1;
    sortMarkers();
}

int32_t TimeRuler::markerAt(kit::vec2 pointer) const {
    BW_ASSERT_MAIN_THREAD();
    // Measures distance to a point 4 px below the band's top and takes the nearest marker within 6
    // px: 36 is 6 squared. A marker 5 px away gives 25 and is hit, while one 7 px away gives 49
    // and is not. It returns the marker's time, not its index.
    if (!markerBand.contains(pointer)) return -1;
    int32_t best = -1;
    float bestDistance = 0;
    for (const Marker& m : globMarkers) {
        const float dx = xOf(m.time) - pointer.x;
        const float dy = markerBand.y1 + 4 - pointer.y;
        const float d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = m.time;
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance < 36 ? best : -1;
}

void TimeRuler::toggleMarker(int32_t index) {
    BW_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= static_cast<int32_t>(globMarkers.size())) return;
    Marker& m = globMarkers[static_cast<size_t>(index)];
    m.selected = !m.selected;
    if (m.selected) lastClickedMarker = index;
}

void TimeRuler::selectMarkerRange(int32_t index) {
    BW_ASSERT_MAIN_THREAD();
    deselectAllMarkers();
    const int32_t count = static_cast<int32_t>(globMarkers.size());
    const int32_t anchor = lastClickedMarker;
    // With no anchor (-1), the range starts at the first marker. The bounds are also kept inside
    // the list.
    const int32_t from = std::max(0, std::min(anchor, index));
    const int32_t to = std::min(count - 1, std::max(anchor, index));
    for (int32_t i = from; i <= to; ++i) globMarkers[static_cast<size_t>(i)].selected = true;
    lastClickedMarker = index;
}

void TimeRuler::moveSelectedMarkers() {
    BW_ASSERT_MAIN_THREAD();
    markersDragged = true;
    // Each call adds only the movement since the last one, since the reference moves along with
    // the mouse.
    const int32_t delta = globMouseTime - dragReference;
    for (Marker& m : globMarkers)
        if (m.selected) m.time += delta;
    dragReference = globMouseTime;
}

// ---------------------------------------------------------------- input

bool TimeRuler::isDragging() const {
    BW_ASSERT_MAIN_THREAD();
    return draggingStart || draggingEnd || draggingPlayhead || markersDragged;
}

void TimeRuler::setPlayhead() {
    BW_ASSERT_MAIN_THREAD();
    // The playhead never goes below 0. Seek listeners are told, and the preview is asked to
    // refresh.
    globPlayhead = std::max(0, globMouseTime);
    cursorSeekListeners.raise(globPlayhead);
    pushAction(ACTION_REFRESH_PREVIEW);
}

void TimeRuler::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    const kit::vec2 p = utils::getMousePos(event);
    lastPointer = p;
    const bool onHandle =
        handleBand.contains(p) && (globMouseTime == globShowEnd || globMouseTime == globShowStart);
    if (onHandle) {
        globCursorId = 0;
        hoveringHandle = true;
    } else if (hoveringHandle) {
        globCursorId = -1;
        hoveringHandle = false;
    }
    const kit::Color wanted =
        rulerRect.contains(p) && globMouseTime == globPlayhead ? COLOR_ACCENT_LIGHT : COLOR_ACCENT;
    if (wanted != playheadColor) {
        playheadColor = wanted;
        dirty = true;
    }
}

void TimeRuler::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active || event.handled()) return;
    const kit::vec2 p = utils::getMousePos(event);
    const int32_t m = markerAt(p);
    const bool leftWithoutAlt = event.isLeft() && !event.alt();
    // A press outside the ruler, or any press other than a plain left one, only clears the marker
    // selection.
    if (!rulerRect.contains(p) || !leftWithoutAlt) {
        deselectAllMarkers();
        return;
    }
    const bool inHandleBand = handleBand.contains(p);
    // The end handle is checked first, so it wins when start and end coincide.
    if (globMouseTime == globShowEnd && inHandleBand) {
        draggingEnd = true;
        globEndMarkDrag = true;
        globSnapShowEnd = false;
        return;
    }
    if (globMouseTime == globShowStart && inHandleBand) {
        draggingStart = true;
        globSnapShowStart = false;
        return;
    }
    if (m >= 0 && globMarkersVisible) {
        const int32_t index = indexOfMarker(m);
        if (event.ctrl()) {
            toggleMarker(index);
        } else if (event.shift()) {
            selectMarkerRange(index);
        } else if (globMarkers[static_cast<size_t>(index)].selected) {
            lastClickedMarker = index;
        } else {
            deselectAllMarkers();
            globMarkers[static_cast<size_t>(index)].selected = true;
            lastClickedMarker = index;
            // A plain click on an unselected marker also moves the playhead to that marker's time.
            globPlayhead = m;
        }
        markerPressed = true;
        if (globMarkers[static_cast<size_t>(index)].selected) {
            markerDragArmed = true;
            dragReference = globMouseTime;
            // Dragged markers are made unsnappable until mouseUp restores every marker.
            for (Marker& marker : globMarkers)
                if (marker.selected) marker.snappable = false;
        }
        if (trackList) trackList->deselectAllElements();
        dirty = true;
        return;
    }
    // A press anywhere else on the ruler seeks and starts dragging the playhead.
    deselectAllMarkers();
    setPlayhead();
    draggingPlayhead = true;
    globSnapPlayhead = false;
}

void TimeRuler::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    lastPointer = utils::getMousePos(event);
    if (event.handled()) return;
    // The end follows only while the mouse time is past the start. The start stays within 0 and
    // below the end.
    if (draggingEnd && globMouseTime > globShowStart) {
        globShowEnd = globMouseTime;
        dirty = true;
    }
    if (draggingStart) {
        if (globMouseTime >= 0 && globMouseTime < globShowEnd) {
            globShowStart = globMouseTime;
            dirty = true;
        }
    } else if (markerDragArmed) {
        moveSelectedMarkers();
    }
    if (draggingPlayhead) setPlayhead();
}

void TimeRuler::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (markerPressed) {
        // A plain press on a marker without a drag leaves only the last clicked marker selected.
        if (!event.shift() && !event.ctrl() && !markersDragged) {
            deselectAllMarkers();
            if (lastClickedMarker >= 0 && lastClickedMarker < static_cast<int32_t>(globMarkers.size()))
                globMarkers[static_cast<size_t>(lastClickedMarker)].selected = true;
        }
        markerPressed = false;
    }
    if (markersDragged) {
        // Markers dragged before time 0 are removed. Markers dropped onto the same time merge into
        // one in sortMarkers.
        std::erase_if(globMarkers, [](const Marker& m) { return m.time < 0; });
        sortMarkers();
    }
    markersDragged = markerDragArmed = false;
    draggingPlayhead = draggingStart = draggingEnd = false;
    globEndMarkDrag = false;
    globSnapPlayhead = globSnapShowStart = globSnapShowEnd = true;
    for (Marker& m : globMarkers) m.snappable = true;
}

void TimeRuler::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active || event.handled()) return;
    // Holding the key adds one marker only. The release of any key arms it again.
    if (event.character() == U'm' && addMarkerKeyReleased) {
        addMarker(globPlayhead);
        addMarkerKeyReleased = false;
    }
}

void TimeRuler::keyUp(kit::KeyEvent&) {
    BW_ASSERT_MAIN_THREAD();
    addMarkerKeyReleased = true;
}

}  // namespace bw
