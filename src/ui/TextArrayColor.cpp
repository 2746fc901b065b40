#include "ui/TextArrayColor.h"

#include "kit/ThreadCheck.h"
#include "utils/NumberUtils.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bw {

TextArrayColor::TextArrayColor(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, float* channel,
                               const TextArrayOptions& opts)
    : TextArrayNumeric<float>(parent, clip, off, channel, 0.0f, 1.0f, opts) {
    BW_ASSERT_MAIN_THREAD();
    step = 1.0f / 255.0f;
    shiftStep = 10.0f / 255.0f;
    // The base's constructor could only show the plain number form.
    formatValue();
    resize();
}

void TextArrayColor::formatValue() {
    BW_ASSERT_MAIN_THREAD();
    const double scaled = std::round(static_cast<double>(*value) * 255.0);
    // A channel that is not a number, or absurdly large, still gives a readable text.
    text.setText(std::to_string(utils::truncateToInt(scaled)));
}

void TextArrayColor::commitValue() {
    BW_ASSERT_MAIN_THREAD();
    const float v = utils::parseFloat(text.text) / 255.0f;
    *value = std::clamp(v, 0.0f, 1.0f);
    shown = *value;
    formatValue();
    updateLayout();
}

}  // namespace bw
