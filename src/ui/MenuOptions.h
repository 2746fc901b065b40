#pragma once
// How a menu, a menu bar or a dropdown looks and where it sits: alignments in the parent rect, a
// minimum width, the bar height, colours, the width of the icon columns and the side a bar's menus
// open on. A plain value with chained setters; menus copy it when they are made.

#include "kit/Types.h"

namespace bw {

struct MenuOptions {
    // A bar's menus open below the bar, or above it (a bar at the bottom of the window).
    static constexpr int OPEN_BELOW = 1;
    static constexpr int OPEN_ABOVE = 0;

    int horizontalAlign = 0;  // of a placed menu in its parent rect: 0 left, 1 right, 2 centre
    int verticalAlign = 0;    // 0 top, 1 bottom, 2 middle
    float minWidth = -1;      // points; -1: none
    float barHeight = -1;     // points, menu bars only; -1 keeps 24
    kit::Color backgroundColor{0.1f, 0.1f, 0.1f};
    kit::Color highlightColor{0, 0.4765f, 0.7968f};
    float iconWidth = 24;  // least width of the columns left and right of the item texts, points
    // Menu bars only. Every creator of a bar says which side its menus open on.
    int openDirection = OPEN_BELOW;

    MenuOptions& setHorizontalAlign(int v) {
        horizontalAlign = v;
        return *this;
    }
    MenuOptions& setVerticalAlign(int v) {
        verticalAlign = v;
        return *this;
    }
    MenuOptions& setMinWidth(float v) {
        minWidth = v;
        return *this;
    }
    MenuOptions& setBarHeight(float v) {
        barHeight = v;
        return *this;
    }
    MenuOptions& setBackgroundColor(const kit::Color& v) {
        backgroundColor = v;
        return *this;
    }
    MenuOptions& setHighlightColor(const kit::Color& v) {
        highlightColor = v;
        return *this;
    }
    MenuOptions& setIconWidth(float v) {
        iconWidth = v;
        return *this;
    }
    MenuOptions& setOpenDirection(int v) {
        openDirection = v;
        return *this;
    }
};

}  // namespace bw
