#pragma once
// One line of static text in font size 13, bound to a string owned elsewhere whose changes it
// follows at the next update. Its size is the size of the text it shows (the height is that of "0",
// also for an empty text); it is placed in the parent rect by its alignments and offset, optionally
// shortened with "..." to a maximum width, optionally framed, and offers a tooltip.
//
// Main thread only. The bound string must outlive the component (the copying constructor binds to a
// copy of its own).

#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

#include <memory>
#include <string>

namespace bw {

struct SimpleTextOptions {
    kit::Color color{1, 1, 1};
    float alpha = 1;
    int horizontalAlign = 0;  // 0 left, 1 right, 2 centre
    int verticalAlign = 0;    // 0 top, 1 bottom, 2 middle
    int textAlign = 0;        // of the text inside the component's box: 0 left, 1 right, 2 centre
    int maxWidth = -1;        // points; −1 = none
    bool frame = false;       // a 1-point outline along the text's box
    bool ellipsis = false;    // shorten to the maximum width
    std::string tooltip;
};

class SimpleText : public UiComponent {
public:
    static constexpr float FONT_SIZE = 13;

    // Empty; setup comes later.
    SimpleText();
    SimpleText(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
               const std::string* text, const SimpleTextOptions& options);
    // Binds to a copy of the text that lives as long as the component.
    SimpleText(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
               const std::string& text, const SimpleTextOptions& options);
    ~SimpleText() override = default;

    void setup(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
               const std::string* text, const SimpleTextOptions& options);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;

    const std::string& getDisplayedText() const { return BW_ON_MAIN_THREAD(displayed); }
    float getTextWidth() const { return BW_ON_MAIN_THREAD(textWidth); }
    float getTextHeight() const { return BW_ON_MAIN_THREAD(textHeight); }
    kit::vec2 getTextPosition() const { return BW_ON_MAIN_THREAD(textPosition); }

    // The text as shown within maxWidth points at font size 13: whole when it fits, else cut at the
    // end (by whole UTF-8 characters) with "..." appended; empty when not even "..." fits.
    static std::string shorten(const std::string& text, float maxWidth);

private:
    void refresh();
    void layout();

    const std::string* bound = nullptr;
    std::unique_ptr<std::string> ownCopy;
    std::string lastSeen;
    std::string displayed;
    kit::Color color{1, 1, 1};
    float alpha = 1;
    int textAlign = 0;
    int maxWidth = -1;
    bool frame = false;
    bool ellipsis = false;
    std::string tooltip;
    float textWidth = 0;
    float textHeight = 0;
    kit::vec2 textPosition{0, 0};
};

}  // namespace bw
