#include "support/DrawTestSupport.h"

#include "kit/GlState.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace bw::test {
namespace {

using Pixel = kit::Surface::Pixel;
using Source = DrawBatchInfo::Source;
using kit::Rect;

class DrawRealtimeFixture : public DrawFixture {
protected:
    // Unlike render(), this also draws when only element quads are pending.
    kit::Surface renderElements() {
        DrawRealtime::flush();
        Draw::flush();
        return fbo->texture()->read();
    }

    // A pattern of one period: column i of the top row is top(i), of the bottom row bottom(i).
    // It wraps around sideways, so a gap that sampled past the last column would show the first one.
    static kit::gl::TextureRef columnTexture(int columns, const std::function<Pixel(int)>& top,
                                             const std::function<Pixel(int)>& bottom) {
        kit::Surface s(columns, 2, true);
        for (int i = 0; i < columns; ++i) {
            s.setPixel(i, 0, top(i));
            s.setPixel(i, 1, bottom(i));
        }
        kit::gl::TexFormat format;
        format.wrapS = kit::gl::Wrap::Repeat;
        return kit::gl::Texture::create(s, format);
    }

    static ::testing::AssertionResult near(const kit::Surface& s, int x, int y, Pixel expected, int tolerance,
                                           int channels = 3) {
        const Pixel p = s.pixel(x, y);
        for (int c = 0; c < channels; ++c)
            if (std::abs(int(p[c]) - int(expected[c])) > tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", "
                       << int(p[2]) << ", " << int(p[3]) << "), expected (" << int(expected[0]) << ", "
                       << int(expected[1]) << ", " << int(expected[2]) << ", " << int(expected[3]) << ")";
        return ::testing::AssertionSuccess();
    }
};

// ---- repeats, spacing and column sampling ----

using DrawRealtimeColumns = DrawRealtimeFixture;

TEST_F(DrawRealtimeColumns, EachColumnIsAFlatBandRepeatedWithItsGap) {
    auto top = [](int i) { return Pixel{uint8_t(10 + 30 * i), uint8_t(200 - 20 * i), 50, 255}; };
    auto bottom = [](int i) { return Pixel{50, uint8_t(10 + 30 * i), uint8_t(255 - 30 * i), 255}; };
    const auto pattern = columnTexture(8, top, bottom);

    struct Case {
        const char* name;
        float repeats, spacing, width;
        int (*column)(int x);  // the pattern column expected at pixel column x
    } cases[] = {
        // 8 columns × 3 over 240 points: every column 10 points wide.
        {"three whole periods", 3, 0, 240, [](int x) { return (x / 10) % 8; }},
        // A period is 10 columns, 100 points: the last 20 points show the pattern's last column.
        {"gap of two columns", 2, 2, 200, [](int x) { return std::min((x % 100) / 10, 7); }},
        // Half a period at the end shows the first half of the pattern.
        {"one and a half periods", 1.5f, 0, 120, [](int x) { return (x / 10) % 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw::clear({0, 0, 0});
        DrawRealtime::drawTexture(pattern, {0, 0, c.width, 20}, c.repeats, 8, c.spacing, 1);
        const kit::Surface s = renderElements();
        for (int x = 0; x < int(c.width); ++x) {
            // Rows near the top and bottom edge: the texture's top row is shown at the top.
            ASSERT_TRUE(near(s, x, 2, top(c.column(x)), 2));
            ASSERT_TRUE(near(s, x, 17, bottom(c.column(x)), 2));
        }
        EXPECT_FALSE(lit(s, int(c.width), 10)) << "nothing right of the rect";
    }
}

TEST_F(DrawRealtimeColumns, DenseColumnsAreAveragedWithinAnAnimationFrame) {
    // 100 columns: the first half red, the second half green.
    auto half = [](int i) { return i < 50 ? Pixel{255, 0, 0, 255} : Pixel{0, 255, 0, 255}; };
    const auto pattern = columnTexture(100, half, half);
    const Pixel mixed{128, 128, 0, 255};

    struct Case {
        const char* name;
        float repeats, width;
        int x;
        Pixel expected;
    } cases[] = {
        // 50 columns per point. With whole periods each period is a frame of its own: the point at
        // the end of the first period averages only columns 75..99.
        {"whole periods: middle of a period", 3, 6, 0, mixed},
        {"whole periods: end of a period", 3, 6, 1, {0, 255, 0, 255}},
        {"whole periods: start of the next", 3, 6, 2, mixed},
        // Not whole: the same point runs on into the next period's red start.
        {"two and a half periods", 2.5f, 5, 1, mixed},
        // Many whole periods per point (400 columns, 40 of them > 16, so no frames): one period at
        // the doubled step is averaged, which is its mean.
        {"more than a period per point", 40, 10, 4, mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw::clear({0, 0, 0});
        DrawRealtime::drawTexture(pattern, {0, 0, c.width, 10}, c.repeats, 100, 0, 1);
        EXPECT_TRUE(near(renderElements(), c.x, 5, c.expected, 10));
    }
}

TEST_F(DrawRealtimeColumns, AlphaReplacesTheTextureAlphaAndGrayscaleMixesToGrey) {
    // The texture's own alpha is 0: only the element's alpha counts.
    const auto red = solidTexture({255, 0, 0, 0});
    struct Case {
        const char* name;
        bool blend;
        float alpha, grayscale;
        Pixel expected;
        int channels;
    } cases[] = {
        {"opaque", false, 1, 0, {255, 0, 0, 255}, 4},
        {"alpha written as given", false, 0.5f, 0, {255, 0, 0, 128}, 4},
        {"blended as the caller set it", true, 0.5f, 0, {128, 0, 0, 255}, 4},
        {"grey", false, 1, 1, {77, 77, 77, 255}, 3},
        {"half grey", false, 1, 0.5f, {166, 38, 38, 255}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw::clear({0, 0, 0});
        kit::gl::ScopedBlend blend(c.blend);
        DrawRealtime::drawTexture(red, {0, 0, 40, 10}, 2, 1, 0, c.grayscale, c.alpha);
        EXPECT_TRUE(near(renderElements(), 20, 5, c.expected, 2, c.channels));
    }
}

// ---- flush order and batching ----

using DrawRealtimeBatching = DrawRealtimeFixture;

TEST_F(DrawRealtimeBatching, ElementsLieBeneathThe2DBatchUnderDrawsView) {
    const auto blue = solidTexture({0, 0, 255, 255});
    // The 2-D quad comes first, the element after it over the same place: still the 2-D quad wins.
    Draw::fillRect({20, 0, 30, 10}, {0, 1, 0, 1});
    DrawRealtime::drawTexture(blue, {0, 0, 50, 10}, 1, 1, 0, 1);
    kit::Surface s = render();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].source, Source::Realtime);
    EXPECT_EQ(batches[1].source, Source::Draw);
    EXPECT_TRUE(near(s, 10, 5, {0, 0, 255, 255}, 1));
    EXPECT_TRUE(near(s, 25, 5, {0, 255, 0, 255}, 1));

    // An empty element batch flushes nothing, not even pending 2-D quads.
    batches.clear();
    Draw::fillRect({0, 0, 1, 1}, {1, 0, 0, 1});
    DrawRealtime::flush();
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(Draw::getPendingQuads(), 1u);
    Draw::flush();

    // The element is placed by Draw's top matrix: (100, 50) of this view is the buffer's corner.
    Draw::clear({0, 0, 0});
    Draw::pushViewport({WIDTH, HEIGHT}, {100, 50});
    DrawRealtime::drawTexture(blue, {100, 50, 150, 60}, 1, 1, 0, 1);
    s = renderElements();
    EXPECT_EQ(litBounds(s), (kit::Area{0, 0, 50, 10}));
}

TEST_F(DrawRealtimeBatching, AFullBatchOrSlotTableFlushesFirstAndNothingIsDropped) {
    const auto pattern = solidTexture({0, 0, 255, 255});
    for (uint32_t i = 0; i < DrawRealtime::MAX_QUADS; ++i)
        DrawRealtime::drawTexture(pattern, {0, 0, 4, 4}, 1, 1, 0, 1);
    EXPECT_TRUE(batches.empty());
    DrawRealtime::drawTexture(pattern, {0, 0, 4, 4}, 1, 1, 0, 1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].quads, DrawRealtime::MAX_QUADS);
    EXPECT_EQ(batches[0].textures, 1u) << "one texture, one slot";
    EXPECT_EQ(DrawRealtime::getPendingQuads(), 1u);
    DrawRealtime::flush();

    batches.clear();
    const uint32_t maxSlots = DrawRealtime::getMaxTextureSlots();
    std::vector<kit::gl::TextureRef> textures;
    for (uint32_t i = 0; i <= maxSlots; ++i) textures.push_back(solidTexture({uint8_t(i), 0, 0, 255}));
    for (uint32_t i = 0; i < maxSlots; ++i) DrawRealtime::drawTexture(textures[i], {0, 0, 4, 4}, 1, 1, 0, 1);
    EXPECT_TRUE(batches.empty());
    // The slot flush draws the 2-D quads pending at that moment over the elements, as any flush does.
    Draw::fillRect({0, 0, 1, 1}, {1, 0, 0, 1});
    DrawRealtime::drawTexture(textures[maxSlots], {0, 0, 4, 4}, 1, 1, 0, 1);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].source, Source::Realtime);
    EXPECT_EQ(batches[0].textures, maxSlots);
    EXPECT_EQ(batches[1].source, Source::Draw);
    DrawRealtime::flush();

    const DrawStats& stats = DrawRealtime::getStats();
    EXPECT_EQ(stats.quads, DrawRealtime::MAX_QUADS + 1 + maxSlots + 1);
    EXPECT_EQ(stats.batches, 4u);
    EXPECT_EQ(stats.textureBindings, 1 + 1 + maxSlots + 1);
    DrawRealtime::resetStats();
    EXPECT_EQ(DrawRealtime::getStats().batches, 0u);
}

TEST_F(DrawRealtimeBatching, QuadsTheShaderCannotPlaceAreNotAdded) {
    const auto pattern = solidTexture({0, 0, 255, 255});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Rect rect;
        float repeats, patternWidth, spacing;
        bool added;
    } cases[] = {
        {{0, 0, 10, 10}, 0, 8, 0, false},     {{0, 0, 10, 10}, -1, 8, 0, false},
        {{0, 0, 10, 10}, 1, 0, 0, false},     {{0, 0, 10, 10}, 1, 0, 4, false},
        {{0, 0, 10, 10}, 1, 8, -1, false},    {{0, 0, 10, 10}, nan, 8, 0, false},
        {{0, 0, 10, 10}, 1, inf, 0, false},   {{5, 0, 5, 10}, 1, 8, 0, false},
        {{0, 0, inf, 10}, 1, 8, 0, false},    {{10, 0, 0, 10}, 1, 8, 0, true},  // drawn as given
        {{0, 0, 10, 10}, 0.001f, 8, 0, true},
    };
    for (const Case& c : cases) {
        DrawRealtime::drawTexture(pattern, c.rect, c.repeats, c.patternWidth, c.spacing, 1);
        EXPECT_EQ(DrawRealtime::getPendingQuads(), c.added ? 1u : 0u)
            << "repeats " << c.repeats << " width " << c.patternWidth << " spacing " << c.spacing << " rect "
            << c.rect.x1 << ".." << c.rect.x2;
        DrawRealtime::flush();
    }
}

TEST_F(DrawRealtimeBatching, CleanupDropsTheBatchAndInitRebuildsIt) {
    auto texture = solidTexture({0, 0, 255, 255});
    std::weak_ptr<kit::gl::Texture> held = texture;
    DrawRealtime::drawTexture(texture, {0, 0, 10, 10}, 1, 1, 0, 1);
    texture.reset();
    ASSERT_FALSE(held.expired()) << "the slot table keeps a pending texture alive";

    DrawRealtime::cleanup();
    EXPECT_FALSE(DrawRealtime::isInitialized());
    EXPECT_TRUE(held.expired());
    DrawRealtime::drawTexture(solidTexture({0, 0, 255, 255}), {0, 0, 10, 10}, 1, 1, 0, 1);
    EXPECT_EQ(DrawRealtime::getPendingQuads(), 0u);
    DrawRealtime::flush();
    EXPECT_TRUE(batches.empty());

    DrawRealtime::init();
    const auto again = solidTexture({0, 0, 255, 255});
    DrawRealtime::drawTexture(again, {0, 0, 10, 10}, 1, 1, 0, 1);
    EXPECT_TRUE(near(renderElements(), 5, 5, {0, 0, 255, 255}, 1));
}

}  // namespace
}  // namespace bw::test
