/*
 * Builds one options panel per selection kind, all sharing the window's area and view rectangles,
 * the track list and the preview redraw callback. The panels are kept in a map keyed by the kind's
 * integer value. Showing a panel hides every content, activates the chosen one and records its key
 * in globOptionsPanelKey. The constructor finishes by showing the image panel.
 */
#include "panels/OptionsWindow.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "panels/EmptyOptions.h"
#include "panels/ImgOptions.h"
#include "panels/KxDotsOptions.h"
#include "panels/KxFlashOptions.h"
#include "panels/KxGradientOptions.h"
#include "panels/KxPulseOptions.h"
#include "panels/KxRainbowOptions.h"
#include "panels/KxSolidOptions.h"
#include "panels/TrackOptions.h"

namespace bw {

OptionsWindow::OptionsWindow(const kit::Rect* rect, std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : ScrollableWindow(rect), trackList(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
    setWheelVertical();
    horizontalBar.disabled = true;

    kit::Rect* area = getAreaRectPointer();
    const kit::Rect* view = getViewRectPointer();
    addPanel(static_cast<int32_t>(ElementType::Solid),
             std::make_shared<KxSolidOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Gradient),
             std::make_shared<KxGradientOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Flash),
             std::make_shared<KxFlashOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Rainbow),
             std::make_shared<KxRainbowOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Dots),
             std::make_shared<KxDotsOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Pulse),
             std::make_shared<KxPulseOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Empty), std::make_shared<EmptyOptions>(area, view));
    addPanel(static_cast<int32_t>(ElementType::Track),
             std::make_shared<TrackOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::CustomTrack),
             std::make_shared<TrackCustomOptions>(area, view, trackList, redraw));
    addPanel(static_cast<int32_t>(ElementType::Image),
             std::make_shared<ImgOptions>(area, view, trackList, redraw));

    showPanel(ElementType::Image);
}

void OptionsWindow::addPanel(int32_t key, const ContentRef& panel) {
    BW_ASSERT_MAIN_THREAD();
    if (!panel) return;
    addContent(panel);
    // A second panel under the same key replaces the map entry, and getPanel then returns the new
    // panel.
    panels[key] = panel;
}

ContentRef OptionsWindow::getPanel(int32_t key) const {
    BW_ASSERT_MAIN_THREAD();
    const auto it = panels.find(key);
    // An unknown key gives an empty reference, which showPanel treats as nothing to do.
    return it == panels.end() ? ContentRef{} : it->second;
}

void OptionsWindow::showPanel(int32_t key) {
    BW_ASSERT_MAIN_THREAD();
    const ContentRef panel = getPanel(key);
    if (!panel) return;
    // Every content is hidden first, so only the chosen panel is left visible.
    Content::hideAll(contents);
    int index = 0;
    for (size_t i = 0; i < contents.size(); ++i)
        if (contents[i] == panel) index = static_cast<int>(i);
    // setActiveContent takes the panel's own scroll offset and lays the window out for its size.
    setActiveContent(index);
    globOptionsPanelKey = key;
}

}  // namespace bw
