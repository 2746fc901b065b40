#pragma once
// The options of a colour editor, passed on to its colour wheel.

namespace bw {

struct ColorEditOptions {
    float width = 200;  // the editor's width; the wheel's side when given to a wheel
    int horizontalAlign = 0;
    int verticalAlign = 0;
    bool showSwatch = false;  // the wheel draws the colour as a dot in its top-left corner
};

}  // namespace bw
