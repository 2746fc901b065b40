/*
 * Combines an image toggle box, which is handed the same bool, with a label drawn at text size 13
 * beside it, and passes most events on to the box. A press on the box is left to the box, a press
 * on the label flips the bool here, and every press inside the check box then calls the listeners.
 * update polls the bool each frame to mark a redraw, and needsRedraw reports and clears that mark.
 */
#include "ui/CheckBox.h"

#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"

#include <utility>

namespace bw {

namespace {

constexpr const char* ON_IMAGE = "../resources/bCheckedOn.png";
constexpr const char* OFF_IMAGE = "../resources/bCheckedOff.png";

// The box is 16 × 16 with its icon inset by 2 on each side; box alignment 1 maps to ALIGN_RIGHT
// and any other value to ALIGN_LEFT.
ButtonOptions boxOptions(const CheckBoxOptions& o) {
    return ButtonOptions()
        .setSize({CheckBox::BOX_SIZE, CheckBox::BOX_SIZE})
        // Only the two ends are meaningful for the box; the text takes the rest.
        .setHorizontalAlign(o.boxAlign == 1 ? ALIGN_RIGHT : ALIGN_LEFT)
        .setVerticalAlign(ALIGN_TOP)
        .setPadding({2, 2})
        .setBackgroundColor(o.boxBackgroundColor)
        .setPressedColor(o.boxPressedColor)
        .setHoverColor(o.boxHoverColor);
}

}  // namespace

// lastSeen starts from the bool, so the first update marks nothing dirty. The box is parented on
// this component's bounds, not on the parent rect.
CheckBox::CheckBox(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, bool* v,
                   const CheckBoxOptions& opts)
    : UiComponent(parentRect, clipRect, offset, opts.horizontalAlign, opts.verticalAlign),
      options(opts),
      labelWidth(opts.label.empty() ? 0 : Draw::measureText(opts.label, 13).x),
      value(v),
      lastSeen(v && *v),
      box(&bounds, clipRect, v, {0, 0}, kit::loadResource(ON_IMAGE), kit::loadResource(OFF_IMAGE),
          boxOptions(opts)) {
    BW_ASSERT_MAIN_THREAD();
    // Width is label plus gap plus box: a label 40 wide with the default gap of 8 gives 64 × 16.
    size = {0, 0, labelWidth + static_cast<float>(options.gap) + BOX_SIZE, BOX_SIZE};
    resize();
}

void CheckBox::addListener(Listener listener) {
    BW_ASSERT_MAIN_THREAD();
    listeners.push_back(std::move(listener));
}

void CheckBox::update() {
    BW_ASSERT_MAIN_THREAD();
    box.update();
    const bool now = value && *value;
    if (now != lastSeen) {
        lastSeen = now;
        dirty = true;
    }
}

kit::vec2 CheckBox::getTextPosition() const {
    BW_ASSERT_MAIN_THREAD();
    // With the box at the right, the text starts at the left edge; otherwise it ends at the right
    // edge. The baseline sits 4 points above the bottom.
    return {boxAtRight() ? bounds.x1 : bounds.x2 - labelWidth, bounds.y2 - 4};
}

void CheckBox::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    box.draw();
    if (!options.label.empty()) Draw::drawText(options.label, getTextPosition(), options.textColor, 13);
}

void CheckBox::resize() {
    BW_ASSERT_MAIN_THREAD();
    // The box is laid out against bounds, so bounds must be updated first.
    updatePosition();
    box.resize();
}

void CheckBox::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isVisible()) return;
    if (inside(bounds, utils::getMousePos(event))) TooltipRequest::offer(options.tooltip, bounds);
    box.mouseMove(event);
}

void CheckBox::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !enabled) return;
    const kit::vec2 pos = utils::getMousePos(event);
    if (!inside(bounds, pos)) return;
    if (inside(box.getBounds(), pos)) {
        box.mouseDown(event);
    } else if (value) {
        *value = !*value;
        dirty = true;
    }
    const bool now = value && *value;
    // A listener may drop the check box; iterate over a copy.
    const std::vector<Listener> calls = listeners;
    for (const Listener& l : calls) l(event, now);
}

void CheckBox::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    box.mouseDrag(event);
}

void CheckBox::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    box.mouseUp(event);
}

void CheckBox::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    box.mouseDoubleClick(event);
}

void CheckBox::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    box.keyDown(event);
}

void CheckBox::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    box.keyUp(event);
}

bool CheckBox::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // Both flags are read into locals first, so the box's flag is consumed even when this
    // component's own flag is already set.
    const bool boxDirty = box.needsRedraw();
    const bool own = dirty;
    dirty = false;
    return boxDirty || own;
}

}  // namespace bw
