/*
 * Builds page descriptions by appending to two separate lists. Each text builder adds one
 * FormatedLine and addImage adds one FormatedImage, so a page's rows keep their call order while
 * pictures keep their own. The status and update-file pages are fixed sequences of these same
 * builders, with their sizes taken from the constants below.
 */
#include "core/FormatedPageData.h"

#include <utility>

namespace bw {

namespace {

constexpr float TEXT_FONT = 13;
constexpr float TEXT_SPACING = 20;
constexpr float TITLE_FONT = 18;
constexpr float TITLE_SPACING = 22;
constexpr float STATUS_GAP = 85;
constexpr float UPDATE_FILE_GAP = 210;
constexpr float STATUS_MARK_Y = 140;
constexpr float STATUS_MARK_WIDTH = 51;
constexpr float STATUS_MARK_HEIGHT = 50;

}  // namespace

// Takes the font and spacing from the constants here rather than from the member initialisers;
// both give 13 and 20.
FormatedLine::FormatedLine(std::string t, int a, float x)
    : text(std::move(t)), alignment(a), fontSize(TEXT_FONT), spacing(TEXT_SPACING), xOffset(x) {}

FormatedLine::FormatedLine(std::string t, int a, float size, float s, float x, kit::Color c)
    : text(std::move(t)), alignment(a), fontSize(size), spacing(s), xOffset(x), color(c) {}

FormatedPageData& FormatedPageData::addText(const std::string& text, int alignment) {
    lines.emplace_back(text, alignment);
    return *this;
}

FormatedPageData& FormatedPageData::addTextAt(const std::string& text, int alignment, float xOffset) {
    lines.emplace_back(text, alignment, xOffset);
    return *this;
}

FormatedPageData& FormatedPageData::addSpace(float height) {
    // An empty text would take no room at all; a single space is a row that shows nothing.
    lines.emplace_back(" ", PAGE_ALIGN_LEFT, TEXT_FONT, height, 0.0f);
    return *this;
}

FormatedPageData& FormatedPageData::addTitle(const std::string& text) {
    lines.emplace_back(text, PAGE_ALIGN_CENTRE, TITLE_FONT, TITLE_SPACING, 0.0f);
    return *this;
}

FormatedPageData& FormatedPageData::addImage(int imageId, kit::vec2 position, kit::vec2 size, int alignment) {
    // The brace order follows the field order of FormatedImage: id, alignment, x, y, width,
    // height.
    images.push_back({imageId, alignment, position.x, position.y, size.x, size.y});
    return *this;
}

FormatedPageData& FormatedPageData::append(const FormatedPageData& other) {
    // Pictures are placed by their own y, so appended pictures land where they were set, not below
    // this page's text.
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    images.insert(images.end(), other.images.begin(), other.images.end());
    return *this;
}

namespace {

// The "\n" puts the status on a second row of the title's line: with title "Remote" and status
// "FAILED" the text is "Remote\n Status: FAILED.".
FormatedPageData& addStatus(FormatedPageData& page, const std::string& title, const std::string& detail,
                            const char* status, int mark) {
    return page.addText(title + "\n Status: " + status + ".", PAGE_ALIGN_CENTRE)
        .addSpace(STATUS_GAP)
        .addText(detail, PAGE_ALIGN_CENTRE)
        .addImage(mark, {0, STATUS_MARK_Y}, {STATUS_MARK_WIDTH, STATUS_MARK_HEIGHT}, PAGE_ALIGN_CENTRE);
}

}  // namespace

FormatedPageData& FormatedPageData::addStatusFailed(const std::string& title, const std::string& detail) {
    return addStatus(*this, title, detail, "FAILED", PAGE_IMAGE_FAILED);
}

FormatedPageData& FormatedPageData::addStatusSuccess(const std::string& title, const std::string& detail) {
    return addStatus(*this, title, detail, "SUCCESS", PAGE_IMAGE_SUCCESS);
}

FormatedPageData& FormatedPageData::addUpdateFile(const std::string& title, const std::string& fileName) {
    addText(title, PAGE_ALIGN_CENTRE);
    // With an empty file name only the title is added. With "fw.bin" a second line follows, whose
    // rows are Update file: and "fw.bin" in quotes.
    if (!fileName.empty()) addSpace(UPDATE_FILE_GAP).addText("Update file:\n\"" + fileName + "\"", PAGE_ALIGN_CENTRE);
    return *this;
}

}  // namespace bw
