#include "ui/TextArrayTime.h"

#include "ui/Draw.h"
#include "utils/TimeUtils.h"

#include <cmath>

namespace bw {

namespace {
// The width of the widest usual time text, measured once for the run.
float templateWidth() {
    static const float w = Draw::measureText("00:00.000", 13).x;
    return w;
}
}  // namespace

TextArrayTime::TextArrayTime(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, int* ms,
                             const TextArrayOptions& opts)
    : TextArray(parent, clip, off, opts) {
    boundInt = ms;
    boundIntShown = *ms;
    text.setText(utils::timeToString(*ms, true));
    resize();
}

void TextArrayTime::placeText() {
    const kit::vec2 z = zeroSize();
    const float w = text.text.empty() ? z.x : text.size.x;
    const float boxW = boxRect.width();
    const float boxH = boxRect.height();
    switch (textAlign) {
        case 0:
            textPosition.x = boxPosition.x + 3;
            break;
        case 1:
            textPosition.x = boxPosition.x + boxW - w - 3;
            break;
        case 2:
            textPosition.x = boxPosition.x + (boxW - templateWidth()) * 0.5f;
            break;
        default:
            break;
    }
    textPosition.y = std::round(boxPosition.y + (boxH - z.y) * 0.5f + z.y - 3);
}

void TextArrayTime::commitValue() {
    const int v = utils::parseTime(text.text);
    *boundInt = v;
    boundIntShown = v;
    text.setText(utils::timeToString(v, true));
    updateLayout();
}

void TextArrayTime::refresh() {
    if (*boundInt == boundIntShown) return;
    dirty = true;
    text.setText(utils::timeToString(*boundInt, true));
    updateLayout();
    boundIntShown = *boundInt;
}

}  // namespace bw
