/*
 * Gives library tiles their shared behaviour: a fresh id, press tracking, a dragged copy that
 * fades in over updates, and drawing of the picture and fitted label when the tile meets its clip
 * rect. A left press on the picture sets pressed; a release over it clears the track selection and
 * raises selectedKindListeners with the tile's kind. pick lists the tile in a process-wide id
 * table, so makeElement can find the tile later, or return null once the destructor has removed
 * it.
 */
#include "panels/Thumbnail.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Geometry.h"
#include "utils/TextUtils.h"

#include <unordered_map>

namespace bw {

namespace {
// Touching edges count as meeting.
bool meets(const kit::Rect& a, const kit::Rect& b) {
    const kit::Rect common = utils::intersect(a, b);
    return common.x1 <= common.x2 && common.y1 <= common.y2;
}

// The living tiles by id, so that a pick held by the timeline finds its tile or learns it has gone.
std::unordered_map<uint64_t, Thumbnail*>& livingTiles() {
    static std::unordered_map<uint64_t, Thumbnail*> tiles;
    return tiles;
}
}  // namespace

Thumbnail::Thumbnail(ElementType k, const std::string& text, const kit::Rect* clip)
    : label(text), clipRect(clip), kind(k), id(static_cast<uint64_t>(utils::nextId())) {}

Thumbnail::~Thumbnail() {
    // Only a tile that was picked is listed, and only on the main thread, which then owns it.
    if (listed) livingTiles().erase(id);
}

LibraryPick Thumbnail::pick() {
    BW_ASSERT_MAIN_THREAD();
    livingTiles()[id] = this;
    listed = true;
    return {id, kind};
}

Thumbnail* Thumbnail::find(uint64_t tileId) {
    BW_ASSERT_MAIN_THREAD();
    const auto found = livingTiles().find(tileId);
    return found == livingTiles().end() ? nullptr : found->second;
}

std::shared_ptr<AbstractElement> Thumbnail::makeElement(const LibraryPick& pick, ImageStore& store) {
    BW_ASSERT_MAIN_THREAD();
    Thumbnail* tile = find(pick.tileId);
    return tile ? tile->createElement(store) : nullptr;
}

void Thumbnail::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!pressed)
        fade = 0;
    else if (fade < FADE_MAX)
        fade += FADE_STEP;
    // Refresh runs on every update, pressed or not, so a changed default reaches the tile in the
    // next frame.
    refresh();
}

bool Thumbnail::takeChanged() {
    BW_ASSERT_MAIN_THREAD();
    const bool was = changed;
    changed = false;
    return was;
}

bool Thumbnail::isVisible() const {
    BW_ASSERT_MAIN_THREAD();
    if (!clipRect) return true;
    // Either the image or the label, moved to the tile's position, meeting the clip rect is
    // enough; with no clip rect the tile always counts as visible.
    return meets(imageRect.offset(position), *clipRect) || meets(labelRect.offset(position), *clipRect);
}

bool Thumbnail::hitTest(const kit::MouseEvent& event) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p = utils::getMousePos(event);
    // The point must also lie inside the clip rect, so the part of a partly scrolled-off tile that
    // is clipped away cannot be hit.
    return isVisible() && pictureRect().contains(p) && (!clipRect || clipRect->contains(p));
}

void Thumbnail::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !event.leftDown() || !hitTest(event)) return;
    dragPosition = utils::getMousePos(event);
    pressed = true;
}

void Thumbnail::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !pressed) return;
    dragPosition = utils::getMousePos(event);
}

void Thumbnail::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // Any unhandled release ends the press, whether or not it is over the tile.
    pressed = false;
    if (!hitTest(event)) return;
    pushAction(ACTION_CLEAR_TRACK_SELECTION);
    selectedKindListeners.raise(kind);
}

void Thumbnail::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    if (!labelLaidOut) layoutLabel();
    kit::Rect hot = labelRect.offset(position);
    if (clipRect) hot = utils::intersect(hot, *clipRect);
    const kit::vec2 p = utils::getMousePos(event);
    // The full label is offered as a tooltip only when the laid-out text differs from it, that is,
    // when fitting cut it or non-ASCII characters were replaced.
    if (hot.x1 <= hot.x2 && hot.y1 <= hot.y2 && hot.contains(p) && labelText.text != label)
        TooltipRequest::offer(label, hot);
}

void Thumbnail::layoutLabel() {
    BW_ASSERT_MAIN_THREAD();
    labelText.setText(utils::fitTextToWidth(utils::replaceNonAscii(label, '?'), SIDE, TEXT_SIZE, true));
    labelText.position = {0, 0};
    // The label rect starts SIDE down, at the picture's bottom edge, and reaches the text's height
    // plus 5 below that edge.
    labelRect = {0, SIDE, labelText.size.x, labelText.size.y + SIDE + 5};
    labelLaidOut = true;
}

void Thumbnail::drawLabel() {
    BW_ASSERT_MAIN_THREAD();
    if (!labelLaidOut) layoutLabel();
    labelText.draw(position + kit::vec2{0, 95});
}

void Thumbnail::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawPicture(pictureRect());
    drawLabel();
}

kit::vec2 Thumbnail::draggedPosition() const {
    BW_ASSERT_MAIN_THREAD();
    // x follows the timeline: the time under the mouse is converted to pixels at the current zoom
    // and offset by the timeline's left edge, while y follows the mouse.
    return {utils::msToPx(globMouseTime, globZoom) + globTimelineLeft, dragPosition.y};
}

void Thumbnail::drawDragged() {
    BW_ASSERT_MAIN_THREAD();
    if (!pressed) return;
    drawPicture(imageRect.offset(draggedPosition()));
}

}  // namespace bw
