/*
 * Draws the current track group's prop at one instant, sized and centred to suit the prop kind.
 * update shows it only in the Static view and keeps its size matched to wantedSize. draw renders,
 * in order, the list that planDrawing builds. That list has one ring for a hoop, or one band per
 * track for a poi, each timed either at the playhead or on a wall-clock loop of the active
 * element. needsRedraw marks it dirty on model changes, on every frame while it loops, and on
 * playhead moves.
 */
#include "timeline/StaticMonitor.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "timeline/PreviewViews.h"

#include <algorithm>

namespace bw {

StaticMonitor::StaticMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                             std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings)
    : UiComponent(parentRect, clipRect, offset, ALIGN_CENTER, ALIGN_MIDDLE),
      trackList(std::move(trackList)),
      settings(std::move(settings)) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

kit::Rect StaticMonitor::wantedSize() const {
    BW_ASSERT_MAIN_THREAD();
    // The side is the smaller of the parent's width and height, never below zero. For a 300 × 500
    // parent it is 300, which gives a 300 × 300 square for a hoop and a 30 × 300 bar otherwise.
    const float side = parentRect ? std::max(0.0f, std::min(parentRect->width(), parentRect->height())) : 0;
    if (trackList->getCurrentDeviceType().getVisualization() == VisualizationType::Hoop)
        return {0, 0, side, side};
    return {0, 0, side * BAR_WIDTH_RATIO, side};
}

void StaticMonitor::resize() {
    BW_ASSERT_MAIN_THREAD();
    size = wantedSize();
    cachedSize = size;
    updatePosition();
    dirty = true;
}

void StaticMonitor::update() {
    BW_ASSERT_MAIN_THREAD();
    followPreviewView(*this, cachedView, settings->previewMode,
                      [](int view) { return view == PREVIEW_VIEW_STATIC; });
    if (isHidden()) return;
    // Resizes only when the prop kind or the parent changes the wanted size. Once playback starts,
    // the monitor goes back to following the playhead.
    if (!(wantedSize() == cachedSize)) resize();
    if (globPlaying) followPlayhead = true;
}

std::shared_ptr<AbstractElement> StaticMonitor::shownElement(const Track& track) const {
    BW_ASSERT_MAIN_THREAD();
    return followPlayhead ? track.getElementAtCursor() : track.getActiveElement();
}

std::vector<PropDrawing> StaticMonitor::planDrawing() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<PropDrawing> plan;
    const auto group = trackList->getCurrentGroup();
    if (!group || group->getTrackCount() == 0) return plan;
    const int64_t wall = clock();
    const int32_t playhead = globPlayhead;
    const DeviceType dt = trackList->getCurrentDeviceType();

    // The instant within the element: the playhead's, or the wall clock looping over its duration.
    auto timing = [&](PropDrawing& d, const AbstractElement& e) {
        d.multisample = globPlaying;
        if (followPlayhead) {
            // The time into the element is measured from its start. A playhead at 5000 over an
            // element starting at 3000 gives 2000.
            d.timeMs = static_cast<float>(playhead - e.startTime);
        } else {
            const int64_t duration = static_cast<int64_t>(e.endTime) - e.startTime;
            // The wall clock wraps over the element's length. A 4000 ms element at wall time 10500
            // gives 2500, and an element with no positive length stays at 0.
            d.timeMs = duration > 0 ? static_cast<float>(wall % duration) : 0;
            d.multisample = true;
        }
    };
    auto pattern = [](PropDrawing& d, AbstractElement& e, const DeviceType& td) {
        d.C = static_cast<float>(e.getScaleMicros(td));
        d.S = static_cast<float>(e.spacing);
        d.W = static_cast<float>(e.getPatternWidth(td));
        d.resolution = td.resolution;
    };

    if (dt.getVisualization() == VisualizationType::Hoop) {
        // A hoop shows only track A and fills the whole bounds.
        const auto track = group->getTrackA();
        const auto e = shownElement(*track);
        if (!e) return plan;
        PropDrawing d;
        d.kind = PropDrawing::Kind::HoopCircle;
        d.element = e;
        d.rect = bounds;
        timing(d, *e);
        pattern(d, *e, track->getDeviceType());
        d.thickness = dt.type == 4 || dt.type == 5 ? SMALL_HOOP_THICKNESS : HOOP_THICKNESS;
        plan.push_back(d);
        return plan;
    }

    const auto& tracks = group->getTracks();
    // Each track gets an equal slice, so two tracks in 300 px get 150 px each. A skipped track
    // still keeps its slice empty.
    const float band = (bounds.y2 - bounds.y1) / static_cast<float>(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const DeviceType& td = tracks[i]->getDeviceType();
        const auto e = shownElement(*tracks[i]);
        if (!e || !e->canPlayOn(td)) continue;
        PropDrawing d;
        d.kind = PropDrawing::Kind::PoiColumn;
        d.element = e;
        d.rect = {bounds.x1, bounds.y1 + band * i, bounds.x2, bounds.y1 + band * (i + 1)};
        timing(d, *e);
        pattern(d, *e, td);
        plan.push_back(d);
    }
    return plan;
}

void StaticMonitor::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    for (const PropDrawing& d : planDrawing()) renderPropDrawing(d);
}

bool StaticMonitor::anyElementAtPlayhead() const {
    BW_ASSERT_MAIN_THREAD();
    const auto group = trackList->getCurrentGroup();
    if (!group) return false;
    for (const auto& t : group->getTracks())
        if (t->getElementAtCursor()) return true;
    return false;
}

bool StaticMonitor::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    if (isVisible()) {
        if (changes.modelChanged(*trackList, trackList->getCurrentTrackIndex())) dirty = true;
        // The looped active element changes every frame.
        if (!followPlayhead) {
            const auto group = trackList->getCurrentGroup();
            if (group)
                for (const auto& t : group->getTracks())
                    if (t->hasActiveElement()) dirty = true;
        }
        // While playing, a playhead move redraws only if some track has an element under it.
        if (changes.playheadMoved() && (!globPlaying || anyElementAtPlayhead())) dirty = true;
    }
    return UiComponent::needsRedraw();
}

}  // namespace bw
