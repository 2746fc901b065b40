/*
 * Lays out one column per track group across the bounds. At the playhead, each track's element
 * under the cursor is drawn as a horizontal band of its group's column, with the group names drawn
 * over the props. rects and pitch come from layoutColumns. They are recomputed on resize, and in
 * planDrawing whenever the group count no longer matches rects. needsRedraw marks the view dirty
 * when the playhead moves while it is visible.
 */
#include "timeline/VerticalMonitor.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "timeline/PreviewViews.h"

namespace bw {

namespace {
const kit::ColorA NAME_COLOR{0.2421f, 0.2421f, 0.2578f, 1};
const kit::ColorA CURRENT_COLOR{1, 1, 1, 1};
constexpr int32_t IMAGE_POI_CODE = 136;  // how a track of an unknown prop type is shown
}  // namespace

VerticalMonitor::VerticalMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 std::shared_ptr<TrackList> trackList,
                                 std::shared_ptr<PreviewSettings> settings)
    : GroupMonitor(parentRect, clipRect, offset, std::move(trackList), std::move(settings)) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

VerticalMonitor::Layout VerticalMonitor::layoutColumns(const kit::Rect& bounds, size_t n) {
    BW_ASSERT_MAIN_THREAD();
    Layout out;
    if (n == 0) return out;
    // The margins narrow the area only horizontally.
    const kit::Rect work{bounds.x1 + SIDE_MARGIN, bounds.y1, bounds.x2 - SIDE_MARGIN, bounds.y2};
    float height = work.height() * HEIGHT_RATIO;
    float width = height * WIDTH_RATIO;
    out.pitch = work.width() / static_cast<float>(n);
    // Each slot must be at least 1.5 column widths. With a work width of 300 and three groups, the
    // pitch is 100; a width of 80 needs 120, so it shrinks to 66.7 and the height follows through
    // WIDTH_RATIO.
    if (width * 1.5f > out.pitch) {
        width = out.pitch / 1.5f;
        height = width / WIDTH_RATIO;
    }
    // Columns are centred vertically in the work area.
    const float top = work.y1 + (work.height() - height) / 2;
    out.columns.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Each column is centred in its slot. With x1 10, pitch 100 and width 60, column 1 starts
        // at 10 + 100 + 50 - 30 = 130.
        const float left = work.x1 + static_cast<float>(i) * out.pitch + out.pitch / 2 - width / 2;
        out.columns.push_back({left, top, left + width, top + height});
    }
    return out;
}

void VerticalMonitor::layout() {
    BW_ASSERT_MAIN_THREAD();
    Layout l = layoutColumns(bounds, trackList->countGroups());
    rects = std::move(l.columns);
    pitch = l.pitch;
}

void VerticalMonitor::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Without a parent rect the previous size is kept.
    if (parentRect) size = {0, 0, parentRect->width(), parentRect->height()};
    updatePosition();
    layout();
    dirty = true;
}

void VerticalMonitor::update() {
    BW_ASSERT_MAIN_THREAD();
    followPreviewView(*this, cachedView, settings->previewMode,
                      [](int view) { return view == PREVIEW_VIEW_VERTICAL; });
}

std::vector<PropDrawing> VerticalMonitor::planDrawing() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<PropDrawing> plan;
    // A group count changed since the last layout forces a relayout before planning.
    if (rects.size() != trackList->countGroups()) layout();
    const auto& groups = trackList->getGroups();
    const int32_t playhead = globPlayhead;
    for (size_t i = 0; i < rects.size() && i < groups.size(); ++i) {
        const auto& tracks = groups[i]->getTracks();
        if (tracks.empty()) continue;
        const kit::Rect& k = rects[i];
        // A group's tracks split its column into equal bands from the top: height 90 with three
        // tracks gives bands of 30, and track 1 spans 30 to 60 below the column top.
        const float band = k.height() / static_cast<float>(tracks.size());
        for (size_t j = 0; j < tracks.size(); ++j) {
            const DeviceType td = tracks[j]->getDeviceType().isUnknown() ? DeviceType(IMAGE_POI_CODE)
                                                                         : tracks[j]->getDeviceType();
            const auto e = tracks[j]->getElementAtCursor();
            // A track with no element at the cursor, or with one that cannot play on its type,
            // leaves its band empty.
            if (!e || !e->canPlayOn(td)) continue;
            PropDrawing d;
            d.kind = PropDrawing::Kind::PoiColumn;
            d.element = e;
            d.rect = {k.x1, k.y1 + band * j, k.x2, k.y1 + band * (j + 1)};
            d.C = static_cast<float>(e->getScaleMicros(td));
            d.S = static_cast<float>(e->spacing);
            d.W = static_cast<float>(e->getPatternWidth(td));
            d.resolution = td.resolution;
            // The time is measured from the element's start to the playhead.
            d.timeMs = static_cast<float>(playhead - e->startTime);
            d.multisample = globPlaying;
            plan.push_back(d);
        }
    }
    return plan;
}

void VerticalMonitor::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    for (const PropDrawing& d : planDrawing()) renderPropDrawing(d);
    const auto& groups = trackList->getGroups();
    // Names are drawn after the props, so they lie over them.
    for (size_t i = 0; i < rects.size() && i < groups.size(); ++i)
        drawName(i, groups[i]->getName(), pitch, groups[i]->isCurrent() ? CURRENT_COLOR : NAME_COLOR);
}

bool VerticalMonitor::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    if (isVisible()) {
        noteModelChanges();
        const int32_t playhead = globPlayhead;
        // A playhead change alone forces a redraw, but only while the view is visible.
        if (playhead != lastPlayhead) {
            lastPlayhead = playhead;
            dirty = true;
        }
    }
    return UiComponent::needsRedraw();
}

}  // namespace bw
