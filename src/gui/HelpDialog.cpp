/*
 * Shows the keyboard help text in a scrolling window inside a dialog. Help loads the text once and
 * measures it. It then sets its own size to the text plus padding on each side and one extra line
 * height. HelpDialog computes the text rectangle inside its frame and builds a scrollable window
 * on it. It hands Help the window's area and view rectangles by pointer, so Help draws wherever
 * the window scrolls it. On resize the text rectangle is recomputed before the base class resizes
 * its windows.
 */
#include "gui/HelpDialog.h"

#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/ScrollableWindow.h"

#include <algorithm>

namespace bw {

Help::Help(kit::Rect* areaRect, const kit::Rect* viewportRect) : Content(areaRect, viewportRect) {
    BW_ASSERT_MAIN_THREAD();
    // One line's height, taken from a single glyph; textPosition adds it so the first baseline
    // falls below the top padding, and the size below adds it so the last line still fits.
    lineHeight = Draw::measureText("X", FONT_SIZE).y;
    try {
        text = kit::loadResourceText(RESOURCE);
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("Keyboard help: " << e.what());
    }
    // The resource's lines end with CR LF; the renderer breaks lines at LF alone.
    std::erase(text, '\r');
    const kit::vec2 measured = Draw::measureMultilineText(text, FONT_SIZE);
    setSize({2 * PADDING_X + measured.x, 2 * PADDING_Y + measured.y + lineHeight});
    resize();
}

kit::vec2 Help::textPosition() const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect area = areaRect ? *areaRect : kit::Rect{};
    return {area.x1 + PADDING_X, area.y1 + PADDING_Y + lineHeight};
}

void Help::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (viewportRect) Draw::fillRect(*viewportRect, {0.22f, 0.22f, 0.22f, 1});
    Draw::drawText(text, textPosition(), {1, 1, 1, 1}, FONT_SIZE);
}

HelpDialog::HelpDialog(const DialogOptions& options) : Dialog(options) {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    placeText();
    auto window = std::make_shared<ScrollableWindow>(&textRect);
    window->setWheelVertical();
    content = std::make_shared<Help>(window->getAreaRectPointer(), window->getViewRectPointer());
    window->addContent(content);
    windows.push_back(window);
}

void HelpDialog::resize() {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    placeText();
    Dialog::resize();
}

void HelpDialog::placeText() {
    BW_ASSERT_MAIN_THREAD();
    // The scroll bar sits inside the dialog's frame, not on its edge, where it looked outside it.
    textRect = {rect.x1, rect.y1 + FRAME, rect.x2 - FRAME, rect.y2 - FRAME};
}

}  // namespace bw
