#pragma once
// The description of one page of the firmware update wizard: text lines with their own alignment,
// font size, spacing, offset and colour, and pictures from a fixed set (ids 0 to 11, drawn by
// FormatedPage; any other id draws nothing). Device code builds the page that ends an update and hands
// it by value through the update's page callback; the wizard builds the pages of its steps.
//
// Plain copyable values, without locks: whoever builds a page owns it until it hands a copy on. Two
// descriptions are equal when every field of every line and picture is equal, colours included, so
// that a page whose only change is a colour is drawn again.

#include "kit/Types.h"

#include <string>
#include <vector>

namespace bw {

// Alignments of lines and pictures within the page width.
inline constexpr int PAGE_ALIGN_LEFT = 0;
inline constexpr int PAGE_ALIGN_RIGHT = 1;
inline constexpr int PAGE_ALIGN_CENTRE = 2;

// The pictures a page may show, by id.
inline constexpr int PAGE_IMAGE_REMOTE = 0;             // the remote started in its boot loader
inline constexpr int PAGE_IMAGE_SUCCESS = 1;            // success mark, 100 x 100
inline constexpr int PAGE_IMAGE_FAILED = 2;             // failure mark, 100 x 100
inline constexpr int PAGE_IMAGE_REMOTE_CONNECT = 3;     // computer and remote on a USB cable
inline constexpr int PAGE_IMAGE_REMOTE_TURN_ON = 4;     // the remote's power button held
inline constexpr int PAGE_IMAGE_UNIT_TURN_ON = 5;       // a prop's button clicked ten times
inline constexpr int PAGE_IMAGE_UNIT_MOVE_CLOSER = 6;   // the prop close to the remote
inline constexpr int PAGE_IMAGE_UNIT_AFTER_BOUPER = 7;  // a prop's steps after a boot loader update
inline constexpr int PAGE_IMAGE_QPOI_TURN_ON = 8;       // a QPOI prop plugged in with its button held
inline constexpr int PAGE_IMAGE_QPOI_AFTER_BOUPER = 9;  // a QPOI prop's steps after a boot loader update
inline constexpr int PAGE_IMAGE_QPOI_BOOTMODE = 10;     // a QPOI prop's button clicked ten times
inline constexpr int PAGE_IMAGE_CUBE_BOOTMODE = 11;     // the cube's button clicked ten times

struct FormatedLine {
    std::string text;  // bytes; a "\n" starts a further row of the line; an empty text takes no space
    int alignment = PAGE_ALIGN_LEFT;
    float fontSize = 13;
    float spacing = 20;  // pixels the next row starts below each row of this line
    float xOffset = 0;   // pixels added to the aligned x
    kit::Color color{1, 1, 1};

    FormatedLine() = default;
    // Font 13, spacing 20, white.
    FormatedLine(std::string text, int alignment, float xOffset = 0);
    FormatedLine(std::string text, int alignment, float fontSize, float spacing, float xOffset,
                 kit::Color color = {1, 1, 1});

    bool operator==(const FormatedLine&) const = default;
};

struct FormatedImage {
    int imageId = 0;  // 0 to 11; any other id draws nothing
    int alignment = PAGE_ALIGN_LEFT;
    float xOffset = 0;  // pixels added to the aligned x
    float yOffset = 0;  // pixels from the top of the content area; pictures do not follow the text
    float width = 0;    // pixels drawn
    float height = 0;

    bool operator==(const FormatedImage&) const = default;
};

struct FormatedPageData {
    std::vector<FormatedLine> lines;
    std::vector<FormatedImage> images;

    bool operator==(const FormatedPageData&) const = default;

    // Each builder appends and returns the page, so that calls chain.

    // One line of font 13, spacing 20, offset 0, white.
    FormatedPageData& addText(const std::string& text, int alignment);
    // As addText with a horizontal offset in pixels.
    FormatedPageData& addTextAt(const std::string& text, int alignment, float xOffset);
    // A blank line (a single space) whose spacing is the height in pixels.
    FormatedPageData& addSpace(float height);
    // One centred line of font 18 and spacing 22.
    FormatedPageData& addTitle(const std::string& text);
    FormatedPageData& addImage(int imageId, kit::vec2 position, kit::vec2 size, int alignment);
    // Every line of the other page, then every picture.
    FormatedPageData& append(const FormatedPageData& other);

    // The page that ends a failed update: the title with "\n Status: FAILED." added, centred; an
    // 85-pixel space; the detail, centred; the failure mark centred at y 140, 51 x 50. A fixed y keeps
    // the mark in place whatever the texts.
    FormatedPageData& addStatusFailed(const std::string& title, const std::string& detail);
    // The same with "\n Status: SUCCESS." and the success mark.
    FormatedPageData& addStatusSuccess(const std::string& title, const std::string& detail);
    // The page shown while an update runs: the title, centred, and, when a file is named, a 210-pixel
    // space and "Update file:" with the name in double quotes on a row of its own.
    FormatedPageData& addUpdateFile(const std::string& title, const std::string& fileName);
};

// The name the firmware code gives a page description.
using FormatedText = FormatedPageData;

}  // namespace bw
