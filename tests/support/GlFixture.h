#pragma once
// A test fixture that opens a hidden window with an OpenGL 3.3 core context (Mesa llvmpipe under
// Xvfb in CI) for tests that draw and read pixels back. One window serves the whole test program.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace bw::test {

class GlFixture : public ::testing::Test {
public:
    static constexpr int WIDTH = 256;
    static constexpr int HEIGHT = 256;

    // Opens the shared window and makes its context current; skips nothing: a missing display fails.
    static void SetUpTestSuite();
    void SetUp() override;

    // The RGBA bytes of one pixel of the currently bound framebuffer, y counted from the top.
    static std::array<uint8_t, 4> readPixel(int x, int y);
    // Destroys the shared window and its context (for tests of what happens after the context is gone).
    static void destroyContext();
    static bool hasContext();
};

}  // namespace bw::test
