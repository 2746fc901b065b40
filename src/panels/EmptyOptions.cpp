/*
 * Builds the panel for an empty selection: a background colour and one grey hint text, centred
 * both ways.
 */
#include "panels/EmptyOptions.h"

#include "kit/ThreadCheck.h"
#include "ui/SimpleText.h"

namespace bw {

EmptyOptions::EmptyOptions(kit::Rect* areaRect, const kit::Rect* viewportRect)
    : Content(areaRect, viewportRect) {
    BW_ASSERT_MAIN_THREAD();
    // The same tone as the element panels' BACKGROUND.
    backgroundColor = {0.08f, 0.08f, 0.08f, 1};
    SimpleTextOptions options;
    options.color = {0.2421f, 0.2421f, 0.2578f};
    options.horizontalAlign = ALIGN_CENTER;
    options.verticalAlign = ALIGN_MIDDLE;
    components.push_back(std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{0, 0},
                                                      std::string("Select element or track."), options));
}

}  // namespace bw
