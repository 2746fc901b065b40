#include "timeline/VerticalMonitor.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "ui/Cursor.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {
const kit::ColorA NAME_COLOR{0.2421f, 0.2421f, 0.2578f, 1};
const kit::ColorA CURRENT_COLOR{1, 1, 1, 1};
constexpr int32_t IMAGE_POI_CODE = 136;  // how a track of an unknown prop type is shown
constexpr int VIEW_VERTICAL = 2;
}  // namespace

VerticalMonitor::VerticalMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 std::shared_ptr<TrackList> trackList,
                                 std::shared_ptr<PreviewSettings> settings)
    : UiComponent(parentRect, clipRect, offset, ALIGN_CENTER, ALIGN_MIDDLE),
      trackList(std::move(trackList)),
      settings(std::move(settings)) {
    resize();
}

VerticalMonitor::Layout VerticalMonitor::layoutColumns(const kit::Rect& bounds, size_t n) {
    Layout out;
    if (n == 0) return out;
    const kit::Rect work{bounds.x1 + SIDE_MARGIN, bounds.y1, bounds.x2 - SIDE_MARGIN, bounds.y2};
    float height = work.height() * HEIGHT_RATIO;
    float width = height * WIDTH_RATIO;
    out.pitch = work.width() / static_cast<float>(n);
    if (width * 1.5f > out.pitch) {
        width = out.pitch / 1.5f;
        height = width / WIDTH_RATIO;
    }
    const float top = work.y1 + (work.height() - height) / 2;
    out.columns.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const float left = work.x1 + static_cast<float>(i) * out.pitch + out.pitch / 2 - width / 2;
        out.columns.push_back({left, top, left + width, top + height});
    }
    return out;
}

void VerticalMonitor::layout() {
    Layout l = layoutColumns(bounds, trackList->countGroups());
    columns = std::move(l.columns);
    pitch = l.pitch;
}

void VerticalMonitor::resize() {
    if (parentRect) size = {0, 0, parentRect->width(), parentRect->height()};
    updatePosition();
    layout();
    dirty = true;
}

void VerticalMonitor::update() {
    if (settings->previewMode != cachedView) {
        cachedView = settings->previewMode;
        if (cachedView == VIEW_VERTICAL) {
            show();
        } else {
            hide();
        }
    }
}

std::vector<PropDrawing> VerticalMonitor::planDrawing() {
    std::vector<PropDrawing> plan;
    if (columns.size() != trackList->countGroups()) layout();
    const auto& groups = trackList->getGroups();
    const int32_t playhead = globPlayhead;
    for (size_t i = 0; i < columns.size() && i < groups.size(); ++i) {
        const auto& tracks = groups[i]->getTracks();
        if (tracks.empty()) continue;
        const kit::Rect& k = columns[i];
        const float band = k.height() / static_cast<float>(tracks.size());
        for (size_t j = 0; j < tracks.size(); ++j) {
            const DeviceType td = tracks[j]->getDeviceType().isUnknown() ? DeviceType(IMAGE_POI_CODE)
                                                                         : tracks[j]->getDeviceType();
            const auto e = tracks[j]->getElementAtCursor();
            if (!e || !e->canPlayOn(td)) continue;
            PropDrawing d;
            d.kind = PropDrawing::Kind::PoiColumn;
            d.element = e;
            d.rect = {k.x1, k.y1 + band * j, k.x2, k.y1 + band * (j + 1)};
            d.C = static_cast<float>(e->getScaleMicros(td));
            d.S = static_cast<float>(e->spacing);
            d.W = static_cast<float>(e->getPatternWidth(td));
            d.resolution = td.resolution;
            d.timeMs = static_cast<float>(playhead - e->startTime);
            d.multisample = globPlaying;
            plan.push_back(d);
        }
    }
    return plan;
}

void VerticalMonitor::draw() {
    if (!isVisible()) return;
    for (const PropDrawing& d : planDrawing()) renderPropDrawing(d);
    const auto& groups = trackList->getGroups();
    for (size_t i = 0; i < columns.size() && i < groups.size(); ++i) {
        const kit::ColorA& color = groups[i]->isCurrent() ? CURRENT_COLOR : NAME_COLOR;
        Draw::drawText(utils::fitTextToWidth(groups[i]->getName(), pitch, FONT_SIZE),
                       {columns[i].x1, columns[i].y2 + NAME_GAP}, color, FONT_SIZE);
    }
}

kit::Rect VerticalMonitor::hotRect(const kit::Rect& column) {
    return {column.x1, column.y1 - HOVER_EXTENT, column.x2, column.y2 + HOVER_EXTENT};
}

bool VerticalMonitor::accepts(const kit::MouseEvent& event) const {
    return enabled && !event.handled() && clipRect && inside(*clipRect, kit::vec2(event.pos()));
}

void VerticalMonitor::mouseMove(kit::MouseEvent& event) {
    if (!accepts(event)) return;
    const kit::vec2 p(event.pos());
    const auto& groups = trackList->getGroups();
    for (size_t i = 0; i < columns.size() && i < groups.size(); ++i) {
        const kit::Rect hot = hotRect(columns[i]);
        if (inside(hot, p)) Cursor::getInstance().setTooltip(groups[i]->getName(), hot);
    }
}

void VerticalMonitor::mouseDown(kit::MouseEvent& event) {
    if (!accepts(event)) return;
    const kit::vec2 p(event.pos());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!inside(hotRect(columns[i]), p)) continue;
        // An index the view no longer has only deselects every group.
        trackList->selectGroupIndex(i);
        pushAction(ACTION_SCROLL_TO_CURRENT_GROUP);
        dirty = true;
        return;
    }
}

bool VerticalMonitor::needsRedraw() {
    if (isVisible()) {
        if (trackList->cursorElementsChanged()) dirty = true;
        if (trackList->selectionIndexChanged()) dirty = true;
        const int32_t trackIndex = trackList->getCurrentTrackIndex();
        if (trackIndex != lastTrackIndex) {
            lastTrackIndex = trackIndex;
            dirty = true;
        }
        if (globPlaying != lastPlaying) {
            lastPlaying = globPlaying;
            dirty = true;
        }
        const int32_t playhead = globPlayhead;
        if (playhead != lastPlayhead) {
            lastPlayhead = playhead;
            dirty = true;
        }
    }
    const bool result = dirty;
    dirty = false;
    return result;
}

}  // namespace bw
