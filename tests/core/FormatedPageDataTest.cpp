/*
 * Tests FormatedPageData, which builds text pages as a list of lines and a separate list of
 * pictures. describe flattens each line into its text, alignment, font size, spacing, x offset and
 * a colour sum, so a single comparison of strings checks a whole layout. The cases cover the
 * status and update page builders, chaining with append, and the equality operators.
 */
#include <gtest/gtest.h>

#include "core/FormatedPageData.h"

#include <functional>
#include <string>
#include <vector>

namespace bw {
namespace {

// The fields of a line that a page draws, colour included.
std::string describe(const FormatedLine& l) {
    // The numbers are cast to int before printing, and the colour becomes the integer part of r +
    // g + b, so a small colour change may not show here; the equality test compares each channel
    // directly.
    return l.text + "|" + std::to_string(l.alignment) + "|" + std::to_string(static_cast<int>(l.fontSize)) +
           "|" + std::to_string(static_cast<int>(l.spacing)) + "|" +
           std::to_string(static_cast<int>(l.xOffset)) + "|" +
           std::to_string(static_cast<int>(l.color.r + l.color.g + l.color.b));
}

std::vector<std::string> describe(const FormatedPageData& page) {
    std::vector<std::string> out;
    for (const FormatedLine& l : page.lines) out.push_back(describe(l));
    return out;
}

TEST(FormatedPageDataTest, StatusPagesPutTheTextsAroundAGapAndTheMarkAtAFixedPlace) {
    FormatedPageData failed;
    // The page gets three lines. The first is the first text with the status added after a line
    // break. The second is a blank spacer whose spacing of 85 makes the gap. The third is the
    // second text, which is empty here but still present.
    failed.addStatusFailed("Error, cannot read data", "");
    EXPECT_EQ(describe(failed),
              (std::vector<std::string>{"Error, cannot read data\n Status: FAILED.|2|13|20|0|3",
                                        " |0|13|85|0|3", "|2|13|20|0|3"}));
    ASSERT_EQ(failed.images.size(), 1u);
    // A status page holds one picture; the success case below writes its alignment as the literal
    // 2.
    EXPECT_EQ(failed.images[0], (FormatedImage{PAGE_IMAGE_FAILED, PAGE_ALIGN_CENTRE, 0, 140, 51, 50}));

    FormatedPageData success;
    success.addStatusSuccess("Remote updated", "Restart it");
    EXPECT_EQ(describe(success), (std::vector<std::string>{"Remote updated\n Status: SUCCESS.|2|13|20|0|3",
                                                           " |0|13|85|0|3", "Restart it|2|13|20|0|3"}));
    EXPECT_EQ(success.images, (std::vector<FormatedImage>{{PAGE_IMAGE_SUCCESS, 2, 0, 140, 51, 50}}));
}

TEST(FormatedPageDataTest, TheUpdatePageNamesTheFileOnARowOfItsOwn) {
    FormatedPageData page;
    // With an empty file name, only the title line is added, with no spacer and no file row.
    page.addUpdateFile("Updating QPOI chip...", "");
    EXPECT_EQ(describe(page), std::vector<std::string>{"Updating QPOI chip...|2|13|20|0|3"});
    page = {};
    // A file name adds a spacer with spacing 210 and then a row with the quoted name after "Update
    // file:".
    page.addUpdateFile("Updating remote...", "ctrl-app-v10r45_210909.bhex");
    EXPECT_EQ(describe(page),
              (std::vector<std::string>{"Updating remote...|2|13|20|0|3", " |0|13|210|0|3",
                                        "Update file:\n\"ctrl-app-v10r45_210909.bhex\"|2|13|20|0|3"}));
    EXPECT_TRUE(page.images.empty());
}

TEST(FormatedPageDataTest, BuildersChainAndAppendKeepsLinesBeforePictures) {
    FormatedPageData body;
    // addImage takes the position, the size and then the alignment, but the stored picture puts
    // the alignment first: {id, 1, 0, 250, 216, 356}.
    body.addTextAt("1. Hold", PAGE_ALIGN_LEFT, 85).addImage(PAGE_IMAGE_REMOTE, {0, 250}, {216, 356}, 1);
    FormatedPageData page;
    // Each builder returns the page, so the calls chain. append adds the body's line after the
    // title and spacer and adds its picture to images, while "end" still comes last among the
    // lines.
    page.addTitle("Remote").addSpace(58).append(body).addText("end", PAGE_ALIGN_RIGHT);
    EXPECT_EQ(describe(page), (std::vector<std::string>{"Remote|2|18|22|0|3", " |0|13|58|0|3",
                                                        "1. Hold|0|13|20|85|3", "end|1|13|20|0|3"}));
    EXPECT_EQ(page.images, (std::vector<FormatedImage>{{PAGE_IMAGE_REMOTE, 1, 0, 250, 216, 356}}));
}

TEST(FormatedPageDataTest, PagesBuiltAlikeAreEqualAndAPictureMovedIsNot) {
    auto build = [] {
        FormatedPageData p;
        p.addStatusFailed("Error, device is busy", "Try again");
        return p;
    };
    FormatedPageData a = build();
    const FormatedPageData b = build();
    EXPECT_EQ(a, b);
    // Moving the one picture by a single pixel is enough to make the pages unequal.
    a.images[0].yOffset = 141;
    EXPECT_NE(a, b);
    // Every field of a line counts, its colour as much as its text.
    const std::vector<std::function<void(FormatedLine&)>> lineChanges = {
        [](FormatedLine& l) { l.text += " "; },    [](FormatedLine& l) { l.alignment = 1; },
        [](FormatedLine& l) { l.fontSize = 14; },  [](FormatedLine& l) { l.spacing = 21; },
        [](FormatedLine& l) { l.xOffset = 1; },    [](FormatedLine& l) { l.color.r = 0.5f; },
        [](FormatedLine& l) { l.color.g = 0.5f; }, [](FormatedLine& l) { l.color.b = 0.5f; },
    };
    for (std::size_t i = 0; i < lineChanges.size(); ++i) {
        SCOPED_TRACE(i);
        a = build();
        // lines[2] is the "Try again" line. Each change alters one field of it on a freshly built
        // page, so each case differs from b in that field alone.
        lineChanges[i](a.lines[2]);
        EXPECT_NE(a, b);
    }
    // FormatedText is the same page under the name the firmware code uses.
    FormatedText text = b;
    EXPECT_EQ(text, b);
}

}  // namespace
}  // namespace bw
