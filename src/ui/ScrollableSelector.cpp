/*
 * Lays out and drives the list from the items the subclass reports. resize() cuts the bounds into
 * header, list and footer strips one row high each (the list being visibleRows rows), with the
 * scroll bar as the right edge of the list. Input sets firstRow and its scrollTarget at once,
 * while update() moves scroll toward that target, and rowRect() follows scroll, so drawn rows
 * glide. Each change to the view sets dirty.
 */
#include "ui/ScrollableSelector.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {
constexpr float SCROLL_BAR_WIDTH = 12;
constexpr float ENTRY_FONT_SIZE = 13;
}  // namespace

ScrollableSelector::ScrollableSelector(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off,
                                       const ScrollableSelectorOptions& opts)
    : UiComponent(parent, clip, off, opts.horizontalAlign, opts.verticalAlign), options(opts) {
    BW_ASSERT_MAIN_THREAD();
    // Two extra rows hold the header and footer: 6 rows of 20 points give a height of 160.
    size = {0, 0, options.width, static_cast<float>(options.visibleRows + 2) * options.rowHeight};
    resize();
}

void ScrollableSelector::resize() {
    BW_ASSERT_MAIN_THREAD();
    // The bounds must be current before the strips are derived from their corner.
    updatePosition();
    const float w = getWidth();
    const float r = options.rowHeight;
    const float rows = static_cast<float>(options.visibleRows) * r;
    const kit::vec2 corner = bounds.upperLeft();
    headerRect = kit::Rect{0, 0, w, r}.offset(corner);
    // With rows of 20 and 6 visible rows, the header spans 0–20, the list 20–140 and the footer
    // 140 to the bottom.
    listRect = kit::Rect{0, r, w, rows + r}.offset(corner);
    footerRect = kit::Rect{0, rows + r, w, getHeight()}.offset(corner);
    scrollBarRect = listRect;
    // The bar is the rightmost 12 points of the list and lies over the rows.
    scrollBarRect.x1 = listRect.x2 - SCROLL_BAR_WIDTH;
}

int ScrollableSelector::maxFirstRow() {
    BW_ASSERT_MAIN_THREAD();
    const long long count = getItemCount();
    // Subtracting in long long avoids unsigned wrap: 4 items in 6 rows give 0, and 10 items give
    // 4.
    return static_cast<int>(std::max<long long>(0, count - options.visibleRows));
}

bool ScrollableSelector::hasScrollBar() {
    BW_ASSERT_MAIN_THREAD();
    // Compared as unsigned, as the subclass expects; a negative row count shows the bar at once.
    return getItemCount() > static_cast<unsigned>(options.visibleRows);
}

kit::Rect ScrollableSelector::rowRect(int i) const {
    BW_ASSERT_MAIN_THREAD();
    // Item positions start at the list top and shift up by scroll, so at scroll 40 with 20-point
    // rows item 2 sits at the top.
    const float top = static_cast<float>(i) * options.rowHeight - scroll;
    return kit::Rect{0, top, listRect.width(), top + options.rowHeight}.offset(listRect.upperLeft());
}

kit::Rect ScrollableSelector::thumbRect() {
    BW_ASSERT_MAIN_THREAD();
    if (!hasScrollBar()) return {};
    const float h = scrollBarRect.height();
    const float count = static_cast<float>(getItemCount());
    // The track stands for the whole content height of count × rowHeight. With a 120-point track,
    // 12 items and 20-point rows, the top is y1 + scroll / 2 and the height is 60. The count is
    // nonzero here because the bar is shown.
    const float top = scrollBarRect.y1 + h / (count * options.rowHeight) * scroll;
    const float height = static_cast<float>(options.visibleRows) * h / count;
    return {scrollBarRect.x1, top, scrollBarRect.x2, top + height};
}

void ScrollableSelector::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !enabled) return;
    const unsigned count = getItemCount();
    if (count != knownCount) {
        dirty = true;
        knownCount = count;
        // When items disappear, the first row is pulled back so the list does not show empty space
        // past the end.
        if (maxFirstRow() < firstRow) {
            firstRow = maxFirstRow();
            scrollTarget = static_cast<float>(firstRow) * options.rowHeight;
        }
        if (count != 0) {
            const auto items = getItems();
            const bool anySelected = std::any_of(items.begin(), items.end(),
                                                 [](const auto& item) { return item && item->isSelected(); });
            if (!anySelected && !items.empty() && items.front()) items.front()->select();
        }
    }
    if (scroll != scrollTarget) {
        // Halving from 0 toward 40 gives 20, 30, 35, 37.5, 38.75, 39.375 and 39.6875, and then
        // snaps to 40, since the gap is under half a point.
        scroll += (scrollTarget - scroll) * 0.5f;
        if (std::fabs(scrollTarget - scroll) < 0.5f) scroll = scrollTarget;
        // Rows move under a still pointer, so the hovered row is found again.
        updateHoveredRow();
        dirty = true;
    }
}

void ScrollableSelector::scrollFromBar(float y) {
    BW_ASSERT_MAIN_THREAD();
    const int maxRow = maxFirstRow();
    const float h = scrollBarRect.height();
    // A zero or NaN track height would make the division below meaningless, so the call does
    // nothing.
    if (!(h > 0)) return;
    // The track maps linearly from row 0 at its top to maxRow at its bottom: with maxRow 4 and a
    // 120-point track, a point 45 below the top gives 1.5, which rounds to 2.
    const float wanted = std::round(static_cast<float>(maxRow) / h * (y - scrollBarRect.y1));
    const int row = static_cast<int>(std::clamp(wanted, 0.0f, static_cast<float>(maxRow)));
    if (row != firstRow) {
        firstRow = row;
        dirty = true;
        scrollTarget = static_cast<float>(firstRow) * options.rowHeight;
    }
}

void ScrollableSelector::updateHoveredRow() {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p(lastMouse.pos());
    int row = -1;
    // A pointer over a visible bar hovers no row. The cap of 2^30 keeps the count within int.
    if (!(inside(scrollBarRect, p) && hasScrollBar()) && inside(listRect, p)) {
        const int count = static_cast<int>(std::min<unsigned>(getItemCount(), 1u << 30));
        for (int i = 0; i < count; ++i) {
            if (inside(rowRect(i), p)) {
                row = i;
                break;
            }
        }
    }
    if (row != hoveredRow) {
        hoveredRow = row;
        dirty = true;
    }
}

void ScrollableSelector::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    Draw::fillRect(listRect, kit::ColorA(options.backgroundColor, 1));
    const auto items = getItems();
    const kit::ColorA white{1, 1, 1, 1};
    for (size_t i = 0; i < items.size(); ++i) {
        const kit::Rect row = rowRect(static_cast<int>(i));
        // Rows partly under the header or footer still draw, and the strips painted afterwards
        // cover their overhang.
        if (!(row.y1 > headerRect.y1 && row.y2 < footerRect.y2)) continue;
        // Hover is shaded even for a null item, and the selected shade is painted over it.
        if (static_cast<int>(i) == hoveredRow) Draw::fillRect(row, options.hoverColor);
        if (!items[i]) continue;
        if (items[i]->isSelected()) Draw::fillRect(row, options.selectedColor);
        const auto texts = items[i]->getTexts();
        for (size_t d = 0; d < texts.size(); ++d)
            Draw::drawText(texts[d], {row.x1 + 5 + static_cast<float>(d) * options.columnWidth, row.y1 + 13},
                           white, ENTRY_FONT_SIZE);
    }
    // Painted after the rows so it hides rows that slide partly beneath it.
    Draw::fillRect(headerRect, kit::ColorA(options.headerColor, 1));
    for (size_t i = 0; i < options.columnTitles.size(); ++i)
        Draw::drawText(options.columnTitles[i],
                       {bounds.x1 + 5 + static_cast<float>(i) * options.columnWidth, bounds.y1 + 13}, white,
                       ENTRY_FONT_SIZE);
    Draw::fillRect(footerRect, kit::ColorA(options.headerColor, 1));
    if (hasScrollBar()) {
        Draw::fillRect(scrollBarRect, kit::ColorA(options.backgroundColor, 1));
        const kit::Rect t = thumbRect();
        // The drawn thumb is inset 4 points on each side.
        Draw::fillRect({t.x1 + 4, t.y1 + 4, t.x2 - 4, t.y2 - 4}, kit::ColorA(options.thumbColor, 1));
    }
}

void ScrollableSelector::mouseMove(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !enabled) return;
    lastMouse = e;
    updateHoveredRow();
}

void ScrollableSelector::mouseDown(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (e.handled() || !isVisible() || !enabled || !e.isLeft()) return;
    const kit::vec2 p(e.pos());
    // A press on the bar starts a thumb drag and jumps to that point straight away.
    if (inside(scrollBarRect, p) && hasScrollBar()) {
        draggingThumb = true;
        scrollFromBar(p.y);
        return;
    }
    if (!inside(listRect, p)) return;
    const auto items = getItems();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i] || !inside(rowRect(static_cast<int>(i)), p)) continue;
        // Every item is deselected before the clicked one is selected, which keeps a single
        // choice.
        for (const auto& item : items)
            if (item) item->deselect();
        items[i]->select();
        dirty = true;
        break;
    }
}

void ScrollableSelector::mouseDrag(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !enabled || !draggingThumb) return;
    scrollFromBar(static_cast<float>(e.y()));
}

void ScrollableSelector::mouseUp(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    // Taken also while hidden or disabled, so that a thumb drag never outlives its button.
    draggingThumb = false;
}

void ScrollableSelector::mouseWheel(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !enabled) return;
    lastMouse = e;
    updateHoveredRow();
    if (!inside(listRect, kit::vec2(e.pos()))) return;
    // Clamping before the int cast keeps a huge wheel value in range. Truncation means a wheel of
    // 0.7 does not move, and a positive value scrolls up: firstRow 3 with a step of 2 gives 1.
    const int step = static_cast<int>(std::trunc(std::clamp(e.wheel(), -1.0e6f, 1.0e6f)));
    const int row = std::min(std::max(0, firstRow - step), maxFirstRow());
    if (row != firstRow) {
        firstRow = row;
        dirty = true;
        scrollTarget = static_cast<float>(firstRow) * options.rowHeight;
    }
}

}  // namespace bw
