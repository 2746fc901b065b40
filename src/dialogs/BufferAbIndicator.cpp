/*
 * Draws a buffer's A and B parts from three values read through pointers. resize turns size, split
 * point and AB type into part rectangles laid along the bar. update compares the pointed-to values
 * with the last ones seen, and only on a change calls resize and marks the widget dirty. draw
 * fills the parts in alternating colours and places the letters: getLetters puts them at part
 * centres for type 0 and at part edges otherwise, and getPlacedLetters pushes them apart and back
 * inside the widget.
 */
#include "dialogs/BufferAbIndicator.h"

#include "kit/ThreadCheck.h"

#include <algorithm>

#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

namespace bw {

using namespace buffer_indicator;

BufferAbIndicator::BufferAbIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                     const int* bufferSize, const int* splitPoint, const int* abType,
                                     const BufferIndicatorStyle& style)
    : UiComponent(parentRect, clipRect, offset, style.horizontalAlign, style.verticalAlign),
      bufferSize(bufferSize),
      splitPoint(splitPoint),
      abType(abType),
      lastSize(*bufferSize),
      lastSplit(*splitPoint),
      lastType(*abType),
      style(style) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

int BufferAbIndicator::effectiveType() const {
    BW_ASSERT_MAIN_THREAD();
    const int type = *abType;
    // Any other value, such as 5 or -1, is handled as 1.
    return type == 0 || type == 2 ? type : 1;
}

bool BufferAbIndicator::isPartA(std::size_t index) const {
    BW_ASSERT_MAIN_THREAD();
    // Colours alternate from the type: type 0 gives A,B, type 1 gives B,A,B and type 2 gives
    // A,B,A.
    return (effectiveType() + static_cast<int>(index)) % 2 == 0;
}

void BufferAbIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    size = {0, 0, style.width, HEIGHT};
    updatePosition();
    bar = kit::Rect(0, 0, style.width, BAR_HEIGHT).offset({bounds.x1, bounds.y1 + 22});
    // e is the A width in pixels, with the split clamped to 0..size: a buffer of 144 split at 72
    // on a 442 px bar gives e = 221.
    const float w = style.width;
    // An empty buffer has no A part.
    const float e = *bufferSize > 0 ? static_cast<float>(std::min(*bufferSize, std::max(*splitPoint, 0))) *
                                          (w / *bufferSize)
                                    : 0.0f;
    std::vector<float> widths;
    switch (effectiveType()) {
        case 0:
            // A takes e, and B takes the rest.
            widths = {e, w - e};
            break;
        case 2:
            // A is halved at both ends around B: with e = 221 the parts are 110.5, 221 and 110.5.
            widths = {e / 2, w - e, e / 2};
            break;
        default:
            // B is halved at both ends around A, which has width e.
            widths = {(w - e) / 2, e, (w - e) / 2};
            break;
    }
    parts.clear();
    // The parts are laid end to end from the bar's left edge; in each case their widths add up to
    // w.
    float x = bar.x1;
    for (float width : widths) {
        parts.emplace_back(x, bar.y1, x + width, bar.y2);
        x += width;
    }
}

void BufferAbIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    bool changed = false;
    // There is no early exit, so all three last values are brought up to date in one pass.
    for (auto [value, last] :
         {std::pair{*bufferSize, &lastSize}, {*splitPoint, &lastSplit}, {*abType, &lastType}}) {
        if (value == *last) continue;
        *last = value;
        changed = true;
    }
    if (!changed) return;
    resize();
    dirty = true;
}

std::vector<BufferAbIndicator::Letter> BufferAbIndicator::getLetters() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<Letter> letters;
    const int type = effectiveType();
    // Type 0 has one letter per part, at the part's midpoint.
    if (type == 0) {
        for (std::size_t j = 0; j < parts.size(); ++j)
            letters.push_back({isPartA(j) ? "A" : "B", (parts[j].x1 + parts[j].x2) / 2});
        return letters;
    }
    // The first three letters stand at the left edges of the three parts. The fourth has no part
    // of its own and stands at the widget's right edge.
    const char* const names = type == 1 ? "BAAB" : "ABBA";
    for (std::size_t j = 0; j < 4; ++j)
        letters.push_back({std::string(1, names[j]), j < parts.size() ? parts[j].x1 : bounds.x2});
    return letters;
}

std::vector<BufferAbIndicator::Letter> BufferAbIndicator::getPlacedLetters() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<Letter> letters = getLetters();
    for (Letter& letter : letters) {
        letter.width = Draw::measureText(letter.text, TEXT_SIZE).x;
        // Each letter is centred on its mark and clamped so its whole width stays inside the
        // widget.
        letter.x = std::clamp(letter.center - letter.width / 2, bounds.x1, bounds.x2 - letter.width);
    }
    // A narrow part puts the letters of its two edges on top of each other (a split of 5 in a buffer of
    // 144 is 15 px): push them apart to the right, then back from the widget's right end.
    for (std::size_t j = 1; j < letters.size(); ++j)
        letters[j].x = std::max(letters[j].x, letters[j - 1].x + letters[j - 1].width + LETTER_GAP);
    // Walking back from the last letter, which the first pass may have pushed past the right end,
    // each letter is pulled left to keep the gap to the one after it. The left bound is applied
    // last, so it wins over the gap.
    for (std::size_t j = letters.size(); j-- > 0;) {
        const float limit = j + 1 < letters.size() ? letters[j + 1].x - LETTER_GAP - letters[j].width
                                                   : bounds.x2 - letters[j].width;
        letters[j].x = std::max(bounds.x1, std::min(letters[j].x, limit));
    }
    return letters;
}

void BufferAbIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    for (std::size_t j = 0; j < parts.size(); ++j)
        Draw::fillRect(parts[j], kit::ColorA(isPartA(j) ? COLOR_A : COLOR_B, 1));
    const kit::ColorA white(1, 1, 1, 1);
    for (const Letter& letter : getPlacedLetters())
        Draw::drawText(letter.text, {letter.x, bounds.y2 - 3}, white, TEXT_SIZE);
    Draw::drawText("AB type:", {bounds.x1, bounds.y1 + 10}, white, TEXT_SIZE);
}

void BufferAbIndicator::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Hover is recorded only while the widget is visible; a hidden widget keeps its last state.
    if (isVisible()) hovered = inside(bounds, utils::getMousePos(event));
}

void BufferAbIndicator::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A drag also moves the pointer, so it updates hover the same way.
    mouseMove(event);
}

}  // namespace bw
