/*
 * Clears the fixture's window to orange and reads one pixel back. The half green channel reads as
 * 128 within one level.
 */
#include "support/GlFixture.h"

#include <epoxy/gl.h>

namespace bw::test {
namespace {

using GlClear = GlFixture;

TEST_F(GlClear, ClearsToAColourAndReadsItBack) {
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto p = readPixel(10, 20);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
}

}  // namespace
}  // namespace bw::test
