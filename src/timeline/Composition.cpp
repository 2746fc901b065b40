#include "timeline/Composition.h"

#include "core/Globals.h"
#include "model/ModelPainter.h"
#include "model/TrackList.h"
#include "timeline/TimeRuler.h"
#include "ui/Draw.h"
#include "utils/Utils.h"

#include <algorithm>

namespace bw {

Composition::Composition(kit::Rect* contentRectIn, const kit::Rect* areaIn,
                         std::shared_ptr<TrackList> trackListIn, TimeRuler* rulerIn)
    : Content(contentRectIn, areaIn),
      contentRect(contentRectIn),
      area(areaIn),
      trackList(std::move(trackListIn)),
      ruler(rulerIn) {
    if (contentRect) {
        *contentRect = {0, 0, utils::msToPx(60000, globZoom) + SHOW_END_ROOM, 240};
        rememberedContentRect = *contentRect;
    }
    rememberedShowEnd = globShowEnd;
    rememberedShowStart = globShowStart;
}

float Composition::fitZoom() const {
    const float w = area ? area->width() : 0;
    const float music = w / static_cast<float>(static_cast<int64_t>(globMusicLength) + MUSIC_ROOM_MS);
    const float show = (w - SHOW_END_ROOM) / static_cast<float>(static_cast<int64_t>(globShowEnd) + 1);
    return std::min(music, show);
}

void Composition::updateWidth() {
    if (!contentRect || !area) return;
    const int32_t e = std::max<int32_t>(globShowEnd, rememberedShowEnd);
    float w = std::max(utils::msToPx(globMusicLength + MUSIC_ROOM_MS, globZoom),
                       utils::msToPx(e, globZoom) + SHOW_END_ROOM);
    const float W = area->width();
    if (W > w) {
        contentRect->x1 = area->x1;
        w = W;
    }
    if (contentRect->x1 > area->x1) contentRect->x1 = area->x1;
    contentRect->x2 = contentRect->x1 + w;
}

void Composition::updateHeight() {
    if (!contentRect || !area) return;
    const float h = trackList ? trackList->getContentHeight() : 0;
    if (area->height() > h) {
        contentRect->y1 = area->y1;
        contentRect->y2 = area->y2;
    } else {
        contentRect->y2 = contentRect->y1 + h;
    }
}

void Composition::layout() {
    updateHeight();
    updateWidth();
    if (trackList) trackList->layout();
    dirty = true;
}

void Composition::resize() {
    if (!active) return;
    layout();
    if (contentRect) rememberedContentRect = *contentRect;
}

void Composition::show() {
    active = true;
    dirty = true;
    layout();
    if (contentRect) rememberedContentRect = *contentRect;
    rememberedShowEnd = globShowEnd;
}

void Composition::refreshLayout() {
    layout();
    refreshMouseTime();
}

void Composition::refreshMouseTime() {
    if (contentRect) globMouseTime = utils::pxToMs(lastDragX - contentRect->x1, globZoom);
}

void Composition::setMouseTime(kit::vec2 pointer) {
    lastDragX = pointer.x;
    if (!contentRect) return;
    globMouseTime = utils::pxToMs(pointer.x - contentRect->x1, globZoom);
    globTimelineLeft = contentRect->x1;
}

void Composition::mouseMove(kit::MouseEvent& event) {
    if (!active) return;
    setMouseTime(utils::getMousePos(event));
    Content::mouseMove(event);
}

void Composition::mouseDrag(kit::MouseEvent& event) {
    if (!active) return;
    setMouseTime(utils::getMousePos(event));
    Content::mouseDrag(event);
}

bool Composition::wantsHorizontalEdgeScroll() const {
    return ruler && ruler->isDragging();
}

bool Composition::wantsVerticalEdgeScroll() const {
    return false;
}

void Composition::update() {
    if (!active) return;
    if (trackList) trackList->update();
    Content::update();
    if (contentRect && *contentRect != rememberedContentRect) resize();
    if (globShowEnd != rememberedShowEnd) {
        if (!globEndMarkDrag || globShowEnd > rememberedShowEnd) {
            rememberedShowEnd = globShowEnd;
            layout();
        }
        dirty = true;
    }
    if (globShowStart != rememberedShowStart) {
        rememberedShowStart = globShowStart;
        dirty = true;
    }
}

bool Composition::needsRedraw() {
    const bool model = trackList && trackList->takeRedraw();
    return Content::needsRedraw() || model;
}

void Composition::draw() {
    if (!active || !trackList) return;
    if (modelPainter()) {
        trackList->draw();
    } else {
        // Until a painter is installed the rows still show as their stripes and the dimming.
        for (const TrackList::Fill& f : trackList->getBackgroundFills()) Draw::fillRect(f.rect, f.color);
        for (const TrackList::Fill& f : trackList->getDimmingFills()) Draw::fillRect(f.rect, f.color);
        trackList->draw();
    }
    for (const auto& c : components) c->draw();
}

}  // namespace bw
