#include "model/AbstractElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Globals.h"
#include "kit/GlContext.h"
#include "kit/GlState.h"
#include "kit/GlTexture.h"
#include "kit/Image.h"
#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "model/ModelPainter.h"
#include "support/FakeElement.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::FakeElement;

// Records what the element draws.
class RecordingPainter : public ModelPainter {
public:
    struct Icon {
        ModelIcon icon;
        kit::Rect rect;
        float alpha;
    };
    std::vector<Icon> icons;
    int textureAreas = 0;
    int realtimeDraws = 0;
    float lastGrayscale = -1;

    kit::vec2 windowSize() const override { return {1000, 600}; }
    void fillRect(const kit::Rect&, const kit::ColorA&) override {}
    void fillRectGradient(const kit::Rect&, const kit::ColorA&, const kit::ColorA&) override {}
    void strokeRectInside(const kit::Rect&, const kit::ColorA&, float) override {}
    void drawTextureArea(const kit::gl::TextureRef&, const kit::Rect&, const kit::Rect&, float grayscale,
                         float) override {
        ++textureAreas;
        lastGrayscale = grayscale;
    }
    void drawRealtime(const kit::gl::TextureRef&, const kit::Rect&, float, float, float, float,
                      float grayscale) override {
        ++realtimeDraws;
        lastGrayscale = grayscale;
    }
    void drawIcon(ModelIcon icon, const kit::Rect& rect, float alpha) override {
        icons.push_back({icon, rect, alpha});
    }
};

class AbstractElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        painter_ = std::make_shared<RecordingPainter>();
        setModelPainter(painter_);
        savedZoom_ = globZoom;
        globZoom = 0.1f;
    }
    void TearDown() override {
        setModelPainter(nullptr);
        globZoom = savedZoom_;
        globRealtimeDisplay = 2;
        globPlayhead = 0;
        globMouseTime = 0;
    }
    std::shared_ptr<RecordingPainter> painter_;
    float savedZoom_ = 0;
};

TEST_F(AbstractElementTest, SettingAnEndToTheOtherEndChangesNothing) {
    FakeElement e(1000, 2000);
    const DeviceType d(136);
    e.setStartTime(2000, d);
    e.setEndTime(1000, d);
    EXPECT_EQ(e.startTime, 1000);
    EXPECT_EQ(e.endTime, 2000);
    e.setEndTime(3000, d);
    e.setStartTime(500, d);
    EXPECT_EQ(e.startTime, 500);
    EXPECT_EQ(e.endTime, 3000);
}

TEST_F(AbstractElementTest, LockSizingKeepsTheRepeatsOnPropsWithAResolution) {
    // A flash-like pattern of 100 columns with a 100 ms period: 10 repeats in 1000 ms.
    auto makeLocked = [] {
        auto e = FakeElement::make(0, 1000);
        e->patternWidth = 100;
        e->periodMs = 100;
        e->lockSizing = true;
        return e;
    };
    DeviceType d(136);
    auto e = makeLocked();
    EXPECT_DOUBLE_EQ(e->getRepeats(d), 10);
    e->setEndTime(2000, d);
    EXPECT_DOUBLE_EQ(e->periodMs, 200);
    EXPECT_DOUBLE_EQ(e->getRepeats(d), 10);

    for (int32_t resolution : {0, -1}) {
        d.resolution = resolution;
        auto unlocked = makeLocked();
        unlocked->setEndTime(2000, d);
        EXPECT_EQ(unlocked->setRepeatsCalls, 0);
        EXPECT_DOUBLE_EQ(unlocked->getRepeats(d), 20);
    }
}

TEST_F(AbstractElementTest, RepeatsAndColumnTimes) {
    // A dots-like pattern: 2 columns of 1000 us, so 1000 ms hold 500 periods on every prop.
    for (int32_t code : {1, 3, 48, 136, 200}) {
        const DeviceType d(code);
        FakeElement dots(0, 1000);
        dots.patternWidth = 2;
        dots.periodMs = 2;
        EXPECT_DOUBLE_EQ(dots.getRepeats(d), 500) << code;
        EXPECT_DOUBLE_EQ(dots.getScaleMicros(d), 1000) << code;
    }

    const DeviceType poi(48);  // scale one 700 us, lower limit 350 us
    FakeElement e(0, 700);
    e.scale = 0.25;  // 175 us asked
    EXPECT_DOUBLE_EQ(e.getScaleMicros(poi), 175);
    EXPECT_DOUBLE_EQ(e.getLimitedScaleMicros(poi), 350);
    e.spacing = 10;  // 10 columns of pattern and 10 blank: 3500 us per period
    EXPECT_DOUBLE_EQ(e.getRepeats(poi), 200);

    // A fresh element has no repeats until its kind has initialised it, unless it belongs to the
    // show generator.
    e.freshCopy = true;
    EXPECT_EQ(e.getRepeats(poi), 0);
    e.generatorCopy = true;
    EXPECT_DOUBLE_EQ(e.getRepeats(poi), 200);
}

TEST_F(AbstractElementTest, SetTimesAlwaysReportsAChangeOnce) {
    FakeElement e(1000, 3000);
    EXPECT_TRUE(e.hasChanged());  // a new element
    EXPECT_FALSE(e.hasChanged());
    e.setTimes(1000, 3000);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.moveTo(5000);
    EXPECT_EQ(e.endTime, 7000);
    EXPECT_TRUE(e.hasChanged());
}

TEST_F(AbstractElementTest, MouseAndCursorBoundaries) {
    FakeElement e(1000, 2000);
    globVisibleStart = 0;
    globVisibleEnd = 60000;
    globMouseTime = 2000;
    EXPECT_TRUE(e.isUnderMouse());
    globPlayhead = 2000;
    EXPECT_FALSE(e.containsCursor());
    globPlayhead = 1000;
    EXPECT_TRUE(e.containsCursor());
    globVisibleStart = 2001;
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.isUnderMouse());
    globVisibleStart = 0;
}

TEST_F(AbstractElementTest, IconsFadeInWithTheElementWidth) {
    struct Case {
        float width;
        bool lock, keepSize;
        std::vector<std::pair<ModelIcon, float>> icons;
    };
    const Case cases[] = {
        {18, true, false, {}},
        {20, true, false, {{ModelIcon::Lock, 0.0f}}},
        {28, true, false, {{ModelIcon::Lock, 0.5f}}},
        {33, true, false, {{ModelIcon::Lock, 1.0f}}},
        {25, false, true, {{ModelIcon::KeepSize, 0.2f}}},
        {33, true, true, {{ModelIcon::Lock, 1.0f}}},  // keep size needs more than 18 + 15 px
        {43, true, true, {{ModelIcon::Lock, 1.0f}, {ModelIcon::KeepSize, 0.5f}}},
    };
    FakeElement e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        painter_->icons.clear();
        e.drawIcons(kit::Rect(100, 0, 100 + c.width, 80), c.lock, c.keepSize);
        ASSERT_EQ(painter_->icons.size(), c.icons.size());
        for (size_t i = 0; i < c.icons.size(); ++i) {
            EXPECT_EQ(painter_->icons[i].icon, c.icons[i].first);
            EXPECT_NEAR(painter_->icons[i].alpha, c.icons[i].second, 1e-6);
        }
    }
    painter_->icons.clear();
    e.drawIcons(kit::Rect(0, 0, 50, 80), true, true);
    EXPECT_EQ(painter_->icons[0].rect, kit::Rect(35, 64, 47, 76));
    EXPECT_EQ(painter_->icons[1].rect, kit::Rect(20, 66, 30, 76));
}

TEST_F(AbstractElementTest, RealtimeDrawingFollowsTheDisplayMode) {
    const DeviceType d(136);
    FakeElement e(0, 1000);  // 10 columns of 420 us: about 238 repeats
    e.textureWidth = 10;
    const kit::Rect narrow(0, 0, 100, 80);  // far below the natural width of 238 periods
    const kit::Rect wide(0, 0, 1e6f, 80);
    globRealtimeDisplay = 0;
    EXPECT_FALSE(e.useRealtimeDraw(wide, d));
    globRealtimeDisplay = 1;
    EXPECT_TRUE(e.useRealtimeDraw(narrow, d));
    globRealtimeDisplay = 2;
    EXPECT_FALSE(e.useRealtimeDraw(narrow, d));
    EXPECT_TRUE(e.useRealtimeDraw(wide, d));
    e.lockSizing = true;
    EXPECT_TRUE(e.useRealtimeDraw(narrow, d));

    // An element that cannot play on the prop is drawn grey when dragged.
    class KxOnly : public FakeElement {
    public:
        bool canPlayOn(const DeviceType& d) const override { return !d.supportsImages(); }
    } image;
    image.setTimes(0, 1000);
    image.drawAt({10, 10}, 0, 80, d, 1, 0);
    EXPECT_EQ(painter_->textureAreas, 1);
    EXPECT_EQ(painter_->lastGrayscale, 1);
    image.drawAt({-5000, 10}, 0, 80, d, 1, 0);  // outside the window: nothing
    EXPECT_EQ(painter_->textureAreas, 1);
}

TEST_F(AbstractElementTest, ElementDataResamplesToThePropsLimits) {
    const DeviceType poi(48);  // scale one 700 us, lower limit 350 us
    FakeElement e(100, 900);
    e.patternWidth = 100;
    e.spacing = 3.7;

    e.scale = 1;  // 700 us: no resampling
    auto plain = e.getElementData(poi);
    EXPECT_EQ(plain->surface.width(), 100);
    EXPECT_EQ(plain->surface.height(), 48);
    EXPECT_EQ(plain->startTime, 100);
    EXPECT_EQ(plain->endTime, 900);
    EXPECT_EQ(plain->spacing, 3);
    EXPECT_DOUBLE_EQ(plain->scaleMicros, 700);

    DeviceType custom(3);  // lower limit 1000 us
    custom.customScaleOne = 1000;
    e.scale = 100;  // columns of 100000 us: the period is widened by 1.6
    auto longColumns = e.getElementData(custom);
    EXPECT_EQ(longColumns->surface.width(), 160);
    EXPECT_DOUBLE_EQ(longColumns->limitedScaleMicros, 62500);

    e.scale = 200.0 / 700;  // 200 us on a 350 us prop: trunc(100 / 1.75)
    auto shortColumns = e.getElementData(poi);
    EXPECT_EQ(shortColumns->surface.width(), 57);
    EXPECT_DOUBLE_EQ(shortColumns->limitedScaleMicros, 350);

    e.patternWidth = 1;
    e.scale = 1.0 / 700;  // 1 us: never below one column
    EXPECT_EQ(e.getElementData(poi)->surface.width(), 1);

    e.scale = 1e300;  // an absurd scale from a file stays within what the kit can hold
    EXPECT_LE(e.getElementData(poi)->surface.width(), kit::IMAGE_MAX_SIDE);
}

TEST_F(AbstractElementTest, GeneratorCopiesAreMarkedAndHoldNoFrameBuffer) {
    auto e = FakeElement::make(0, 1000, 7);
    e->selected = true;
    auto copy = e->makeGeneratorCopy();
    EXPECT_TRUE(copy->freshCopy);
    EXPECT_TRUE(copy->generatorCopy);
    EXPECT_EQ(test::asFake(copy)->tag, 7);
    EXPECT_FALSE(test::asFake(copy)->fboTexture());
    // Generator copies compute their repeats and render patterns without a GL context.
    const DeviceType d(136);
    EXPECT_GT(copy->getRepeats(d), 0);
    std::thread worker([&] { EXPECT_EQ(copy->getElementData(d)->surface.height(), 136); });
    worker.join();
}

#ifndef NDEBUG
// The open's reading thread makes a project's elements: the thread that made an element may set it up
// until the main thread takes it, and nothing else. A call reserved for the main thread, or any call
// of the maker once the main thread has used the element, stops a debug build.
TEST(AbstractElementThreadDeathTest, TheMakerSetsAnElementUpOnlyUntilTheMainThreadTakesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto onWorker = [](const std::function<void()>& body) { std::thread(body).join(); };
    const kit::Color red(1, 0, 0);
    const DeviceType poi(136);

    std::shared_ptr<AbstractElement> made, copy;
    onWorker([&] {
        auto solid = std::make_shared<KxSolidElement>(red);
        solid->setColor(kit::Color(0, 1, 0));
        solid->setTimes(0, 500);
        copy = solid->clone();
        made = solid;
    });
    EXPECT_EQ(made->getDuration(), 500);  // the main thread takes it over
    EXPECT_EQ(copy->getColor(), kit::Color(0, 1, 0));

    EXPECT_DEATH(onWorker([&] { KxSolidElement(red).hasChanged(); }), "for the main thread only");
    EXPECT_DEATH(onWorker([&] { KxSolidElement(red).renderPattern(poi); }), "for the main thread only");
    const auto makerCallsAfterTheMainThread = [&] {
        std::shared_ptr<AbstractElement> element;
        std::promise<void> madeThere;
        std::promise<void> taken;
        std::thread maker([&] {
            element = std::make_shared<KxSolidElement>(red);
            madeThere.set_value();
            taken.get_future().wait();
            element->setTimes(0, 200);  // the main thread has it now
        });
        madeThere.get_future().wait();
        element->setTimes(0, 100);
        taken.set_value();
        maker.join();
    };
    EXPECT_DEATH(makerCallsAfterTheMainThread(), "that made it until the main thread takes it");
}
#endif

class AbstractElementGlTest : public test::GlFixture {};

// A copy never shares its source's frame buffer, so releasing it on another thread releases no GL
// object there; it makes its own when its texture is first asked for.
TEST_F(AbstractElementGlTest, CopiesMakeTheirOwnFrameBuffer) {
    auto e = FakeElement::make(0, 1000);
    kit::gl::TextureRef own = e->getTexture();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width(), 16);
    EXPECT_EQ(own->format().wrapS, kit::gl::Wrap::Repeat);

    auto copy = test::asFake(e->clone());
    EXPECT_FALSE(copy->fboTexture());
    kit::gl::TextureRef copied = copy->getTexture();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, own);

    auto generatorCopy = e->makeGeneratorCopy();
    EXPECT_FALSE(test::asFake(generatorCopy)->fboTexture());
    std::thread worker([c = std::move(generatorCopy)]() mutable { c.reset(); });
    worker.join();
}

// Frame buffers are made when a texture is first asked for and released beyond the budget; the
// pixels an element of any kind draws are the same whether its frame buffer was made late, after a
// parameter change, or again after a release.
TEST_F(AbstractElementGlTest, EveryKindDrawsTheSamePixelsWhenItsFrameBufferIsMadeLateOrAgain) {
    auto picture = std::make_shared<kit::Surface>(12, 6, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) picture->setPixel(x, y, {uint8_t(20 * x), uint8_t(40 * y), 90, 255});
    const kit::gl::TextureRef pictureTexture = kit::gl::Texture::create(*picture);
    const kit::Color red(1, 0, 0), blue(0.2f, 0.3f, 1);
    struct Kind {
        std::string name;
        std::function<std::shared_ptr<AbstractElement>()> make;
        std::function<void(AbstractElement&)> change;  // to the parameters `make` gives
    };
    const std::vector<Kind> kinds = {
        {"solid", [&] { return std::make_shared<KxSolidElement>(blue); },
         [&](AbstractElement& e) { static_cast<KxSolidElement&>(e).setColor(red); }},
        {"gradient", [&] { return std::make_shared<KxGradientElement>(blue, red); },
         [&](AbstractElement& e) { static_cast<KxGradientElement&>(e).setColors(red, blue); }},
        {"flash", [&] { return std::make_shared<KxFlashElement>(blue, red, 30, 200); },
         [&](AbstractElement& e) { static_cast<KxFlashElement&>(e).setParams(red, blue, 70, 200); }},
        {"pulse", [&] { return std::make_shared<KxPulseElement>(blue, 40); },
         [&](AbstractElement& e) { static_cast<KxPulseElement&>(e).setColor(red); }},
        {"rainbow", [&] { return std::make_shared<KxRainbowElement>(blue, 500); },
         [&](AbstractElement& e) { static_cast<KxRainbowElement&>(e).setColor(red); }},
        {"dots", [&] { return std::make_shared<KxDotsElement>(blue, 2); },
         [&](AbstractElement& e) { static_cast<KxDotsElement&>(e).setColor(red); }},
        {"image",
         [&] {
             auto e = std::make_shared<ImgElement>();
             e->setImage(nullptr, 0, picture, pictureTexture);
             return e;
         },
         [&](AbstractElement& e) {
             ImgAdjustments a;
             a.adjFlipX = true;
             a.adjBrightness = 0.5f;
             static_cast<ImgElement&>(e).setAdjustments(a);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const size_t before = AbstractElement::textureBytes();
        auto e = kind.make();
        EXPECT_EQ(AbstractElement::textureBytes(), before) << "made before it is drawn";
        const kit::Surface first = e->getTexture()->read();
        EXPECT_GT(AbstractElement::textureBytes(), before);

        // Changed before its first draw, or after: the same pixels.
        auto late = kind.make();
        kind.change(*late);
        kind.change(*e);
        const kit::Surface changed = e->getTexture()->read();
        EXPECT_NE(changed, first);
        {
            // Made while a window whose size is still changing draws clipped to its rectangle.
            kit::gl::ScopedScissor clipped(kit::Area(0, 0, 10, 10));
            late->getTexture();
        }
        EXPECT_EQ(late->getTexture()->read(), changed);

        // Released by a zero budget once another element's texture is made in a later frame, then
        // made again with the same pixels.
        AbstractElement::setTextureBudget(0);
        AbstractElement::beginTextureFrame();
        auto other = kind.make();
        const kit::gl::TextureRef kept = other->getTexture();
        EXPECT_EQ(AbstractElement::textureBytes(), size_t(kept->width()) * size_t(kept->height()) * 4)
            << "only the element drawn in this frame keeps its frame buffer";
        // The released frame buffer, still holding the changed pattern, is the next one of its size.
        auto third = kind.make();
        EXPECT_EQ(third->getTexture()->read(), first)
            << "a reused frame buffer shows its new owner's pattern";
        AbstractElement::setTextureBudget(AbstractElement::TEXTURE_BUDGET_BYTES);
        EXPECT_EQ(e->getTexture()->read(), changed);
        e.reset();
        late.reset();
        other.reset();
        third.reset();
        EXPECT_EQ(AbstractElement::textureBytes(), 0u);
    }
}

// Under the making limit a redraw makes about TEXTURE_MAKING_BYTES of new frame buffers (at least
// one), gives the rest no texture and says so; the next redraws make the rest, and an element that
// already has its frame buffer is never held back.
TEST_F(AbstractElementGlTest, ARedrawMakesAShareOfTheMissingTexturesAndTheNextOnesTheRest) {
    const kit::Color blue(0.2f, 0.3f, 1);
    const auto solid = std::make_shared<KxSolidElement>(blue);
    const size_t each = [&] {
        const kit::gl::TextureRef t = solid->getTexture();
        return size_t(t->width()) * size_t(t->height()) * 4;
    }();
    const size_t perRedraw = AbstractElement::TEXTURE_MAKING_BYTES / each;
    ASSERT_GE(perRedraw, 2u);
    std::vector<std::shared_ptr<AbstractElement>> show;
    for (size_t i = 0; i < perRedraw * 2 + 1; ++i) show.push_back(std::make_shared<KxSolidElement>(blue));
    show.push_back(solid);

    std::vector<size_t> madePerRedraw;
    for (int redraw = 0; redraw < 5; ++redraw) {
        AbstractElement::beginTextureFrame();
        AbstractElement::beginTextureMakingLimit();
        size_t textured = 0;
        for (const auto& e : show) textured += e->getTexture() ? 1 : 0;
        const bool left = AbstractElement::endTextureMakingLimit();
        madePerRedraw.push_back(textured);
        EXPECT_EQ(left, textured < show.size()) << "redraw " << redraw;
        if (!left) break;
    }
    // The one that had its texture counts in every redraw.
    EXPECT_EQ(madePerRedraw, (std::vector<size_t>{perRedraw + 1, 2 * perRedraw + 1, show.size()}));

    // Outside the limit every texture is made at once, however many.
    std::vector<std::shared_ptr<AbstractElement>> more;
    for (size_t i = 0; i < perRedraw * 2; ++i) more.push_back(std::make_shared<KxSolidElement>(blue));
    for (const auto& e : more) EXPECT_TRUE(e->getTexture());
}

// The frame after one that did a large piece of work (an opened show put in) makes no new texture
// under a limit, not even the one otherwise always made; the frame after it makes them again, and a
// texture asked for outside a limit is made in any frame.
TEST_F(AbstractElementGlTest, TheFrameAfterARestMakesNoTextureUnderALimit) {
    const kit::Color blue(0.2f, 0.3f, 1);
    const auto limited = std::make_shared<KxSolidElement>(blue);
    const auto unlimited = std::make_shared<KxSolidElement>(blue);
    AbstractElement::restTextureMaking();
    AbstractElement::beginTextureFrame();
    AbstractElement::beginTextureMakingLimit();
    EXPECT_FALSE(limited->getTexture());
    EXPECT_TRUE(limited->texturePending());
    EXPECT_TRUE(AbstractElement::endTextureMakingLimit());
    EXPECT_TRUE(unlimited->getTexture());
    EXPECT_FALSE(unlimited->texturePending());

    AbstractElement::beginTextureFrame();
    AbstractElement::beginTextureMakingLimit();
    EXPECT_TRUE(limited->getTexture());
    EXPECT_FALSE(limited->texturePending());
    EXPECT_FALSE(AbstractElement::endTextureMakingLimit());
}

}  // namespace
}  // namespace bw
