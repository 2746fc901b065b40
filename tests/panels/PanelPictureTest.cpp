// Draws every panel and the effect library off screen and checks what they show at a few telling
// pixels. With BW_PANEL_PICTURES naming a folder, the pictures are also written there as PNG files.

#include "kit/Image.h"
#include "model/KxFlashElement.h"
#include "panels/EmptyOptions.h"
#include "panels/KxDotsOptions.h"
#include "panels/KxFlashOptions.h"
#include "panels/KxGradientOptions.h"
#include "panels/KxLibrary.h"
#include "panels/KxPulseOptions.h"
#include "panels/KxRainbowOptions.h"
#include "panels/KxSolidOptions.h"
#include "panels/PanelFixture.h"

#include <cstdlib>
#include <filesystem>

namespace bw::test {
namespace {

class PanelPictureTest : public PanelFixture {
protected:
    // Shows the panel in an area of its own size, draws it and keeps the picture under the name.
    template <class P>
    kit::Surface picture(const std::string& name) {
        Draw::init();
        auto panel = std::make_shared<P>(&area, &area, list, previewRedraw);
        const kit::vec2 s = panel->getSize();
        area = {0, 0, s.x, s.y};
        panel->show();
        panel->update();
        return keep(name,
                    renderToSurface(static_cast<int>(s.x), static_cast<int>(s.y), [&] { panel->draw(); }));
    }

    static kit::Surface keep(const std::string& name, kit::Surface s) {
        if (const char* folder = std::getenv("BW_PANEL_PICTURES"))
            kit::writeImage(std::filesystem::path(folder) / ("options-panel-" + name + ".png"), s);
        return s;
    }

    // Each channel within 2 of the colour.
    static void expectColor(const kit::Surface& s, int x, int y, const kit::Color& c) {
        const auto p = s.pixel(x, y);
        const float want[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], want[i] * 255, 2.5) << "(" << x << ", " << y << ") channel " << i;
    }
};

const kit::Color DEFAULT_BLUE{0, 0.67f, 1};
const kit::Color BACKGROUND{0.08f, 0.08f, 0.08f};

TEST_F(PanelPictureTest, ColourPanelsShowSwatchesAndStrips) {
    const kit::Surface solid = picture<KxSolidOptions>("solid");
    expectColor(solid, 40, 62, DEFAULT_BLUE);
    expectColor(solid, 5, 5, BACKGROUND);

    const kit::Surface gradient = picture<KxGradientOptions>("gradient");
    expectColor(gradient, 40, 62, DEFAULT_BLUE);
    expectColor(gradient, 185, 62, {1, 0, 0.57f});
    expectColor(gradient, 110, 58, {0.5f, 0.335f, 0.785f});  // half way along the strip

    const kit::Surface dots = picture<KxDotsOptions>("dots");
    // Dots 4.25 points wide every 17 points from x 55; the swatch's frame covers the first.
    expectColor(dots, 74, 62, DEFAULT_BLUE);
    expectColor(dots, 80, 62, {0, 0, 0});
    expectColor(dots, 74 + 17, 62, DEFAULT_BLUE);

    const kit::Surface pulse = picture<KxPulseOptions>("pulse");
    expectColor(pulse, 100, 62, DEFAULT_BLUE);
    expectColor(pulse, 170, 62, {0, 0, 0});
    expectColor(pulse, 191, 62, {1, 1, 1});

    const kit::Surface rainbow = picture<KxRainbowOptions>("rainbow");
    const auto left = rainbow.pixel(60, 62);
    const auto middle = rainbow.pixel(140, 62);
    EXPECT_NE(std::vector<int>(left.begin(), left.begin() + 3),
              std::vector<int>(middle.begin(), middle.begin() + 3));
}

TEST_F(PanelPictureTest, FlashStripSplitsAtTheRatio) {
    put(std::make_shared<KxFlashElement>(kit::Color{1, 0, 0}, kit::Color{0, 0, 1}, 25, 250), 0, 1000, true,
        true);
    const kit::Surface flash = picture<KxFlashOptions>("flash");
    // Strip from x 45 to 175: the first quarter red, the rest blue.
    expectColor(flash, 70, 58, {1, 0, 0});
    expectColor(flash, 90, 58, {0, 0, 1});
}

TEST_F(PanelPictureTest, EmptyPanelAndEmptyLibrary) {
    Draw::init();
    area = {0, 0, 250, 120};
    EmptyOptions empty(&area, &area);
    empty.show();
    const kit::Surface s = keep("empty", renderToSurface(250, 120, [&] { empty.draw(); }));
    expectColor(s, 5, 5, BACKGROUND);
    int hint = 0;
    for (int x = 0; x < 250; ++x) hint += s.pixel(x, 60)[0] > 40 ? 1 : 0;
    EXPECT_GT(hint, 0);

    // A library without thumbnails: the drop hint unless it is loading.
    struct EmptyLibrary : Library {
        using Library::Library;
    };
    kit::Rect view = area;
    EmptyLibrary library(&area, &view, list);
    library.show();
    auto lit = [](const kit::Surface& pic) {
        int n = 0;
        for (int y = 30; y < 50; ++y)
            for (int x = 25; x < 150; ++x) n += pic.pixel(x, y)[0] > 60 ? 1 : 0;
        return n;
    };
    EXPECT_GT(lit(renderToSurface(250, 120, [&] { library.draw(); })), 0);
    library.loading = true;
    EXPECT_EQ(lit(renderToSurface(250, 120, [&] { library.draw(); })), 0);
}

TEST_F(PanelPictureTest, EffectLibraryDrawsTheDefaults) {
    Draw::init();
    area = {0, 0, 250, 400};
    const kit::Rect view = area;
    KxLibrary library(&area, &view, list);
    library.show();
    library.update();
    const kit::Surface s = keep("library", renderToSurface(250, 400, [&] { library.draw(); }));
    const auto& t = library.getThumbnails();
    const kit::vec2 solid = t[0]->getPosition() + kit::vec2{40, 40};
    expectColor(s, static_cast<int>(solid.x), static_cast<int>(solid.y), DEFAULT_BLUE);
    const kit::vec2 flash = t[3]->getPosition() + kit::vec2{10, 40};  // the start colour comes first
    expectColor(s, static_cast<int>(flash.x), static_cast<int>(flash.y), DEFAULT_BLUE);
}

}  // namespace
}  // namespace bw::test
