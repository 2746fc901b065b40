#pragma once
// The keyboard help: the text of the resource "helpWin.txt" drawn in white on grey, in a window that
// scrolls with the plain mouse wheel when the text is taller than the dialog. Opened by F1, Alt+'?'
// and the Help menu.
//
// Help is the dialog's content; HelpDialog holds it. Both are built once by the main window and live
// for the run. Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"
#include "ui/Dialog.h"

#include <string>

namespace bw {

class Help : public Content {
public:
    static constexpr float FONT_SIZE = 13;
    static constexpr float PADDING_X = 25;
    static constexpr float PADDING_Y = 20;
    static constexpr const char* RESOURCE = "helpWin.txt";

    // Reads the text once (a missing resource leaves it empty, logged) and sizes the content to it.
    Help(kit::Rect* areaRect, const kit::Rect* viewportRect);

    // Fills the viewport, then draws the text from the area's top-left corner plus the padding; the
    // first baseline lies one line height lower.
    void draw() override;

    const std::string& getText() const { return BW_ON_MAIN_THREAD(text); }
    float getLineHeight() const { return BW_ON_MAIN_THREAD(lineHeight); }
    // The first line's baseline start.
    kit::vec2 textPosition() const;

private:
    float lineHeight = 0;
    std::string text;  // as stored, without the carriage returns of its line ends
};

class HelpDialog : public Dialog {
public:
    // The dialog's margin around the text's window on the right, top and bottom, points.
    static constexpr float FRAME = 8;

    explicit HelpDialog(const DialogOptions& options);
    void resize() override;
    const ContentRef& getContent() const { return BW_ON_MAIN_THREAD(content); }
    const kit::Rect& getTextRect() const { return BW_ON_MAIN_THREAD(textRect); }

private:
    void placeText();

    ContentRef content;
    kit::Rect textRect;
};

}  // namespace bw
