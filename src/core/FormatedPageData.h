#pragma once
// The description of one page of the firmware update wizard, shown by FormatedPage: text lines with
// their own alignment, font size, spacing, offset and colour, and pictures from a fixed set. Plain
// copyable values; two descriptions are equal when everything but the line colours is equal (a
// colour change alone does not redraw a page). Main thread.

#include "kit/Types.h"

#include <string>
#include <vector>

namespace bw {

struct FormatedLine {
    std::string text;   // bytes; a "\n" starts a further piece of the line
    int alignment = 0;  // 0 left, 1 right, 2 centre
    float fontSize = 13;
    float spacing = 0;  // points added below each piece
    float xOffset = 0;
    kit::Color color{1, 1, 1};

    bool operator==(const FormatedLine& o) const {
        return text == o.text && alignment == o.alignment && fontSize == o.fontSize && spacing == o.spacing &&
               xOffset == o.xOffset;
    }
};

struct FormatedImage {
    int imageId = 0;    // 0 to 11; any other id draws nothing
    int alignment = 0;  // 0 left, 1 right, 2 centre
    float xOffset = 0;
    float yOffset = 0;  // from the top of the content area
    float width = 0;
    float height = 0;

    bool operator==(const FormatedImage&) const = default;
};

struct FormatedPageData {
    std::vector<FormatedLine> lines;
    std::vector<FormatedImage> images;

    bool operator==(const FormatedPageData&) const = default;
};

}  // namespace bw
