/*
 * Drives a press-armed drag. arm records the press point, the threshold and the time, and sets
 * active. mouseDrag turns moving on once hasStarted passes, then keeps dropIndex and the cursor
 * current. mouseUp then calls drop, which reorders or copies the selected groups inside one
 * modifyGroups call. Ctrl, read from drags and from key presses and releases, chooses copy or
 * move. active means armed, moving means the start test has passed, and a dropIndex of -1 means
 * there is no target.
 */
#include "timeline/TrackHandleMoving.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

#include <chrono>
#include <cmath>

namespace bw {

namespace {
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TrackHandleMoving::TrackHandleMoving(std::shared_ptr<TrackList> list, Clock clockIn)
    : TrackEventManager(std::move(list)), clock(clockIn ? std::move(clockIn) : Clock(steadySeconds)) {
    BW_ASSERT_MAIN_THREAD();
}

void TrackHandleMoving::arm(kit::vec2 point, float thresholdPx) {
    BW_ASSERT_MAIN_THREAD();
    active = true;
    pressPoint = point;
    threshold = thresholdPx;
    pressTime = clock();
    moving = false;
}

bool TrackHandleMoving::hasStarted(kit::vec2 p) const {
    BW_ASSERT_MAIN_THREAD();
    const float dx = p.x - pressPoint.x;
    const float dy = p.y - pressPoint.y;
    // Squared lengths avoid a square root. With threshold 10, a pointer 6 right and 8 down gives
    // 100, which is not above 100, so the drag has not started. The time test is only checked when
    // a drag event arrives, so moving never begins without one.
    return dx * dx + dy * dy > threshold * threshold || clock() - pressTime > START_DELAY_S;
}

void TrackHandleMoving::updateCursor() const {
    BW_ASSERT_MAIN_THREAD();
    // The cursor is -1 while no move is under way.
    globCursorId = moving ? (copying ? CURSOR_COPY : CURSOR_MOVE) : -1;
}

void TrackHandleMoving::setCopying(bool value) {
    BW_ASSERT_MAIN_THREAD();
    if (copying == value) return;
    copying = value;
    // Before the move starts, only the Ctrl state is recorded; the cursor follows once moving.
    if (moving) updateCursor();
}

void TrackHandleMoving::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !active) return;
    // Synthetic drags of edge scrolling carry no modifiers of their own.
    if (!dynamic_cast<utils::ExtendedMouseEvent*>(&event)) setCopying(event.ctrl());
    const kit::vec2 p(event.pos());
    // Once true, moving stays on until mouseUp or cancel; the start test is not repeated.
    if (!moving) moving = hasStarted(p);
    if (moving) {
        updateDropIndex(p);
        updateCursor();
    }
    // Drags are consumed while armed even before moving starts, so later tools in the chain do not
    // also act on them.
    event.setHandled(true);
}

void TrackHandleMoving::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    TrackEventManager::keyDown(event);
    if (event.handled() || !active) return;
    setCopying(event.ctrl());
}

void TrackHandleMoving::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !active) return;
    setCopying(event.ctrl());
}

void TrackHandleMoving::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    active = false;
    // A release without a move leaves the event unhandled, so TrackHandleSelection::mouseUp can
    // still apply its deferred selection.
    if (!moving) return;
    drop();
    moving = false;
    globCursorId = -1;
    event.setHandled(true);
}

bool TrackHandleMoving::cancel() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return false;
    active = false;
    moving = false;
    // cancel leaves copying unchanged; the next drag or key event rereads Ctrl.
    dropIndex = -1;
    globCursorId = -1;
    return true;
}

void TrackHandleMoving::updateDropIndex(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr;
    if (!viewport) return;
    // Outside the viewport the previous drop index is kept.
    if (p.x < viewport->x1 || p.x > viewport->x2 || p.y < viewport->y1 || p.y > viewport->y2) return;
    dropIndex = -1;
    const TrackList::GroupVector groups = trackList->getGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        // The first group whose top lies within 15 of the pointer wins, and index i means "insert
        // before group i". With tops at 0, 20 and 40 and the pointer at y 27, the distances are 7
        // and 13, so the index is 1.
        if (std::fabs(groups[i]->getBounds().y1 - p.y) < DROP_DISTANCE) {
            dropIndex = static_cast<int32_t>(i);
            return;
        }
    }
    // Near the bottom of the last group, the index equals the group count, meaning "append".
    if (!groups.empty() && std::fabs(groups.back()->getBounds().y2 - p.y) < DROP_DISTANCE) {
        dropIndex = static_cast<int32_t>(groups.size());
    }
}

float TrackHandleMoving::dropLineY() const {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || dropIndex < 0) return -1;
    const kit::Rect* viewport = trackList->getViewport();
    const TrackList::GroupVector& groups = trackList->getGroups();
    // dropIndex can be stale after the list shrank; an index past the end gives no line.
    if (!viewport || static_cast<size_t>(dropIndex) > groups.size() || groups.empty()) return -1;
    const float y = static_cast<size_t>(dropIndex) == groups.size()
                        ? groups.back()->getBounds().y2
                        : groups[static_cast<size_t>(dropIndex)]->getBounds().y1;
    // No line is drawn when the target edge has scrolled out of the viewport.
    if (y < viewport->y1 || y > viewport->y2) return -1;
    return y;
}

void TrackHandleMoving::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!moving || dropIndex < 0) return;
    const float y = dropLineY();
    if (y < 0) return;
    const kit::Rect* viewport = trackList->getViewport();
    Draw::drawLine(viewport->x1, y, viewport->x2, y, kit::ColorA(1, 1, 1, 0.8f), 3);
}

void TrackHandleMoving::drop() {
    BW_ASSERT_MAIN_THREAD();
    // The index is checked against the current group count, since groups may have changed since
    // the last drag.
    if (!trackList || dropIndex < 0 || dropIndex > static_cast<int32_t>(trackList->countGroups())) {
        dropIndex = -1;
        return;
    }
    bool changed = false;
    int32_t at = dropIndex;
    const bool copy = copying;
    TrackList* list = trackList.get();
    trackList->modifyGroups([&](TrackList::GroupVector& groups) {
        TrackList::GroupVector moved;
        if (copy) {
            // For a copy, the originals stay in place and are deselected; only the clones are
            // inserted, at the unadjusted index, and selected.
            for (const auto& g : groups) {
                if (g->isSelected()) moved.push_back(g->clone());
            }
            list->deselectGroups();
            for (const auto& c : moved) c->setSelected(true);
        } else {
            TrackList::GroupVector kept;
            for (size_t i = 0; i < groups.size(); ++i) {
                if (groups[i]->isSelected()) {
                    moved.push_back(groups[i]);
                    // Each selected group above the target shifts the target up by one once it is
                    // removed. Take A B C D with A and C selected and dropIndex 3: at becomes 1,
                    // kept is B D, and the result is B A C D.
                    if (static_cast<int32_t>(i) < dropIndex) --at;
                } else {
                    kept.push_back(groups[i]);
                }
            }
            groups = std::move(kept);
        }
        // With nothing selected, the groups stay as they are and the list is not marked modified.
        if (moved.empty()) return;
        at = std::clamp<int32_t>(at, 0, static_cast<int32_t>(groups.size()));
        groups.insert(groups.begin() + at, moved.begin(), moved.end());
        changed = true;
    });
    if (changed) trackList->setModified(true);
    // dropIndex is cleared whether or not anything moved.
    dropIndex = -1;
}

}  // namespace bw
