#include "core/Constants.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(ConstantsTest, ComposedNamesAndTheTrailingBlanks) {
    EXPECT_EQ(PROJECT_JSON_NAME, "project.bw3");
    EXPECT_EQ(AUTOSAVE_NAME, "autosave.bwp");
    // Exactly one blank on each side of the version's platform in the title.
    EXPECT_EQ(APP_NAME + APP_VERSION + " " + APP_PLATFORM + "- ", "Brimwater Showcraft 3.5 x64 - ");
}

// Constants defined from others must carry their source's channels with the stated alpha; a wrong
// order of definition would leave them black.
TEST(ConstantsTest, DerivedColours) {
    const struct {
        const char* name;
        kit::ColorA value, expected;
    } cases[] = {
        {"CLEAR", COLOR_CLEAR, {0, 0, 0, 0}},
        {"TRANSPARENT", COLOR_TRANSPARENT, {0, 0, 0, 0}},
        {"INDICATOR", COLOR_INDICATOR, {0.442f, 0.442f, 0.458f, 1}},
        {"RULER_NONE", COLOR_RULER_NONE, {1, 1, 1, 0}},
        {"RULER_HIGHLIGHT", COLOR_RULER_HIGHLIGHT, {1, 1, 1, 0.3f}},
        {"SNAP_HIGHLIGHT", COLOR_SNAP_HIGHLIGHT, {1, 0, 0.8f, 0.5f}},
        {"SELECTION_FILL", COLOR_SELECTION_FILL, {0, 0.4765f, 0.7968f, 0.3f}},
        {"TRACK_ROW_EVEN", COLOR_TRACK_ROW_EVEN, {0.11f, 0.11f, 0.11f, 1}},
        {"TRACK_ROW_ODD", COLOR_TRACK_ROW_ODD, {0.14f, 0.14f, 0.14f, 1}},
        {"MENU_SEPARATOR", COLOR_MENU_SEPARATOR, {0.2f, 0.2f, 0.2f, 1}},
        {"SUBMENU_ARROW", COLOR_SUBMENU_ARROW, {0.442f, 0.442f, 0.458f, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << "COLOR_" << c.name;
}

}  // namespace
}  // namespace bw
