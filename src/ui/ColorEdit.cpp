/*
 * Builds a colour editor from a wheel, a column of recent colours and three channel fields, all
 * pointing at the caller's colour. It then forwards every update, draw, resize and input event to
 * each child in a fixed order, without filtering. Each child decides for itself whether to act,
 * for instance by checking whether the event is already handled or lies inside its bounds.
 */
#include "ui/ColorEdit.h"

#include "kit/ThreadCheck.h"
#include "ui/ColorHistoryComponent.h"
#include "ui/ColorWheel.h"
#include "ui/FocusGroup.h"
#include "ui/TextArrayColor.h"

namespace bw {

ColorEdit::ColorEdit(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, kit::Color* color,
                     const ColorEditOptions& options)
    : UiComponent(parent, clip, off, options.horizontalAlign, options.verticalAlign) {
    BW_ASSERT_MAIN_THREAD();
    const float w = options.width;
    // Height is width plus 7; with the default width of 200 that gives 200 × 207.
    size = {0, 0, w, w + 7};

    // The wheel is 25 narrower than the editor, leaving room for the 15-wide swatch column at the
    // right: a width of 200 gives a 175-point wheel, matching the column's height of 175.
    ColorEditOptions wheelOptions{w - 25, ALIGN_LEFT, ALIGN_TOP, options.showSwatch};
    wheel = std::make_shared<ColorWheel>(&bounds, clipRect, kit::vec2{0, 0}, color, wheelOptions);

    ColorHistoryOptions swatchOptions{true, 15, 175, ALIGN_RIGHT, ALIGN_TOP};
    swatches =
        std::make_shared<ColorHistoryComponent>(&bounds, clipRect, kit::vec2{0, 0}, color, swatchOptions);

    const auto group = FocusGroup::create();
    TextArrayOptions fieldOptions;
    fieldOptions.setSize(28, 16)
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_BOTTOM)
        .setTextAlign(0)
        .setMaxLength(6)
        .setBackgroundColor({0.2421f, 0.2421f, 0.2578f, 1})
        .setFocusedBackgroundColor({0, 0, 0, 1})
        .setFocusGroup(group);
    // Each field edits one channel of the caller's colour directly. Offsets count from the right
    // edge, so blue is rightmost and red, the only field with a label, is leftmost. Each field
    // gets its own copy of the shared options.
    red = std::make_shared<TextArrayColor>(&bounds, clipRect, kit::vec2{64, 0}, &color->r,
                                           TextArrayOptions(fieldOptions).setLabel("RGB:"));
    green = std::make_shared<TextArrayColor>(&bounds, clipRect, kit::vec2{32, 0}, &color->g,
                                             TextArrayOptions(fieldOptions).setLabel(""));
    blue = std::make_shared<TextArrayColor>(&bounds, clipRect, kit::vec2{0, 0}, &color->b,
                                            TextArrayOptions(fieldOptions).setLabel(""));
    group->add(red);
    group->add(green);
    group->add(blue);

    // Swatches come first, so a press on a swatch is marked handled before the wheel, which
    // ignores handled presses, sees it.
    children = {swatches, wheel, blue, green, red};
}

void ColorEdit::update() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->update();
}

void ColorEdit::draw() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->draw();
}

void ColorEdit::resize() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    for (const auto& c : children) c->resize();
}

void ColorEdit::mouseMove(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseMove(e);
}

void ColorEdit::mouseDrag(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseDrag(e);
}

void ColorEdit::mouseDown(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseDown(e);
}

void ColorEdit::mouseUp(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseUp(e);
}

void ColorEdit::mouseWheel(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseWheel(e);
}

void ColorEdit::mouseDoubleClick(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->mouseDoubleClick(e);
}

void ColorEdit::keyDown(kit::KeyEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->keyDown(e);
}

void ColorEdit::keyUp(kit::KeyEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : children) c->keyUp(e);
}

bool ColorEdit::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    const bool anyChild = UiComponent::anyNeedsRedraw(children);
    const bool own = dirty;
    dirty = false;
    return anyChild || own;
}

}  // namespace bw
