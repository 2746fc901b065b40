/*
 * Binds a text field to an int of milliseconds, writing it out through timeToString and reading it
 * back through parseTime. boundIntShown keeps the value last shown, so refresh rewrites the text
 * only after an outside change.
 */
#include "ui/TextArrayTime.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/TimeUtils.h"

#include <cmath>

namespace bw {

namespace {
// The width of the widest usual time text, measured once for the run.
float templateWidth() {
    // A function-local static, so the first call does the measuring at font size 13.
    static const float w = Draw::measureText("00:00.000", 13).x;
    return w;
}
}  // namespace

TextArrayTime::TextArrayTime(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, int* ms,
                             const TextArrayOptions& opts)
    : TextArray(parent, clip, off, opts) {
    BW_ASSERT_MAIN_THREAD();
    roundBaseline = true;
    boundInt = ms;
    boundIntShown = *ms;
    text.setText(utils::timeToString(*ms, true));
    resize();
}

float TextArrayTime::centringWidth(float) const {
    BW_ASSERT_MAIN_THREAD();
    return templateWidth();
}

void TextArrayTime::commitValue() {
    BW_ASSERT_MAIN_THREAD();
    // The parsed time is stored without any limit check.
    const int v = utils::parseTime(text.text);
    *boundInt = v;
    boundIntShown = v;
    // The text is rebuilt from the parsed time, so the field shows the normal form of what was
    // typed.
    text.setText(utils::timeToString(v, true));
    updateLayout();
}

void TextArrayTime::refresh() {
    BW_ASSERT_MAIN_THREAD();
    if (*boundInt == boundIntShown) return;
    dirty = true;
    text.setText(utils::timeToString(*boundInt, true));
    updateLayout();
    boundIntShown = *boundInt;
}

}  // namespace bw
