#pragma once
// A KX2 prop's buffer cut into its A and B parts as the AB type and the AB split point arrange them:
// type 0 "A|B" (A up to the split, B after it), type 1 "BA|AB" and type 2 "AB|BA" (three parts around
// the middle), in A's and B's colours with their letters, under "AB type:". It edits nothing.
//
// Owned by the configurator's outputs page; the three values belong to the controller and outlive the
// widget. Main thread only.

#include <string>
#include <vector>

#include "dialogs/BufferIndicatorStyle.h"
#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

namespace bw {

class BufferAbIndicator : public UiComponent {
public:
    static constexpr float HEIGHT = 45;

    // Letters stand at least this far apart, however close the part edges they mark.
    static constexpr float LETTER_GAP = 3;

    struct Letter {
        std::string text;
        float center = 0;  // x, before it is pulled inside the widget
        float x = 0;       // the left edge it is drawn at: inside the widget, clear of its neighbours
        float width = 0;
    };

    BufferAbIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                      const int* bufferSize, const int* splitPoint, const int* abType,
                      const BufferIndicatorStyle& style);
    ~BufferAbIndicator() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;

    const std::vector<kit::Rect>& getParts() const { return BW_ON_MAIN_THREAD(parts); }
    // True when part `index` has A's colour.
    bool isPartA(std::size_t index) const;
    // The letters with the centres of the part edges they name.
    std::vector<Letter> getLetters() const;
    // The same, measured and placed where they are drawn.
    std::vector<Letter> getPlacedLetters() const;
    const kit::Rect& getBar() const { return BW_ON_MAIN_THREAD(bar); }

private:
    // Types other than 0, 1 and 2 are cut and coloured as type 1.
    int effectiveType() const;

    const int* bufferSize;
    const int* splitPoint;
    const int* abType;
    int lastSize;
    int lastSplit;
    int lastType;
    BufferIndicatorStyle style;
    bool hovered = false;
    kit::Rect bar;
    std::vector<kit::Rect> parts;
};

}  // namespace bw
