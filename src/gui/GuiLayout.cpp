// The main window's layout and its three splitters.
#include "gui/Gui.h"

#include "core/Colors.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"

#include <algorithm>
#include <cmath>

namespace bw {

// The rectangles follow from three values: L (library width), O (options width) and D (lower area
// height). For example, with a 1280 x 800 window, the defaults and snapping that leaves whole
// numbers unchanged, the library is {0, 29, 400, 444}, the library tools are {0, 445, 244, 472},
// the timeline is {250, 472, 1280, 776} and the status bar is {0, 776, 1280, 800}.
void Gui::layout() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 size = appWindowSize();
    appRect_ = {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    const float M = Draw::snapToPixel(MENU_HEIGHT);
    const float S = Draw::snapToPixel(STATUS_HEIGHT);
    optionsWidth_ = Draw::snapToPixel(optionsWidth_);
    // A smaller window is laid out as if it were 800 x 600, so parts of the layout then reach past
    // its edges.
    appRect_.x2 = std::max(appRect_.x2, MIN_APP_SIZE.x);
    appRect_.y2 = std::max(appRect_.y2, MIN_APP_SIZE.y);
    const float W = appRect_.width();
    const float H = appRect_.height();
    // A collapsed preview stays collapsed when the window changes size.
    if (libraryWidth_ >= previousAppRect_.width()) libraryWidth_ = W;
    // Whatever the splitter says, the library column ends inside the window, so the preview never
    // gets a negative width and the splitter stays reachable.
    libraryWidth_ = std::clamp(libraryWidth_, 0.0f, W);
    // The target is clamped as well, so a running animation never heads past the window's edge.
    targetLibraryWidth_ = std::clamp(targetLibraryWidth_, 0.0f, W);
    // The upper area must keep at least the menu's height. For example, with H = 600 and D = 580
    // the check is 28 > 20, so D becomes 572.
    if (M > H - lowerHeight_) lowerHeight_ = H - M;
    const float L = libraryWidth_;
    const float O = optionsWidth_;
    const float D = lowerHeight_;

    // The lambda returns a reference into windowRects_, so each assignment changes, in place, the
    // rectangle its window points to.
    auto rect = [this](GuiWindow w) -> kit::Rect& { return windowRects_[static_cast<size_t>(w)]; };
    rect(GuiWindow::Menu) = {0, 0, W, M};
    rect(GuiWindow::Library) = {0, M + 1, L, H - D};
    rect(GuiWindow::Preview) = {L, M + 1, W, H - D};
    // The tools bars take the menu's height. Their split sits TOOLS_SPLIT_OFFSET left of the
    // options boundary, so with O = 250 the library tools end at x = 244.
    rect(GuiWindow::LibraryTools) = {0, H - D + 1, O - TOOLS_SPLIT_OFFSET, H - D + M};
    rect(GuiWindow::TimelineTools) = {O - TOOLS_SPLIT_OFFSET, H - D + 1, W, H - D + M};
    rect(GuiWindow::Options) = {0, H - D + M, O, H - S};
    rect(GuiWindow::Timeline) = {O, H - D + M, W, H - S};
    rect(GuiWindow::StatusBar) = {0, H - S, W, H};

    // Each splitter is a strip 2 * h = 4 pixels wide, centred on the boundary it moves.
    const float h = SPLITTER_HALF_WIDTH;
    librarySplitterRect_ = {L - h, M + 1, L + h, H - D};
    lowerSplitterRect_ = {0, H - D - h, W, H - D + h};
    optionsSplitterRect_ = {O - h, H - D + M + OPTIONS_SPLITTER_TOP, O + h, H - S};

    const kit::Rect& library = rect(GuiWindow::Library);
    const kit::Rect& options = rect(GuiWindow::Options);
    // Each tab sits at x = 0, centred vertically on its window. For example, a library spanning y
    // 29 to 444 puts its tab's top at 29 + 207.5 - 30 = 206.5.
    const float halfTab = RESTORE_TAB_SIZE.y / 2;
    libraryTabPosition_ = {0, library.y1 + library.height() / 2 - halfTab};
    optionsTabPosition_ = {0, options.y1 + options.height() / 2 - halfTab};

    // Only these five windows and two splitters are snapped to pixels; the menu, timeline, status
    // bar and lower splitter keep the computed values.
    for (GuiWindow w : {GuiWindow::LibraryTools, GuiWindow::TimelineTools, GuiWindow::Library,
                        GuiWindow::Preview, GuiWindow::Options})
        rect(w) = Draw::snapRectToPixels(rect(w));
    optionsSplitterRect_ = Draw::snapRectToPixels(optionsSplitterRect_);
    librarySplitterRect_ = Draw::snapRectToPixels(librarySplitterRect_);
    statusPosition_ = rect(GuiWindow::StatusBar).upperLeft();
    // The next call compares against this to keep a collapsed preview collapsed.
    previousAppRect_ = appRect_;
}

bool Gui::isLibraryTabShown() const {
    BW_ASSERT_MAIN_THREAD();
    // The tab shows when the library is collapsed to 0 or fills the window, which collapses the
    // preview.
    return libraryWidth_ == 0 || libraryWidth_ == appRect_.width();
}

bool Gui::isOptionsTabShown() const {
    BW_ASSERT_MAIN_THREAD();
    // In this file only doubleClickSplitters targets 0; dragging and releasing stop at
    // OPTIONS_MIN_WIDTH, which leaves this tab hidden.
    return optionsWidth_ == 0;
}

float Gui::toolsBarsHeight() const {
    BW_ASSERT_MAIN_THREAD();
    // This is the least lower height, so dragging down always keeps the timeline tools and the
    // status bar visible.
    return getWindowRect(GuiWindow::TimelineTools).height() + getWindowRect(GuiWindow::StatusBar).height();
}

// ---------------------------------------------------------------- splitter steps

void Gui::leaveSplitters() {
    BW_ASSERT_MAIN_THREAD();
    overLibrarySplitter_ = overOptionsSplitter_ = overLowerSplitter_ = false;
    // The cursor is reset to -1 only if the splitters set it, so a cursor set by something else is
    // left alone.
    if (cursorOwned_) {
        cursorOwned_ = false;
        globCursorId = -1;
    }
}

void Gui::hoverSplitters(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    overLibrarySplitter_ = librarySplitterRect_.contains(p);
    overOptionsSplitter_ = optionsSplitterRect_.contains(p);
    overLowerSplitter_ = lowerSplitterRect_.contains(p);
    // Id 2 is used where the library and lower splitters cross, 1 on the lower splitter, and 0 on
    // the library or options splitter.
    if (overLibrarySplitter_ || overOptionsSplitter_ || overLowerSplitter_) cursorOwned_ = true;
    if (overLibrarySplitter_ && overLowerSplitter_)
        globCursorId = 2;
    else if (overLowerSplitter_)
        globCursorId = 1;
    else if (overLibrarySplitter_ || overOptionsSplitter_)
        globCursorId = 0;
    else if (cursorOwned_) {
        cursorOwned_ = false;
        globCursorId = -1;
    }
    if (isLibraryTabShown())
        libraryTabColor_ = getLibraryTabRect().contains(p) ? COLOR_PANEL_LIGHT : COLOR_PANEL;
    if (isOptionsTabShown())
        optionsTabColor_ = getOptionsTabRect().contains(p) ? COLOR_PANEL_LIGHT : COLOR_PANEL;
}

void Gui::pressSplitters() {
    BW_ASSERT_MAIN_THREAD();
    // Windows not yet built are skipped, since presses can arrive before setup. The lower splitter
    // moves both pairs of windows.
    auto request = [this](GuiWindow w) {
        if (const auto& window = getWindow(w)) window->requestLayout();
    };
    if (overOptionsSplitter_ || overLowerSplitter_) {
        request(GuiWindow::Options);
        request(GuiWindow::Timeline);
    }
    if (overLibrarySplitter_ || overLowerSplitter_) {
        request(GuiWindow::Library);
        request(GuiWindow::Preview);
    }
}

void Gui::clickRestoreTabs(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    // The hover colour is reset because the tab goes away once the width grows back.
    if (isLibraryTabShown() && getLibraryTabRect().contains(p)) {
        targetLibraryWidth_ = DEFAULT_LIBRARY_WIDTH;
        startAnimation();
        libraryTabColor_ = COLOR_PANEL;
    }
    if (isOptionsTabShown() && getOptionsTabRect().contains(p)) {
        targetOptionsWidth_ = DEFAULT_OPTIONS_WIDTH;
        startAnimation();
        optionsTabColor_ = COLOR_PANEL;
    }
}

void Gui::dragSplitters(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    const float x = static_cast<float>(event.x());
    const float y = static_cast<float>(event.y());
    const float W = appRect_.width();
    const float H = appRect_.height();
    const float M = getWindowRect(GuiWindow::Menu).height();
    if (overLibrarySplitter_ || overOptionsSplitter_ || overLowerSplitter_) {
        event.setHandled();
        if (overLibrarySplitter_) {
            // Near an edge the width snaps: with W = 1280, x = 25 targets 0, and x = 1265 (above
            // 1260) targets the full 1280.
            libraryWidth_ = targetLibraryWidth_ = std::clamp(x, 0.0f, W);
            if (x < LIBRARY_COLLAPSE_LEFT || x > W - LIBRARY_COLLAPSE_RIGHT) {
                targetLibraryWidth_ = x < LIBRARY_COLLAPSE_LEFT ? 0 : W;
                startAnimation();
                librarySnapped_ = true;
            }
        }
        // Beyond the default width the pointer no longer moves the options splitter; below it, the
        // width is held to at least 10.
        if (overOptionsSplitter_ && x <= DEFAULT_OPTIONS_WIDTH)
            optionsWidth_ = targetOptionsWidth_ = std::clamp(x, OPTIONS_MIN_WIDTH, DEFAULT_OPTIONS_WIDTH);
        if (overLowerSplitter_) {
            // The height is the distance from the pointer to the bottom. For example, with H = 800
            // and tools bars of 52, y = 780 gives 20, which is raised to 52.
            lowerHeight_ = targetLowerHeight_ = H - y;
            if (M > H - lowerHeight_) {
                targetLowerHeight_ = H - M;
                startAnimation();
                lowerSnapped_ = true;
            }
            const float least = toolsBarsHeight();
            if (lowerHeight_ < least) {
                lowerHeight_ = targetLowerHeight_ = least;
                startAnimation();
                lowerSnapped_ = true;
            }
        }
        // Laying out again on every drag event keeps the windows following the pointer.
        resize();
    }
    // Moving the pointer back more than 200 pixels from both edges (200 < x < 1080 when W = 1280)
    // cancels the snap. It stops the animation and takes the splitter again, so the drag goes on
    // even off its strip.
    if (librarySnapped_ && x > LIBRARY_SNAP_RELEASE && x < W - LIBRARY_SNAP_RELEASE) {
        librarySnapped_ = false;
        overLibrarySplitter_ = true;
        animating_ = false;
    }
    // The lower snap is released once the pointer is more than 150 above the bottom and more than
    // 100 below the menu.
    if (lowerSnapped_ && H - y > LOWER_SNAP_RELEASE_BOTTOM && y > M + LOWER_SNAP_RELEASE_TOP) {
        lowerSnapped_ = false;
        overLowerSplitter_ = true;
        animating_ = false;
    }
}

void Gui::releaseSplitters() {
    BW_ASSERT_MAIN_THREAD();
    if (!overOptionsSplitter_) return;
    // A press at 250 released at 220 is 30 > 20, so the options collapse to 10; released at 240
    // they spring back to 250. An options area already at 10 that moved 20 or less is left as it
    // is.
    if (pressPosition_.x - optionsWidth_ > OPTIONS_COLLAPSE_DRAG && optionsWidth_ < DEFAULT_OPTIONS_WIDTH) {
        targetOptionsWidth_ = OPTIONS_MIN_WIDTH;
        startAnimation();
    } else if (optionsWidth_ > OPTIONS_MIN_WIDTH) {
        targetOptionsWidth_ = DEFAULT_OPTIONS_WIDTH;
        startAnimation();
    }
}

void Gui::doubleClickSplitters() {
    BW_ASSERT_MAIN_THREAD();
    if (overLibrarySplitter_) targetLibraryWidth_ = DEFAULT_LIBRARY_WIDTH;
    if (overOptionsSplitter_)
        targetOptionsWidth_ = optionsWidth_ == DEFAULT_OPTIONS_WIDTH ? 0 : DEFAULT_OPTIONS_WIDTH;
    if (overLowerSplitter_) targetLowerHeight_ = DEFAULT_LOWER_HEIGHT;
    startAnimation();
    resize();
}

void Gui::animateSplitters() {
    BW_ASSERT_MAIN_THREAD();
    // Each step closes 40% of the gap, for example 0 toward 250 gives 100, 160, 196 and so on,
    // until a gap of at most one pixel is set exactly.
    auto step = [](float& current, float target) {
        if (current == target) return;
        const float gap = target - current;
        current += ANIMATION_STEP * gap;
        // The layout rounds the options width to whole pixels, which can leave a gap of exactly one
        // pixel for ever; such a gap is closed too.
        if (std::fabs(gap) <= 1) current = target;
    };
    step(libraryWidth_, targetLibraryWidth_);
    step(optionsWidth_, targetOptionsWidth_);
    step(lowerHeight_, targetLowerHeight_);
    // The animation stops only when all three values have reached their targets exactly.
    if (libraryWidth_ == targetLibraryWidth_ && optionsWidth_ == targetOptionsWidth_ &&
        lowerHeight_ == targetLowerHeight_)
        animating_ = false;
}

}  // namespace bw
