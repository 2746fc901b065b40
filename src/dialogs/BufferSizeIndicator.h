#pragma once
// A rainbow bar standing for a KX2 prop's whole buffer of LED addresses, with "Resolution: " and the
// buffer size above it and the first and last address ("#0", "#" and the last) at its ends. Hovering
// it makes its colours run: it advances the colour phase it shares with the segment bars of the page.
//
// Owned by the configurator's outputs page; the buffer size and the colour phase belong to the page's
// controller and page and outlive the widget. Main thread only.

#include <string>

#include "dialogs/BufferIndicatorStyle.h"
#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

namespace bw {

class BufferSizeIndicator : public UiComponent {
public:
    static constexpr float HEIGHT = 45;

    BufferSizeIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                        const int* bufferSize, float* colorPhase, const BufferIndicatorStyle& style);
    ~BufferSizeIndicator() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;

    const std::string& getLabel() const { return BW_ON_MAIN_THREAD(label); }
    // "#" and the last address (buffer size - 1).
    std::string getLastAddressText() const;
    const kit::Rect& getBar() const { return BW_ON_MAIN_THREAD(bar); }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }

private:
    const int* bufferSize;
    int lastShown;
    float* colorPhase;
    BufferIndicatorStyle style;
    std::string label;
    bool hovered = false;
    kit::Rect bar;
};

}  // namespace bw
