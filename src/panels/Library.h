#pragma once
// A library panel: its thumbnails in a grid of 100-point columns (at least one) and 130-point rows.
// A left press on a thumbnail raises libraryPickListeners with it, so that the timeline's drag tool
// can place its element on a release over a track; the pressed thumbnail draws its dragged copy in
// the overlay, above every window. An empty library that is not loading shows a hint.
//
// Built once by the main window with the library window's area and viewport, which outlive it.
// Main thread only, except `loading`, which a loader thread may set.

#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "panels/Thumbnail.h"
#include "ui/Content.h"

#include <atomic>
#include <memory>
#include <vector>

namespace bw {

class Library : public Content {
public:
    static constexpr float COLUMN_WIDTH = 100;
    static constexpr float ROW_PITCH = 130;
    static constexpr float TOP_MARGIN = 15;
    static constexpr kit::ColorA BACKGROUND{0.159f, 0.159f, 0.159f, 1};

    Library(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList);

    void update() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void show() override;
    void draw() override;
    void drawOverlay() override;
    // Also while inactive: takes the thumbnails' changed flags.
    bool needsRedraw() override;

    // Places the thumbnails in the grid and sizes the area to it.
    void layout();

    const std::vector<std::shared_ptr<Thumbnail>>& getThumbnails() const {
        return BW_ON_MAIN_THREAD(thumbnails);
    }
    int getColumns() const { return BW_ON_MAIN_THREAD(columns); }

    std::atomic<bool> loading{false};

protected:
    std::vector<std::shared_ptr<Thumbnail>> thumbnails;
    std::shared_ptr<TrackList> trackList;
    int columns = 1;
};

}  // namespace bw
