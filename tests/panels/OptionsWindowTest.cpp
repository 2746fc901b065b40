/*
 * Tests the options window, which holds one panel per key and shows one at a time: the key it
 * starts on, unknown keys, a scroll position kept per panel, queued actions taken only by panels
 * that handle them, and releases that end an edit only while an element panel is shown. The
 * fixture builds the window over a 250 by 300 rectangle for a 1000 by 800 window size.
 */
#include "panels/OptionsWindow.h"

#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "panels/EmptyOptions.h"
#include "panels/KxFlashOptions.h"
#include "panels/KxGradientOptions.h"
#include "panels/KxSolidOptions.h"
#include "panels/PanelFixture.h"
#include "support/WidgetTestSupport.h"

namespace bw::test {
namespace {

// The track panel's key is the numeric value of ElementType::Track.
constexpr int32_t TRACK_KEY = static_cast<int32_t>(ElementType::Track);

class OptionsWindowTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        window = std::make_unique<OptionsWindow>(&rect, list, previewRedraw);
    }
    void TearDown() override {
        // The window is destroyed before the base teardown releases the list it was given.
        window.reset();
        PanelFixture::TearDown();
    }

    template <class P>
    std::shared_ptr<P> panel(ElementType kind) {
        return window->getPanel<P>(kind);
    }

    ScopedWindowSize windowSize{{1000, 800}};
    kit::Rect rect{0, 0, 250, 300};
    std::unique_ptr<OptionsWindow> window;
};

TEST_F(OptionsWindowTest, OpensOnTheImagePanelAndIgnoresUnknownKeys) {
    // The window opens on key 1. Keys 0, 1000 and 1001 each have a panel; after showing the
    // gradient panel, the unknown key 8 leaves key 3 shown, and exactly one panel is active.
    EXPECT_EQ(globOptionsPanelKey, 1);
    EXPECT_TRUE(window->getPanel(1)->isActive());
    for (int32_t key : {0, 1000, 1001}) EXPECT_NE(window->getPanel(key), nullptr) << key;
    window->showPanel(ElementType::Gradient);
    window->showPanel(8);
    EXPECT_EQ(globOptionsPanelKey, 3);
    EXPECT_TRUE(window->getPanel(3)->isActive());
    int shown = 0;
    for (const auto& c : window->getContents()) shown += c->isActive() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(OptionsWindowTest, EachPanelKeepsItsOwnScrollPosition) {
    kit::Rect* area = window->getAreaRectPointer();
    // A probe panel 2000 tall gets a scroll offset of 300. Switching to the gradient panel shows
    // offset 0, and switching back restores 300.
    auto trackPanel = std::make_shared<ProbeContent>(area, window->getViewRectPointer());
    trackPanel->setSize({250, 2000});
    window->addPanel(TRACK_KEY, trackPanel);
    window->showPanel(TRACK_KEY);
    trackPanel->setScrollOffset({0, 300});  // as the window writes it while the user scrolls
    window->showPanel(ElementType::Gradient);
    EXPECT_EQ(window->getScrollOffset(), kit::vec2(0, 0));
    window->showPanel(TRACK_KEY);
    EXPECT_EQ(window->getScrollOffset(), kit::vec2(0, 300));
    EXPECT_EQ(globOptionsPanelKey, TRACK_KEY);
}

// Actions only element panels take wait in the queue while the empty panel is shown.
TEST_F(OptionsWindowTest, HiddenPanelsLeaveTheirActionIdsQueued) {
    auto flash = put(std::make_shared<KxFlashElement>(), 0, 1000, true);
    auto solid = put(std::make_shared<KxSolidElement>(), 2000, 3000, true);
    window->showPanel(ElementType::Empty);
    for (int32_t id : {ACTION_TOGGLE_LOCK_SIZING, ACTION_SWAP_COLORS, ACTION_SWITCH_EDITED_COLOR})
        pushAction(id);
    // Two updates with the empty panel leave all three actions queued, and the selected flash
    // stays unlocked.
    window->update();
    window->update();
    EXPECT_EQ(globActionQueue.size(), 3u);
    EXPECT_FALSE(flash->lockSizing);

    // The solid panel takes the lock action and applies it to both selected elements, the flash
    // included. The two-colour actions remain queued until the flash panel takes them.
    window->showPanel(ElementType::Solid);
    window->update();
    EXPECT_FALSE(globActionQueue.contains(ACTION_TOGGLE_LOCK_SIZING));
    EXPECT_TRUE(flash->lockSizing);
    EXPECT_TRUE(solid->lockSizing);
    EXPECT_TRUE(panel<KxSolidOptions>(ElementType::Solid)->isLockSizing());
    // The two-colour actions wait for a two-colour panel.
    EXPECT_TRUE(globActionQueue.contains(ACTION_SWAP_COLORS));
    EXPECT_TRUE(globActionQueue.contains(ACTION_SWITCH_EDITED_COLOR));
    window->showPanel(ElementType::Flash);
    window->update();
    EXPECT_TRUE(globActionQueue.empty());
}

TEST_F(OptionsWindowTest, ReleasesReachingAVisibleElementPanelEndTheEdit) {
    auto changed = recordElementChanged();
    // A release far outside the window still counts as a release.
    kit::MouseEvent up = mouseAt(500, 500);  // far outside the panel
    kit::KeyEvent key('a', 'a', 0);
    // While the empty panel is shown, releases raise no event. With the solid panel, the mouse
    // release and the key release each raise one element-changed event with false.
    window->showPanel(ElementType::Empty);
    window->mouseUp(up);
    window->keyUp(key);
    EXPECT_TRUE(changed->empty());
    window->showPanel(ElementType::Solid);
    window->mouseUp(up);
    window->keyUp(key);
    EXPECT_EQ(*changed, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace bw::test
