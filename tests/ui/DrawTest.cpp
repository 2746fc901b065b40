#include "support/DrawTestSupport.h"

#include "kit/GlBuffer.h"
#include "kit/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bw::test {
namespace {

using Source = DrawBatchInfo::Source;
using kit::Area;
using kit::ColorA;
using kit::Rect;
using kit::vec2;

const ColorA RED{1, 0, 0, 1};
const ColorA GREEN{0, 1, 0, 1};

// ---- batching ----

using DrawBatching = DrawFixture;

TEST_F(DrawBatching, TheQuadAfterAFullBatchFlushesTheFullBatchFirst) {
    for (uint32_t i = 0; i < Draw::MAX_QUADS; ++i) Draw::fillRect({0, 0, 1, 1}, RED);
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(Draw::getPendingQuads(), Draw::MAX_QUADS);

    Draw::fillRect({0, 0, 1, 1}, RED);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].quads, Draw::MAX_QUADS);
    EXPECT_EQ(Draw::getPendingQuads(), 1u);

    Draw::flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].quads, 1u);
    EXPECT_EQ(Draw::getStats().batches, 2u);
}

TEST_F(DrawBatching, TextureSlotsAreSharedPerTextureAndAFullTableFlushes) {
    const uint32_t maxSlots = Draw::getMaxTextureSlots();
    ASSERT_GE(maxSlots, 2u);
    std::vector<kit::gl::TextureRef> textures;
    for (uint32_t i = 0; i <= maxSlots; ++i) textures.push_back(solidTexture({uint8_t(i), 0, 0, 255}));

    // The same texture again and again takes a single slot, mixed freely with untextured quads.
    for (int i = 0; i < 50; ++i) {
        Draw::drawTexture(textures[0], {0, 0, 4, 4});
        Draw::fillRect({0, 0, 1, 1}, RED);
    }
    for (uint32_t i = 1; i < maxSlots; ++i) Draw::drawTexture(textures[i], {0, 0, 4, 4});
    Draw::drawTexture(textures[0], {0, 0, 4, 4});
    EXPECT_TRUE(batches.empty()) << "every slot is used but none is needed twice";

    Draw::drawTexture(textures[maxSlots], {0, 0, 4, 4});
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].textures, maxSlots);
    EXPECT_EQ(batches[0].quads, 100 + (maxSlots - 1) + 1);

    Draw::flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].textures, 1u);
    EXPECT_EQ(Draw::getStats().textureBindings, maxSlots + 1);
}

// What a software renderer keys its program variants on at a draw: the program and the state of
// every texture unit it samples. A frame that only scrolls must not meet a new one, or the driver
// compiles while the user scrolls.
struct DriverState {
    int program = 0;
    std::vector<std::optional<kit::gl::SamplingKey>> units;
    bool operator==(const DriverState&) const = default;
};

TEST_F(DrawBatching, ScrollingShowsTheDriverNoNewTextureState) {
    // A long row of element textures whose widths are a power of two or not, in no order, as
    // element lengths fall; picture-like textures without alpha among them; an icon; text.
    std::mt19937 random(11);
    const kit::gl::TexFormat repeat = kit::gl::TexFormat().wrap(kit::gl::Wrap::Repeat);
    std::vector<kit::gl::TextureRef> elements;
    for (int i = 0; i < 400; ++i) {
        const int w = (random() % 2) ? 64 : 100;
        elements.push_back(random() % 5 == 0 ? kit::gl::Texture::create(kit::Surface(w, 8, false), repeat)
                                             : kit::gl::Texture::create(w, 20, repeat));
    }
    const kit::gl::TextureRef icon = solidTexture({0, 255, 0, 255});

    std::vector<DriverState> seen;
    int fresh = 0;
    kit::gl::setDrawElementsProbe([&] {
        DriverState state;
        glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
        for (int unit : kit::gl::currentSamplerUnits())
            state.units.push_back(kit::gl::boundSamplingKey(unit));
        if (std::find(seen.begin(), seen.end(), state) == seen.end()) {
            seen.push_back(state);
            ++fresh;
        }
    });
    // Forty elements from `first` on: the element texture drawn as the prop shows it or stretched,
    // its icon and its label, as a timeline row draws them.
    const auto frame = [&](int first) {
        for (int i = 0; i < 40; ++i) {
            const float x = static_cast<float>(i * 6);
            const kit::gl::TextureRef& e = elements[static_cast<size_t>(first + i)];
            if (i % 3 == 0)
                Draw::drawTextureArea(e, {x, 0, x + 6, 20}, {0, 0, 12, 20});
            else
                DrawRealtime::drawTexture(e, {x, 0, x + 6, 20}, 2, static_cast<float>(e->width()), 0, 1);
            Draw::drawTexture(icon, {x, 20, x + 4, 24});
            if (i % 4 == 0) Draw::drawText(std::to_string(first + i), {x, 40}, RED, 10);
        }
        Draw::flush();
        DrawRealtime::flush();
    };
    // The first pass over the show meets what it meets; scrolling on through elements never drawn
    // before, one element a frame, meets nothing new.
    for (int first = 0; first < 60; ++first) frame(first);
    fresh = 0;
    for (int first = 60; first < 120; ++first) frame(first);
    kit::gl::setDrawElementsProbe({});
    EXPECT_EQ(fresh, 0) << "of " << seen.size() << " states met in the first pass";
}

TEST_F(DrawBatching, ViewportPushFlushesOnlyWhenTheViewDiffers) {
    struct Case {
        vec2 size, origin;
        bool flushes;
    } cases[] = {
        {{256, 256}, {0, 0}, false},
        {{256, 256}, {0, 0.5f}, true},
        {{256, 255}, {0, 0}, true},
        {{100, 256}, {3, 0}, true},
    };
    for (const Case& c : cases) {
        batches.clear();
        Draw::fillRect({0, 0, 1, 1}, RED);
        Draw::pushViewport(c.size, c.origin);
        EXPECT_EQ(batches.size(), c.flushes ? 1u : 0u) << c.size.x << "x" << c.size.y << " at " << c.origin.y;
        // Popping never flushes, even with quads pending under another view.
        Draw::fillRect({0, 0, 1, 1}, RED);
        const size_t before = batches.size();
        Draw::popViewport();
        EXPECT_EQ(batches.size(), before);
        Draw::flush();
    }
}

TEST_F(DrawBatching, TheElementBatchIsDrawnBeforeThe2DBatch) {
    const auto pattern = solidTexture({0, 0, 255, 255});
    DrawRealtime::drawTexture(pattern, {0, 0, 100, 10}, 3, 8, 0, 1);

    // An empty 2-D batch leaves the element batch pending.
    Draw::flush();
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(DrawRealtime::getPendingQuads(), 1u);

    Draw::fillRect({0, 0, 1, 1}, RED);
    Draw::flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].source, Source::Realtime);
    EXPECT_EQ(batches[1].source, Source::Draw);
    EXPECT_EQ(DrawRealtime::getPendingQuads(), 0u);
    EXPECT_EQ(Draw::getPendingQuads(), 0u);

    // Flushing the element batch takes the pending 2-D quads along, after it.
    batches.clear();
    DrawRealtime::drawTexture(pattern, {0, 0, 100, 10}, 3, 8, 0, 0.5f, 1);
    Draw::fillRect({0, 0, 1, 1}, RED);
    DrawRealtime::flush();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].source, Source::Realtime);
    EXPECT_EQ(batches[1].source, Source::Draw);

    // No texture, nothing added.
    DrawRealtime::drawTexture(nullptr, {0, 0, 100, 10}, 3, 8, 0, 1);
    EXPECT_EQ(DrawRealtime::getPendingQuads(), 0u);
}

TEST_F(DrawBatching, BadLinesAddNothing) {
    // A zero-length line has no direction: nothing is added (and no NaN vertex reaches the GPU).
    Draw::drawLine(5, 5, 5, 5, RED, 2);
    Draw::drawLine(vec2(7, 7), vec2(7, 7), RED, 1);
    EXPECT_EQ(Draw::getPendingQuads(), 0u);

    for (float t : {0.0f, -1.0f}) {
        EXPECT_THROW(Draw::drawLine(0, 0, 10, 10, RED, t), std::invalid_argument);
        EXPECT_THROW(Draw::strokeRect({0, 0, 10, 10}, RED, t), std::invalid_argument);
    }
    EXPECT_EQ(Draw::getPendingQuads(), 0u);

    // A rect that collapses to a point: its edges have length t, so the outline still shows.
    Draw::strokeRect({5, 5, 5, 5}, RED, 2);
    EXPECT_EQ(Draw::getPendingQuads(), 4u);
}

TEST_F(DrawBatching, CleanupReleasesTheGlObjectsAndInitRebuildsThem) {
    const auto texture = solidTexture({255, 0, 0, 255});
    Draw::drawTexture(texture, {0, 0, 4, 4});
    Draw::drawText("Ab", {10, 20}, RED, 13);
    Draw::flush();
    std::weak_ptr<kit::gl::Texture> circle = Draw::getCircleTexture();
    std::weak_ptr<kit::gl::Texture> atlasPage = Draw::getFont(13)->pageTexture(0);
    std::weak_ptr<kit::gl::Texture> slotHeld = texture;
    ASSERT_FALSE(circle.expired());

    Draw::fillRect({0, 0, 1, 1}, RED);  // pending at cleanup: dropped
    Draw::cleanup();
    EXPECT_FALSE(Draw::isInitialized());
    EXPECT_TRUE(circle.expired());
    EXPECT_TRUE(atlasPage.expired());
    EXPECT_EQ(slotHeld.use_count(), 1) << "only the test holds the texture now";
    EXPECT_EQ(Draw::getFontCacheSize(), 0u);

    // Nothing is drawn while the renderer is down.
    Draw::fillRect({0, 0, 10, 10}, RED);
    Draw::drawLine(0, 0, 10, 10, RED, 1);
    EXPECT_EQ(Draw::getPendingQuads(), 0u);

    Draw::init();
    Draw::fillRect({0, 0, 10, 10}, RED);
    EXPECT_TRUE(lit(render(), 5, 5));
}

// ---- pixels ----

using DrawPixels = DrawFixture;

TEST_F(DrawPixels, SnappedFillsLandOnDevicePixels) {
    struct Case {
        float scale;
        Rect rect;      // points, before snapping
        Area expected;  // device pixels
    } cases[] = {
        {1, {10.3f, 10.6f, 20.4f, 20.2f}, {10, 11, 20, 21}},
        {1, {30.5f, 40.5f, 31.4f, 41.6f}, {31, 41, 32, 42}},  // halves round away from zero
        // At scale 2 a point is two pixels: the origin snaps to half points.
        {2, {10.3f, 10.6f, 20.4f, 20.2f}, {21, 21, 41, 40}},
    };
    for (const Case& c : cases) {
        Draw::clear({0, 0, 0});
        Draw::popViewport();
        Draw::setContentScale(c.scale);
        pushWindowViewport();
        Draw::fillRect(Draw::snapRectToPixels(c.rect), RED);
        const kit::Surface s = render();
        EXPECT_EQ(litBounds(s), c.expected) << "scale " << c.scale << " x1 " << c.rect.x1;
        EXPECT_EQ(mismatches(s, [&](int x, int y) { return c.expected.contains({x, y}); }), 0);
    }
}

TEST_F(DrawPixels, OutlinesCoverTheirEdges) {
    auto ring = [](Area outer, Area inner) {
        return [=](int x, int y) { return outer.contains({x, y}) && !inner.contains({x, y}); };
    };
    Draw::strokeRect({10, 10, 20, 20}, RED, 2);
    EXPECT_EQ(mismatches(render(), ring({9, 9, 21, 21}, {11, 11, 19, 19})), 0);

    Draw::clear({0, 0, 0});
    Draw::strokeRectInside({10, 10, 20, 20}, RED, 2);
    EXPECT_EQ(mismatches(render(), ring({10, 10, 20, 20}, {12, 12, 18, 18})), 0);

    Draw::clear({0, 0, 0});
    Draw::fillTriangle({10, 10}, {30, 10}, {10, 30}, RED);
    const kit::Surface tri = render();
    EXPECT_TRUE(lit(tri, 12, 12));
    EXPECT_FALSE(lit(tri, 28, 28)) << "the quad's fourth vertex must not show";
}

TEST_F(DrawPixels, TexturesDrawUprightAndStayAliveUntilTheFlush) {
    kit::Surface quadrants(2, 2, true);
    quadrants.setPixel(0, 0, {255, 0, 0, 255});
    quadrants.setPixel(1, 0, {0, 255, 0, 255});
    quadrants.setPixel(0, 1, {0, 0, 255, 255});
    quadrants.setPixel(1, 1, {255, 255, 255, 255});
    auto texture =
        kit::gl::Texture::create(quadrants, kit::gl::TexFormat{}.filter(kit::gl::TexFilter::Nearest));
    Draw::drawTexture(texture, {100, 100, 140, 140});
    Draw::drawTextureArea(texture, {150, 100, 170, 120}, Area{1, 0, 2, 1});  // the top-right texel
    texture.reset();                                                         // the batch keeps it alive

    const kit::Surface s = render();
    using P = kit::Surface::Pixel;
    EXPECT_EQ(s.pixel(105, 105), (P{255, 0, 0, 255}));
    EXPECT_EQ(s.pixel(135, 105), (P{0, 255, 0, 255}));
    EXPECT_EQ(s.pixel(105, 135), (P{0, 0, 255, 255}));
    EXPECT_EQ(s.pixel(135, 135), (P{255, 255, 255, 255}));
    EXPECT_EQ(s.pixel(160, 110), (P{0, 255, 0, 255}));

    // An empty texture draws an untextured rectangle in the tint.
    Draw::drawTexture(nullptr, {0, 0, 10, 10}, ColorA{0, 0, 1, 1});
    EXPECT_EQ(render().pixel(5, 5)[2], 255);
}

TEST_F(DrawPixels, CircleFillsItsDiscInPlace) {
    const vec2 c{64, 80};
    Draw::fillCircle(c, 30, RED);
    const kit::Surface s = render();
    EXPECT_TRUE(lit(s, 64, 80));
    for (vec2 d : {vec2(0, -27), vec2(0, 27), vec2(-27, 0), vec2(27, 0)})
        EXPECT_TRUE(lit(s, int(c.x + d.x), int(c.y + d.y))) << d.x << "," << d.y;
    for (vec2 d : {vec2(0, -32), vec2(0, 32), vec2(-32, 0), vec2(32, 0), vec2(-28, -28), vec2(27, 27)})
        EXPECT_FALSE(lit(s, int(c.x + d.x), int(c.y + d.y))) << d.x << "," << d.y;
    EXPECT_EQ(litBounds(s), (Area{34, 50, 94, 110}));
}

TEST_F(DrawPixels, GrayscaleMixesTowardsLuminance) {
    const auto red = solidTexture({255, 0, 0, 255});
    struct Case {
        float grayscale;
        int r, g;
    } cases[] = {{0, 255, 0}, {0.5f, 166, 38}, {1, 77, 77}};
    float x = 0;
    for (const Case& c : cases) {
        Draw::drawTextureArea(red, {x, 0, x + 10, 10}, Area{0, 0, 1, 1}, c.grayscale, 1.0f);
        x += 20;
    }
    const kit::Surface s = render();
    for (int i = 0; i < 3; ++i) {
        const auto p = s.pixel(5 + 20 * i, 5);
        EXPECT_NEAR(p[0], cases[i].r, 2) << cases[i].grayscale;
        EXPECT_NEAR(p[1], cases[i].g, 2) << cases[i].grayscale;
        EXPECT_NEAR(p[2], cases[i].g, 2) << cases[i].grayscale;
    }
}

TEST_F(DrawPixels, ClearKeepsPendingQuadsAndBlendingKeepsTheDestinationAlpha) {
    Draw::fillRect({0, 0, 10, 10}, RED);
    Draw::clear({0, 0, 0});
    Draw::fillRect({20, 0, 30, 10}, ColorA{0, 1, 0, 0.5f});
    const kit::Surface s = render();
    EXPECT_EQ(s.pixel(5, 5)[0], 255);
    EXPECT_NEAR(s.pixel(25, 5)[1], 128, 1);
    EXPECT_EQ(s.pixel(25, 5)[3], 255) << "the cleared alpha stays";
}

TEST_F(DrawPixels, ViewportOriginShiftsTheDrawing) {
    Draw::pushViewport({256, 256}, {100, 50});
    Draw::fillRect({100, 50, 110, 60}, GREEN);
    Draw::flush();
    Draw::popViewport();
    EXPECT_EQ(litBounds(render()), (Area{0, 0, 10, 10}));
}

// ---- snapping helpers ----

TEST(DrawSnapping, HelpersFollowTheContentScale) {
    Draw::setContentScale(2);
    EXPECT_FLOAT_EQ(Draw::getInverseContentScale(), 0.5f);
    EXPECT_FLOAT_EQ(Draw::snapToPixel(10.3f), 10.5f);
    EXPECT_FLOAT_EQ(Draw::snapToPixel(-0.25f), -0.5f);
    EXPECT_EQ(Draw::floorToPixel({10.7f, -0.2f}), vec2(10.5f, -0.5f));
    EXPECT_EQ(Draw::snapRectOutward({10.3f, 10.6f, 20.1f, 20.6f}), (Rect{10, 10.5f, 20.5f, 21}));
    EXPECT_EQ(Draw::pixelRectOutward({10.3f, 10.6f, 20.1f, 20.6f}), (Area{20, 21, 41, 42}));
    Draw::setContentScale(1);
}

}  // namespace
}  // namespace bw::test
