/*
 * Checks a window that holds a list of contents and shows one at a time. It renders the active
 * content into an offscreen buffer sized to its rectangle and re-renders only when something
 * reports a change. The window keeps a pointer to the fixture's rect, so tests move or resize it
 * by assigning rect and calling resize. While a layout is pending, the window leaves the buffer
 * alone and draws its content straight to the screen every frame, clipped to the rectangle.
 * updateLayout then rebuilds the buffer and returns to cached drawing.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "ui/SimpleWindow.h"

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct WindowTest : DrawFixture {
    void SetUp() override {
        DrawFixture::SetUp();
        window = std::make_unique<SimpleWindow>(&rect);
    }
    void TearDown() override {
        // The window and its buffer are released before the base fixture's own teardown runs.
        window.reset();
        DrawFixture::TearDown();
    }

    std::shared_ptr<ProbeContent> makeContent() {
        // Contents read the window's area and view rectangles through these pointers, so they
        // follow every later resize.
        return std::make_shared<ProbeContent>(window->getAreaRectPointer(), window->getViewRectPointer());
    }
    std::shared_ptr<ProbeComponent> addProbe(const std::shared_ptr<ProbeContent>& c, vec2 offset, vec2 size) {
        // The probe is placed against the content's rectangles, so its offset counts from the
        // window's area: offset (0, 0) puts it at (10, 20) on screen.
        auto p = std::make_shared<ProbeComponent>(c->getAreaRect(), c->getViewportRect(), offset, size);
        c->add(p);
        return p;
    }

    // Compares the colour channels only; alpha is not checked.
    static bool is(const kit::Surface& s, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const auto p = s.pixel(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    }

    ScopedWindowSize windowSize{{WIDTH, HEIGHT}};
    // A 50 by 30 rectangle with its top-left corner at (10, 20); at content scale 1 the buffer is
    // made this size.
    Rect rect{10, 20, 60, 50};
    std::unique_ptr<SimpleWindow> window;
};

TEST_F(WindowTest, AddingAndSwitchingContents) {
    auto first = makeContent();
    auto second = makeContent();
    window->addContent(first);
    // Adding a content makes it the active one and deactivates the one before.
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(window->getActiveContent(), first);
    EXPECT_EQ(window->getAreaRect(), rect);  // shown: its area was written

    window->addContent(second);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());

    window->setActiveContent(0);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(second->isActive());
    EXPECT_EQ(window->getActiveContent(), first);

    EXPECT_TRUE(first->needsRedraw());
    window->setActiveContent(0);  // already active: nothing changes
    EXPECT_FALSE(first->needsRedraw());

    // Index 2 is past the two contents, so the getter returns null while the active flags stay as
    // they were.
    window->setActiveContent(2);
    EXPECT_EQ(window->getActiveContent(), nullptr);
    EXPECT_TRUE(first->isActive());  // nothing else changed

    auto probe = addProbe(first, {0, 0}, {5, 5});
    kit::MouseEvent e = mouseAt(12, 22);
    window->mouseMove(e);  // only the active content passes it on
    EXPECT_EQ(probe->log, std::vector<std::string>{"move"});
}

TEST_F(WindowTest, RerendersOnlyWhenSomethingChanged) {
    auto content = makeContent();
    auto probe = addProbe(content, {0, 0}, {10, 10});
    window->addContent(content);

    window->draw();
    EXPECT_EQ(content->draws, 1);
    const kit::gl::TextureRef texture = window->getBufferTexture();
    ASSERT_TRUE(texture);
    window->draw();
    window->draw();
    EXPECT_EQ(content->draws, 1);  // the last texture is drawn again

    probe->setDirty();  // a hover change, say
    // The dirty probe causes one render; the next draw finds nothing dirty and reuses the texture.
    window->draw();
    window->draw();
    EXPECT_EQ(content->draws, 2);
    EXPECT_EQ(window->getBufferTexture(), texture);  // same buffer, rendered again
}

TEST_F(WindowTest, BufferIsCopiedUprightToTheWindowsPlace) {
    auto content = makeContent();
    content->setBackgroundColor({0, 1, 0, 1});
    addProbe(content, {0, 0}, {50, 10})->fill = {1, 0, 0, 1};  // the top band
    window->addContent(content);
    window->draw();
    const kit::Surface s = render();
    // The top band covers rows 20 to 29 and the green background rows 30 to 49; a vertical flip
    // would put red at the bottom.
    EXPECT_TRUE(is(s, 10, 20, 255, 0, 0));
    EXPECT_TRUE(is(s, 59, 29, 255, 0, 0));
    EXPECT_TRUE(is(s, 10, 30, 0, 255, 0));
    EXPECT_TRUE(is(s, 59, 49, 0, 255, 0));
    // Nothing outside the window's rectangle is lit.
    EXPECT_EQ(litBounds(s), kit::Area(10, 20, 60, 50));
}

TEST_F(WindowTest, BufferFollowsTheViewInDevicePixels) {
    EXPECT_EQ(window->getBuffer()->size(), kit::ivec2(50, 30));
    const kit::gl::FboRef before = window->getBuffer();

    rect = {10, 20, 10, 50};  // zero wide: the old buffer stays
    window->resize();
    EXPECT_EQ(window->getBuffer(), before);

    Draw::setContentScale(2);
    rect = {10.25f, 20, 60, 50.5f};
    window->resize();
    // At scale 2 the x edges 10.25 and 60 become 20.5 and 120, widened to 20 and 120 for a width
    // of 100. The y edges 20 and 50.5 become 40 and 101, a height of 61.
    EXPECT_EQ(window->getBuffer()->size(), kit::ivec2(100, 61));  // outward to whole device pixels
    const auto format = window->getBuffer()->texture()->format();
    // Nearest magnification keeps the device-pixel copy from being interpolated when drawn.
    EXPECT_EQ(format.magFilter, kit::gl::TexFilter::Nearest);

    Rect none{5, 5, 5, 5};
    SimpleWindow collapsed(&none);  // an empty rectangle at construction is no error
    EXPECT_EQ(collapsed.getBuffer(), nullptr);
    collapsed.draw();
}

TEST_F(WindowTest, PendingLayoutDrawsStraightToTheScreenClipped) {
    auto content = makeContent();
    auto probe = addProbe(content, {-5, -5}, {200, 200});
    probe->fill = {1, 0, 0, 1};
    window->addContent(content);
    window->draw();
    const kit::gl::FboRef buffer = window->getBuffer();

    window->requestLayout();
    rect = {30, 40, 80, 90};
    window->resize();
    EXPECT_EQ(window->getBuffer(), buffer);  // not rebuilt while the size is changing
    const int rendered = content->draws;
    Draw::flush();
    Draw::clear({0, 0, 0});
    window->draw();
    EXPECT_EQ(content->draws, rendered + 1);  // drawn every frame, not into the buffer
    const kit::Surface s = render();
    EXPECT_TRUE(lit(s, 30, 40));
    EXPECT_TRUE(lit(s, 79, 89));
    // The box is one device pixel larger than the rectangle: upwards and to the right.
    EXPECT_TRUE(lit(s, 80, 39));
    EXPECT_FALSE(lit(s, 29, 60));
    EXPECT_FALSE(lit(s, 60, 38));
    EXPECT_FALSE(lit(s, 60, 90));
    EXPECT_FALSE(lit(s, 81, 60));

    window->updateLayout();
    // updateLayout rebuilds the buffer for the new 50 by 50 rectangle and clears the pending
    // state.
    EXPECT_EQ(window->getBuffer()->size(), kit::ivec2(50, 50));
    EXPECT_FALSE(window->isLayoutPending());
    window->draw();
    EXPECT_EQ(content->draws, rendered + 2);  // re-rendered once into the new buffer
    window->draw();
    // Once the new buffer is rendered, later draws reuse it until something is dirty again.
    EXPECT_EQ(content->draws, rendered + 2);
}

}  // namespace
}  // namespace bw::test
