// The main window's layout and its three splitters.
#include "gui/Gui.h"

#include "core/Colors.h"
#include "core/Globals.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"

#include <algorithm>
#include <cmath>

namespace bw {

void Gui::layout() {
    const kit::ivec2 size = appWindowSize();
    appRect = {0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
    const float M = Draw::snapToPixel(MENU_HEIGHT);
    const float S = Draw::snapToPixel(STATUS_HEIGHT);
    optionsWidth = Draw::snapToPixel(optionsWidth);
    appRect.x2 = std::max(appRect.x2, MIN_APP_SIZE.x);
    appRect.y2 = std::max(appRect.y2, MIN_APP_SIZE.y);
    const float W = appRect.width();
    const float H = appRect.height();
    // A collapsed preview stays collapsed when the window changes size.
    if (libraryWidth >= previousAppRect.width()) libraryWidth = W;
    // Whatever the splitter says, the library column ends inside the window, so the preview never
    // gets a negative width and the splitter stays reachable.
    libraryWidth = std::clamp(libraryWidth, 0.0f, W);
    targetLibraryWidth = std::clamp(targetLibraryWidth, 0.0f, W);
    if (M > H - lowerHeight) lowerHeight = H - M;
    const float L = libraryWidth;
    const float O = optionsWidth;
    const float D = lowerHeight;

    auto rect = [this](GuiWindow w) -> kit::Rect& { return windowRects[static_cast<size_t>(w)]; };
    rect(GuiWindow::Menu) = {0, 0, W, M};
    rect(GuiWindow::Library) = {0, M + 1, L, H - D};
    rect(GuiWindow::Preview) = {L, M + 1, W, H - D};
    rect(GuiWindow::LibraryTools) = {0, H - D + 1, O - TOOLS_SPLIT_OFFSET, H - D + M};
    rect(GuiWindow::TimelineTools) = {O - TOOLS_SPLIT_OFFSET, H - D + 1, W, H - D + M};
    rect(GuiWindow::Options) = {0, H - D + M, O, H - S};
    rect(GuiWindow::Timeline) = {O, H - D + M, W, H - S};
    rect(GuiWindow::StatusBar) = {0, H - S, W, H};

    const float h = SPLITTER_HALF_WIDTH;
    librarySplitterRect = {L - h, M + 1, L + h, H - D};
    lowerSplitterRect = {0, H - D - h, W, H - D + h};
    optionsSplitterRect = {O - h, H - D + M + OPTIONS_SPLITTER_TOP, O + h, H - S};

    const kit::Rect& library = rect(GuiWindow::Library);
    const kit::Rect& options = rect(GuiWindow::Options);
    const float halfTab = RESTORE_TAB_SIZE.y / 2;
    libraryTabPosition = {0, library.y1 + library.height() / 2 - halfTab};
    optionsTabPosition = {0, options.y1 + options.height() / 2 - halfTab};

    for (GuiWindow w : {GuiWindow::LibraryTools, GuiWindow::TimelineTools, GuiWindow::Library,
                        GuiWindow::Preview, GuiWindow::Options})
        rect(w) = Draw::snapRectToPixels(rect(w));
    optionsSplitterRect = Draw::snapRectToPixels(optionsSplitterRect);
    librarySplitterRect = Draw::snapRectToPixels(librarySplitterRect);
    statusPosition = rect(GuiWindow::StatusBar).upperLeft();
    previousAppRect = appRect;
}

bool Gui::isLibraryTabShown() const {
    return libraryWidth == 0 || libraryWidth == appRect.width();
}

bool Gui::isOptionsTabShown() const {
    return optionsWidth == 0;
}

float Gui::toolsBarsHeight() const {
    return getWindowRect(GuiWindow::TimelineTools).height() + getWindowRect(GuiWindow::StatusBar).height();
}

// ---------------------------------------------------------------- splitter steps

void Gui::leaveSplitters() {
    overLibrarySplitter = overOptionsSplitter = overLowerSplitter = false;
    if (cursorOwned) {
        cursorOwned = false;
        globCursorId = -1;
    }
}

void Gui::hoverSplitters(kit::vec2 p) {
    overLibrarySplitter = librarySplitterRect.contains(p);
    overOptionsSplitter = optionsSplitterRect.contains(p);
    overLowerSplitter = lowerSplitterRect.contains(p);
    if (overLibrarySplitter || overOptionsSplitter || overLowerSplitter) cursorOwned = true;
    if (overLibrarySplitter && overLowerSplitter)
        globCursorId = 2;
    else if (overLowerSplitter)
        globCursorId = 1;
    else if (overLibrarySplitter || overOptionsSplitter)
        globCursorId = 0;
    else if (cursorOwned) {
        cursorOwned = false;
        globCursorId = -1;
    }
    if (isLibraryTabShown())
        libraryTabColor = getLibraryTabRect().contains(p) ? COLOR_PANEL_LIGHT : COLOR_PANEL;
    if (isOptionsTabShown())
        optionsTabColor = getOptionsTabRect().contains(p) ? COLOR_PANEL_LIGHT : COLOR_PANEL;
}

void Gui::pressSplitters() {
    auto request = [this](GuiWindow w) {
        if (const auto& window = getWindow(w)) window->requestLayout();
    };
    if (overOptionsSplitter || overLowerSplitter) {
        request(GuiWindow::Options);
        request(GuiWindow::Timeline);
    }
    if (overLibrarySplitter || overLowerSplitter) {
        request(GuiWindow::Library);
        request(GuiWindow::Preview);
    }
}

void Gui::clickRestoreTabs(kit::vec2 p) {
    if (isLibraryTabShown() && getLibraryTabRect().contains(p)) {
        targetLibraryWidth = DEFAULT_LIBRARY_WIDTH;
        startAnimation();
        libraryTabColor = COLOR_PANEL;
    }
    if (isOptionsTabShown() && getOptionsTabRect().contains(p)) {
        targetOptionsWidth = DEFAULT_OPTIONS_WIDTH;
        startAnimation();
        optionsTabColor = COLOR_PANEL;
    }
}

void Gui::dragSplitters(kit::MouseEvent& event) {
    const float x = static_cast<float>(event.x());
    const float y = static_cast<float>(event.y());
    const float W = appRect.width();
    const float H = appRect.height();
    const float M = getWindowRect(GuiWindow::Menu).height();
    if (overLibrarySplitter || overOptionsSplitter || overLowerSplitter) {
        event.setHandled();
        if (overLibrarySplitter) {
            libraryWidth = targetLibraryWidth = std::clamp(x, 0.0f, W);
            if (x < LIBRARY_COLLAPSE_LEFT || x > W - LIBRARY_COLLAPSE_RIGHT) {
                targetLibraryWidth = x < LIBRARY_COLLAPSE_LEFT ? 0 : W;
                startAnimation();
                librarySnapped = true;
            }
        }
        if (overOptionsSplitter && x <= DEFAULT_OPTIONS_WIDTH)
            optionsWidth = targetOptionsWidth = std::clamp(x, OPTIONS_MIN_WIDTH, DEFAULT_OPTIONS_WIDTH);
        if (overLowerSplitter) {
            lowerHeight = targetLowerHeight = H - y;
            if (M > H - lowerHeight) {
                targetLowerHeight = H - M;
                startAnimation();
                lowerSnapped = true;
            }
            const float least = toolsBarsHeight();
            if (lowerHeight < least) {
                lowerHeight = targetLowerHeight = least;
                startAnimation();
                lowerSnapped = true;
            }
        }
        resize();
    }
    if (librarySnapped && x > LIBRARY_SNAP_RELEASE && x < W - LIBRARY_SNAP_RELEASE) {
        librarySnapped = false;
        overLibrarySplitter = true;
        animating = false;
    }
    if (lowerSnapped && H - y > LOWER_SNAP_RELEASE_BOTTOM && y > M + LOWER_SNAP_RELEASE_TOP) {
        lowerSnapped = false;
        overLowerSplitter = true;
        animating = false;
    }
}

void Gui::releaseSplitters() {
    if (!overOptionsSplitter) return;
    if (pressPosition.x - optionsWidth > OPTIONS_COLLAPSE_DRAG && optionsWidth < DEFAULT_OPTIONS_WIDTH) {
        targetOptionsWidth = OPTIONS_MIN_WIDTH;
        startAnimation();
    } else if (optionsWidth > OPTIONS_MIN_WIDTH) {
        targetOptionsWidth = DEFAULT_OPTIONS_WIDTH;
        startAnimation();
    }
}

void Gui::doubleClickSplitters() {
    if (overLibrarySplitter) targetLibraryWidth = DEFAULT_LIBRARY_WIDTH;
    if (overOptionsSplitter)
        targetOptionsWidth = optionsWidth == DEFAULT_OPTIONS_WIDTH ? 0 : DEFAULT_OPTIONS_WIDTH;
    if (overLowerSplitter) targetLowerHeight = DEFAULT_LOWER_HEIGHT;
    startAnimation();
    resize();
}

void Gui::animateSplitters() {
    auto step = [](float& current, float target) {
        if (current == target) return;
        const float gap = target - current;
        current += ANIMATION_STEP * gap;
        // The layout rounds the options width to whole pixels, which can leave a gap of exactly one
        // pixel for ever; such a gap is closed too.
        if (std::fabs(gap) <= 1) current = target;
    };
    step(libraryWidth, targetLibraryWidth);
    step(optionsWidth, targetOptionsWidth);
    step(lowerHeight, targetLowerHeight);
    if (libraryWidth == targetLibraryWidth && optionsWidth == targetOptionsWidth &&
        lowerHeight == targetLowerHeight)
        animating = false;
}

}  // namespace bw
