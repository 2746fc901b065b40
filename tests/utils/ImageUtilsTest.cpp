/*
 * Checks image resizing to a target height under a width limit, and the nested framebuffer
 * bindings that bindFbo returns. A checkerboard of alternating black and white pixels shows
 * whether the resize blended neighbours. The binding test runs in a GlFixture so GL calls can be
 * made.
 */
#include "utils/ImageUtils.h"

#include "kit/GlState.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace bw::utils {
namespace {

kit::SurfaceRef checker(int w, int h) {
    auto s = std::make_shared<kit::Surface>(w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Odd (x + y) gives white and even gives black, so every pair of neighbours differs.
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            s->setPixel(x, y, {v, v, v, 255});
        }
    }
    return s;
}

// True when every pixel is pure black or pure white, as when no two source pixels were blended.
bool onlyBlackAndWhite(const kit::Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const auto p = s.pixel(x, y);
            if (!((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255)))
                return false;
        }
    }
    return true;
}

class ResizeImage : public ::testing::Test {
protected:
    // A width limit of 1,048,576 pixels, far above any width made here.
    static constexpr int NO_LIMIT = 1 << 20;
};

TEST_F(ResizeImage, KeepsTheAspectAndPixelArtStaysSharp) {
    // The width follows the source aspect: a 16 by 8 source at height 200 becomes 400 wide.
    const auto small = resizeImage(checker(16, 8), 200, NO_LIMIT);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), kit::ivec2(400, 200));
    EXPECT_TRUE(onlyBlackAndWhite(*small));  // box filter for sources up to 40 pixels high

    const auto large = resizeImage(checker(82, 41), 100, NO_LIMIT);
    EXPECT_EQ(large->size(), kit::ivec2(200, 100));
    EXPECT_FALSE(onlyBlackAndWhite(*large));  // triangle filter blends neighbours
}

TEST_F(ResizeImage, WidthStaysBetweenOneAndTheMaximum) {
    // The limit overrides the aspect. 1000 by 10 at height 1000 would be 100000 wide and is cut to
    // 512, while 1 by 1000 at height 10 would be 0.01 wide and is raised to 1.
    EXPECT_EQ(resizeImage(checker(1000, 10), 1000, 512)->size(), kit::ivec2(512, 1000));
    EXPECT_EQ(resizeImage(checker(1, 1000), 10, 512)->size(), kit::ivec2(1, 10));
}

TEST_F(ResizeImage, EmptySourcesGiveAnEmptySurface) {
    // A null source, a default surface and surfaces with zero height or width all give a non-null
    // but empty result, as does a target height of 0.
    const kit::SurfaceRef cases[] = {nullptr, std::make_shared<kit::Surface>(),
                                     std::make_shared<kit::Surface>(5, 0, false),
                                     std::make_shared<kit::Surface>(0, 5, true)};
    for (const auto& source : cases) {
        const auto result = resizeImage(source, 200, NO_LIMIT);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->empty());
    }
    EXPECT_TRUE(resizeImage(checker(4, 4), 0, NO_LIMIT)->empty());
}

using BindFbo = test::GlFixture;

TEST_F(BindFbo, BindingsNestAndUnbindOnce) {
    const auto outer = kit::gl::Fbo::create(32, 16);
    const auto inner = kit::gl::Fbo::create(8, 4);
    const unsigned window = kit::gl::Fbo::current();
    const kit::Area windowViewport = kit::gl::viewport();
    {
        // The returned guard binds the framebuffer and sets the viewport to its size.
        auto a = bindFbo(outer);
        EXPECT_EQ(kit::gl::Fbo::current(), outer->id());
        EXPECT_EQ(kit::gl::viewport(), kit::Area(0, 0, 32, 16));
        {
            auto b = bindFbo(inner);
            EXPECT_EQ(kit::gl::Fbo::current(), inner->id());
            // Unbinding restores the framebuffer bound before, and the guard records that it is no
            // longer bound.
            unbindFbo(b);
            EXPECT_FALSE(b.bound());
            EXPECT_EQ(kit::gl::Fbo::current(), outer->id());
            unbindFbo(b);  // a second unbind must not pop the outer binding
            EXPECT_EQ(kit::gl::Fbo::current(), outer->id());
            EXPECT_EQ(kit::gl::viewport(), kit::Area(0, 0, 32, 16));
        }
        // Destroying the inner guard after its explicit unbind leaves the outer binding in place.
        EXPECT_EQ(kit::gl::Fbo::current(), outer->id());
    }
    // Destroying the outer guard returns to the framebuffer and viewport that were in place before
    // anything was bound.
    EXPECT_EQ(kit::gl::Fbo::current(), window);
    EXPECT_EQ(kit::gl::viewport(), windowViewport);
    // A null framebuffer is rejected with std::invalid_argument.
    EXPECT_THROW(bindFbo(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace bw::utils
