/*
 * Gives both group monitors their shared input handling and redraw checks. A move over a group's
 * hover rectangle sets its name as the tooltip. A press inside a group's press rectangle selects
 * that group and queues a scroll action. noteModelChanges sets dirty from the track list's change
 * flags, the current track and the playing state. Subclasses fill rects, and hoverRect and
 * drawName need i to be a valid index into it.
 */
#include "timeline/GroupMonitor.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/Cursor.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

namespace bw {

GroupMonitor::GroupMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                           std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings)
    : UiComponent(parentRect, clipRect, offset, ALIGN_CENTER, ALIGN_MIDDLE),
      trackList(std::move(trackList)),
      settings(std::move(settings)) {
    BW_ASSERT_MAIN_THREAD();
}

kit::Rect GroupMonitor::hoverRect(size_t i) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect& r = rects[i];
    // Only the height grows; a rectangle spanning y 10–50 hovers over -6–66.
    return {r.x1, r.y1 - HOVER_EXTENT, r.x2, r.y2 + HOVER_EXTENT};
}

void GroupMonitor::drawName(size_t i, const std::string& name, float maxWidth,
                            const kit::ColorA& color) const {
    BW_ASSERT_MAIN_THREAD();
    Draw::drawText(utils::fitTextToWidth(name, maxWidth, FONT_SIZE), {rects[i].x1, rects[i].y2 + NAME_GAP},
                   color, FONT_SIZE);
}

bool GroupMonitor::accepts(const kit::MouseEvent& event) const {
    BW_ASSERT_MAIN_THREAD();
    return enabled && !event.handled() && clipRect && inside(*clipRect, kit::vec2(event.pos()));
}

void GroupMonitor::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!accepts(event)) return;
    const kit::vec2 p(event.pos());
    const auto& groups = trackList->getGroups();
    // Groups are limited to those that still exist, since rects may be longer than the group list.
    for (size_t i = 0; i < rects.size() && i < groups.size(); ++i) {
        const kit::Rect hot = hoverRect(i);
        // Every hovered group sets the tooltip, so where hover rectangles overlap the last one
        // wins.
        if (inside(hot, p)) Cursor::getInstance().setTooltip(groups[i]->getName(), hot);
    }
}

void GroupMonitor::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!accepts(event)) return;
    const kit::vec2 p(event.pos());
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!inside(pressRect(i), p)) continue;
        // An index the view no longer has only deselects every group.
        trackList->selectGroupIndex(i);
        pushAction(ACTION_SCROLL_TO_CURRENT_GROUP);
        dirty = true;
        // Only the first press rectangle holding the point acts.
        return;
    }
}

void GroupMonitor::noteModelChanges() {
    BW_ASSERT_MAIN_THREAD();
    // Every comparison runs on each call, so lastTrackIndex and lastPlaying always take in the new
    // state.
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
}

}  // namespace bw
