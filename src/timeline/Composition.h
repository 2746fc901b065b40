#pragma once
// The track area of the timeline window: the rows of the show model under the ruler. It hosts the
// track list in the timeline: it sizes the scrolled content rectangle (wide enough for the music plus
// two minutes and for the show plus 400 points; as tall as the rows, at least the area), runs the
// track list's per-frame update (so the actions pushed by keys and menus reach it), has it lay out
// and draw its rows, and sets the time under the pointer before anything else reads it. It owns the
// editing tools: a fixed chain of slots through which every event, update and overlay draw passes in
// one order (the first tool to claim an event marks it handled; the later ones leave it alone), and
// the selection origin that the selection tools share. While the active view lists no group it shows
// a hint instead of rows.
//
// Made and owned by the timeline window. Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace bw {

class TrackList;
class TimeRuler;
class TrackEventManager;
class SelectionOrigin;
class TrackHandleEditing;
class TrackHandleMoving;
class TrackHandleSelection;
class ElementPlacement;
class ElementResizing;
class ElementVerticalResizing;
class ElementMouseMoving;
class ElementAreaSelection;
class SimpleText;
class SnappingManager;

// The places of the editing tools in the chain, in dispatch order.
enum class ToolSlot : size_t {
    RightClicking,
    HandleEditing,
    HandleMoving,
    HandleSelection,
    Snapping,
    Placement,
    ModifCorners,
    FromLib,
    Resizing,
    VerticalResizing,
    AreaSelection,
    MouseMoving,
    Multiselect,
    KeyMoving,
    Count,
};
inline constexpr size_t TOOL_SLOT_COUNT = static_cast<size_t>(ToolSlot::Count);

class Composition : public Content {
public:
    // Room right of the show end, and music length added for the fit, at every zoom.
    static constexpr float SHOW_END_ROOM = 400;
    static constexpr int32_t MUSIC_ROOM_MS = 120000;
    static inline const std::string HINT_TEXT = "Click \"New track\" to add track(s).";

    // contentRect: the scrolled content (the timeline window's); areaRect: the visible track area.
    Composition(kit::Rect* contentRect, const kit::Rect* areaRect, std::shared_ptr<TrackList> trackList,
                TimeRuler* ruler);
    ~Composition() override;

    void update() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void show() override;
    void draw() override;
    void drawOverlay() override;
    bool needsRedraw() override;

    // The zoom at which the music plus two minutes and the show plus 400 points both fit the area.
    float fitZoom() const;
    void updateHeight();
    void updateWidth();
    // Lays out again (after a zoom) and takes the time under the last pointer anew.
    void refreshLayout();
    // Only the time under the last pointer (after scrolling).
    void refreshMouseTime();
    // Whether the view should scroll by itself while the pointer is past an edge of the area: a drag
    // of the ruler's marks or of a tool that moves, sizes, places or selects along that axis is on.
    bool wantsEdgeScroll() const {
        return BW_ON_MAIN_THREAD(wantsHorizontalEdgeScroll() || wantsVerticalEdgeScroll());
    }
    bool wantsHorizontalEdgeScroll() const;
    bool wantsVerticalEdgeScroll() const;

    // The tool in a slot (null while the slot is empty). A later tool plugs in with setTool.
    const std::shared_ptr<TrackEventManager>& getTool(ToolSlot slot) const;
    void setTool(ToolSlot slot, std::shared_ptr<TrackEventManager> tool);
    const std::shared_ptr<SelectionOrigin>& getSelectionOrigin() const {
        return BW_ON_MAIN_THREAD(selectionOrigin);
    }
    TrackHandleMoving* getHandleMoving() const { return BW_ON_MAIN_THREAD(handleMoving.get()); }
    TrackHandleSelection* getHandleSelection() const { return BW_ON_MAIN_THREAD(handleSelection.get()); }
    // Tools whose drags snap register with it (addPointTool, setEdgeClient).
    SnappingManager* getSnapping() const { return BW_ON_MAIN_THREAD(snapping.get()); }
    // True while the hint is drawn: the active view lists no group.
    bool showsHint() const;
    const SimpleText& getHint() const { return BW_ON_MAIN_THREAD(*hint); }

private:
    void createTools();
    void installHeaders();
    template <typename Fn>
    void forEachTool(Fn&& fn);
    void layout();
    void setMouseTime(kit::vec2 pointer);

    kit::Rect* contentRect;
    const kit::Rect* area;
    std::shared_ptr<TrackList> trackList;
    TimeRuler* ruler;
    kit::Rect rememberedContentRect;
    int32_t rememberedShowEnd = 0;
    int32_t rememberedShowStart = 0;
    float lastDragX = 0;
    bool texturesLeft = false;  // the last redraw left element textures to make: draw again
    std::shared_ptr<SimpleText> hint;
    std::array<std::shared_ptr<TrackEventManager>, TOOL_SLOT_COUNT> tools;
    std::shared_ptr<SelectionOrigin> selectionOrigin;
    std::shared_ptr<TrackHandleEditing> handleEditing;
    std::shared_ptr<TrackHandleMoving> handleMoving;
    std::shared_ptr<TrackHandleSelection> handleSelection;
    std::shared_ptr<SnappingManager> snapping;
    // The tools asked about edge scrolling, besides the track reordering above.
    std::shared_ptr<ElementPlacement> placement;
    std::shared_ptr<ElementResizing> resizing;
    std::shared_ptr<ElementVerticalResizing> verticalResizing;
    std::shared_ptr<ElementMouseMoving> mouseMoving;
    std::shared_ptr<ElementAreaSelection> areaSelection;
};

}  // namespace bw
