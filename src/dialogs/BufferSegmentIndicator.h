#pragma once
// One segment's run of buffer addresses drawn at its place along a bar as wide as the page's
// BufferSizeIndicator, in the rainbow colours those addresses have there (so the colours match when
// the two share a colour phase), with a chip picture where the start address lies when the segment is
// its output's first. Only the segment is drawn, not the rest of the bar.
//
// Owned by the configurator's outputs page; the bound values belong to the controller and page and
// outlive the widget. Main thread only.

#include "dialogs/BufferIndicatorStyle.h"
#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

namespace bw {

class BufferSegmentIndicator : public UiComponent {
public:
    static constexpr float HEIGHT = 18;
    static constexpr float CHIP_SIZE = 18;

    BufferSegmentIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                           const int* bufferSize, const int* start, const int* end, int index,
                           float* colorPhase, const BufferIndicatorStyle& style);
    ~BufferSegmentIndicator() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;

    const kit::Rect& getSegmentRect() const { return BW_ON_MAIN_THREAD(segmentRect); }
    const kit::Rect& getChipRect() const { return BW_ON_MAIN_THREAD(chipRect); }
    bool showsChip() const { return BW_ON_MAIN_THREAD(index == 0); }
    // The shader's uniforms for the segment: hue = s / scale - offset along the segment.
    float getHueOffset() const;
    float getHueScale() const;

private:
    const int* bufferSize;
    const int* start;
    const int* end;
    int lastSize;
    int lastStart;
    int lastEnd;
    int index;
    float* colorPhase;
    BufferIndicatorStyle style;
    bool hovered = false;
    float segmentStart = 0;   // pixels from the bar's left edge
    float segmentLength = 0;  // pixels
    kit::Rect bar;
    kit::Rect segmentRect;
    kit::Rect chipRect;
};

}  // namespace bw
