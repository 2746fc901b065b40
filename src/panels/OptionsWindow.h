#pragma once
// The window in which the user edits whatever was selected last: one panel per kind of selection
// (nothing, each element kind, the two track kinds), of which exactly one is shown. The main window
// calls showPanel with the kind that selectedKindListeners raises; each panel keeps its own scroll
// position. The key of the panel shown last is kept in globOptionsPanelKey, which the track headers
// read.
//
// Every panel (the empty one, the six colour effects, images and the two track kinds) is built
// here; addPanel can replace one after construction.
//
// Owned by the main window for the run. Main thread only, with the GL context current.

#include "core/ElementType.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "panels/ElementOptions.h"
#include "ui/ScrollableWindow.h"

#include <map>
#include <memory>

namespace bw {

class OptionsWindow : public ScrollableWindow {
public:
    // rect belongs to the main window. previewRedraw asks the preview to draw again after a panel
    // changed elements of the show.
    OptionsWindow(const kit::Rect* rect, std::shared_ptr<TrackList> trackList, PreviewRedraw previewRedraw);

    // Shows the panel registered under the key; an unknown key changes nothing.
    void showPanel(int32_t key);
    void showPanel(ElementType kind) { BW_ON_MAIN_THREAD(showPanel(static_cast<int32_t>(kind))); }
    // Adds the panel to the window (which makes it the active content) and registers it.
    void addPanel(int32_t key, const ContentRef& panel);

    // The registered panel, or an empty reference.
    ContentRef getPanel(int32_t key) const;
    template <class P>
    std::shared_ptr<P> getPanel(ElementType kind) const {
        return BW_ON_MAIN_THREAD(std::dynamic_pointer_cast<P>(getPanel(static_cast<int32_t>(kind))));
    }
    const std::shared_ptr<TrackList>& getTrackList() const { return BW_ON_MAIN_THREAD(trackList); }

private:
    std::shared_ptr<TrackList> trackList;
    std::map<int32_t, ContentRef> panels;
};

}  // namespace bw
