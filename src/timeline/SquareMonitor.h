#pragma once
// The right half of the Dynamic and Static views: every track group of the active view at once, as
// a grid of squares, each showing the pattern of the element under the playhead on each of the
// group's tracks (one horizontal band per track), framed, with the group's name below. The current
// group's frame and name are white. A click on a square makes its group the current one and asks
// the timeline to bring it into view (ACTION_SCROLL_TO_CURRENT_GROUP); hovering names the group in a
// tooltip.
//
// The grid is laid out again at construction, on resize, when the group count changed (noticed in
// update) and before drawing whenever the squares and the groups differ in number.
//
// The squares are kept as a picture in an off-screen buffer and painted again only when what they
// show changed: the textures under the playhead (or their contents), a name, the current group or
// the layout, and then only the squares that changed when nothing else did. The panel is redrawn
// every frame while the spinning prop moves; a show of hundreds of groups would otherwise bind
// hundreds of textures in every one of those frames. The picture is opaque black where nothing is
// drawn, as the panel is beneath it: whatever the panel puts over the squares' area (its play
// toggle) is drawn after this monitor.
//
// Owned by the preview panel, which lends it the parent rectangle (the square rectangle), the clip
// rectangle, the track list and the settings. Main thread only; draw with the GL context current.

#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "timeline/GroupMonitor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class SquareMonitor : public GroupMonitor {
public:
    static constexpr float MAX_CELL = 170;   // px
    static constexpr float CELL_INSET = 13;  // px on every side; the square also moves up by this

    SquareMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                  std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);
    ~SquareMonitor() override = default;

    // The squares of n groups in a w × h area at bounds: cells as large as fit (at most MAX_CELL),
    // in rows of equal count filled left to right, each square inset and moved up for the name.
    // No group, or an area without room, gives none; an area too flat for a column of cells or too
    // narrow for a row gets a single row or column.
    static std::vector<kit::Rect> layoutSquares(const kit::Rect& bounds, size_t n);

    // Shows itself in the Dynamic and Static views.
    void update() override;
    void draw() override;
    // Takes the parent's whole rectangle and lays the grid out again.
    void resize() override;
    bool needsRedraw() override;

    const std::vector<kit::Rect>& getSquares() const { return BW_ON_MAIN_THREAD(rects); }
    // The kept picture of the squares, once drawn with a GL context.
    const kit::gl::FboRef& getPicture() const { return BW_ON_MAIN_THREAD(picture); }

protected:
    kit::Rect pressRect(size_t i) const override { return BW_ON_MAIN_THREAD(rects[i]); }

private:
    // What one track's band of a square shows: a texture as it was then, the pending grey, or
    // nothing. The texture is held only for the frame it is drawn in; a kept picture remembers its
    // address and content version, which are never both reused.
    struct Band {
        kit::gl::TextureRef texture;
        const kit::gl::Texture* id = nullptr;
        uint64_t version = 0;
        bool pending = false;
        bool operator==(const Band& o) const {
            return BW_ON_MAIN_THREAD(id == o.id && version == o.version && pending == o.pending);
        }
    };
    struct GroupLook {
        std::string name;
        bool current = false;
        size_t firstBand = 0;  // its tracks' bands, in order
        size_t bands = 0;
        bool operator==(const GroupLook&) const = default;
    };

    void layout();
    // What every square shows now; asking the elements for their textures makes them, under this
    // view's share of texture making.
    void collectLooks();
    kit::ColorA frameColor(size_t i) const;
    // Band j of group i's square; the group's bands and frame.
    void paintBand(size_t i, size_t j) const;
    void paintSquare(size_t i) const;
    // Every square, and the names.
    void paintSquares() const;
    // The squares whose bands differ from the kept picture's, the layout and names being the same.
    void paintChangedSquares() const;
    void drawPicture(const kit::Rect& view) const;

    int cachedView = -1;
    uint64_t cachedGroupCount = 0;
    bool texturesLeft = false;  // the last draw left element textures to make: draw again
    kit::gl::FboRef picture;
    kit::Rect pictureView;  // the points the picture's pixels stand for
    kit::Rect extent;       // where the squares and their frames may be drawn
    bool pictureStale = true;
    std::vector<Band> bands, pictureBands;  // now, and in the kept picture
    std::vector<GroupLook> looks, pictureLooks;
};

}  // namespace bw
