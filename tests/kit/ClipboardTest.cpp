/*
 * Round-trips text through the SDL clipboard, checking that multi-byte UTF-8, control characters
 * and trailing blanks come back byte for byte, and that setting empty text leaves the clipboard
 * reporting none.
 */
#include "kit/Clipboard.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace {

class ClipboardTest : public ::testing::Test {
protected:
    // The clipboard calls need the video subsystem, so each test starts it and fails if it cannot.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(ClipboardTest, KeepsUtf8BytesBothWays) {
    const std::string texts[] = {
        "plain",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC2\xA7 caf\xC3\xA9 \xE2\x82\xAC",  // multi-byte characters
        "tab\there\r\nnext line ",              // control characters, trailing blank
    };
    for (const std::string& text : texts) {
        kit::setClipboardText(text);
        EXPECT_TRUE(kit::clipboardHasText());
        EXPECT_EQ(kit::clipboardText(), text);
    }
    kit::setClipboardText("");
    EXPECT_FALSE(kit::clipboardHasText());
    EXPECT_EQ(kit::clipboardText(), "");
}

}  // namespace
