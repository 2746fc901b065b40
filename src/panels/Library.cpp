/*
 * Lays out tiles in a grid that fills the viewport width, and passes each frame and mouse event to
 * every tile while the panel is active. A press that leaves a tile pressed raises that tile's
 * pick, which also lists the tile so the timeline can later reach it through the maker registered
 * in the constructor. Redraws follow a dirty flag that layout, show and changed tiles set, and
 * that needsRedraw clears.
 */
#include "panels/Library.h"

#include "core/EventLists.h"
#include "kit/ThreadCheck.h"
#include "timeline/ElementFromLib.h"
#include "ui/Draw.h"

#include <algorithm>
#include <cmath>

namespace bw {

Library::Library(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> list)
    : Content(areaRect, viewportRect), trackList(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
    active = false;
    dirty = true;
    // The timeline's drop tool makes the element of a picked tile through this.
    ElementFromLib::setElementMaker(&Thumbnail::makeElement);
}

void Library::layout() {
    BW_ASSERT_MAIN_THREAD();
    if (!areaRect || !viewportRect) return;
    const float width = viewportRect->width();
    // A viewport narrower than one column still gets one.
    columns = std::max(1, static_cast<int>(std::floor(width / COLUMN_WIDTH)));
    // For example, a width of 350 gives 3 columns with slots of about 116.7, and each tile is
    // centred in its slot. Seven tiles take 3 rows, so the area becomes 390 high, and tile 4 lands
    // in row 1, column 1.
    const float slot = width / static_cast<float>(columns);
    const float spacing = slot - Thumbnail::SIDE;
    const int count = static_cast<int>(thumbnails.size());
    const int rows = (count + columns - 1) / columns;
    areaRect->x2 = viewportRect->x2;
    areaRect->y2 = areaRect->y1 + static_cast<float>(rows) * ROW_PITCH;
    for (int i = 0; i < count; ++i) {
        const int r = i / columns;
        const int c = i % columns;
        thumbnails[static_cast<size_t>(i)]->setPosition(
            {areaRect->x1 + static_cast<float>(c) * slot + spacing / 2,
             areaRect->y1 + static_cast<float>(r) * ROW_PITCH + TOP_MARGIN});
    }
    size = {areaRect->width(), areaRect->height()};
    dirty = true;
}

void Library::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& t : thumbnails) t->update();
}

void Library::resize() {
    BW_ASSERT_MAIN_THREAD();
    // An inactive library is not laid out here; show lays it out when it opens.
    if (active) layout();
}

void Library::show() {
    BW_ASSERT_MAIN_THREAD();
    active = true;
    dirty = true;
    layout();
}

void Library::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& t : thumbnails) t->mouseMove(event);
}

void Library::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& t : thumbnails) t->mouseDrag(event);
}

void Library::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& t : thumbnails) t->mouseDown(event);
    // Every tile has seen the event first; the first tile left pressed, in vector order, is the
    // one picked.
    const auto pressed =
        std::find_if(thumbnails.begin(), thumbnails.end(), [](const auto& t) { return t->isPressed(); });
    if (pressed != thumbnails.end()) libraryPickListeners.raise((*pressed)->pick());
}

void Library::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // A click raises the selected kind, which may rebuild things; keep the tiles alive meanwhile.
    const std::vector<std::shared_ptr<Thumbnail>> receivers = thumbnails;
    for (const auto& t : receivers) t->mouseUp(event);
}

void Library::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (viewportRect) Draw::fillRect(*viewportRect, BACKGROUND);
    if (!loading && thumbnails.empty() && viewportRect)
        Draw::drawText("Drop images here to import.", viewportRect->upperLeft() + kit::vec2{25, 28},
                       {0.442f, 0.442f, 0.458f, 1}, 13);
    for (const auto& t : thumbnails) t->draw();
}

void Library::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& t : thumbnails) t->drawDragged();
}

bool Library::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    bool changed = false;
    // Every tile's flag is taken, with no early exit, so none stays set until the next call.
    for (const auto& t : thumbnails)
        if (t->takeChanged()) changed = true;
    if (changed) dirty = true;
    const bool redraw = dirty;
    dirty = false;
    return redraw;
}

}  // namespace bw
