#pragma once
// How a button looks: text, tooltip, alignments, colours, size and the inset of an image button's
// icon. A plain value with chained setters; buttons copy it when they are made.

#include "kit/Types.h"

#include <string>

namespace bw {

struct ButtonOptions {
    std::string text;
    std::string tooltip;
    int horizontalAlign = 0;  // of the button in its parent rect: 0 left, 1 right, 2 centre
    int verticalAlign = 0;    // 0 top, 1 bottom, 2 middle
    int textAlign = 2;        // of the text in the button: 0 left, 1 right, 2 centre
    kit::ColorA backgroundColor{0.159f, 0.159f, 0.159f, 1};
    kit::ColorA pressedColor{0, 0.4765f, 0.7968f, 1};
    kit::ColorA hoverColor{0.2421f, 0.2421f, 0.2578f, 1};
    kit::ColorA textColor{1, 1, 1, 1};
    kit::vec2 size{60, 20};   // points
    kit::vec2 padding{0, 0};  // inset of an image button's icon on each side

    ButtonOptions& setText(const std::string& v) {
        text = v;
        return *this;
    }
    ButtonOptions& setTooltip(const std::string& v) {
        tooltip = v;
        return *this;
    }
    ButtonOptions& setHorizontalAlign(int v) {
        horizontalAlign = v;
        return *this;
    }
    ButtonOptions& setVerticalAlign(int v) {
        verticalAlign = v;
        return *this;
    }
    ButtonOptions& setTextAlign(int v) {
        textAlign = v;
        return *this;
    }
    ButtonOptions& setBackgroundColor(const kit::ColorA& v) {
        backgroundColor = v;
        return *this;
    }
    ButtonOptions& setPressedColor(const kit::ColorA& v) {
        pressedColor = v;
        return *this;
    }
    ButtonOptions& setHoverColor(const kit::ColorA& v) {
        hoverColor = v;
        return *this;
    }
    ButtonOptions& setTextColor(const kit::ColorA& v) {
        textColor = v;
        return *this;
    }
    ButtonOptions& setSize(kit::vec2 v) {
        size = v;
        return *this;
    }
    ButtonOptions& setPadding(kit::vec2 v) {
        padding = v;
        return *this;
    }
};

}  // namespace bw
