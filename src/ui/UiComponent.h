#pragma once
// The base of every widget: a rectangle placed inside its parent's rectangle by an offset and two
// alignments, seen through a clip rectangle, fed the frame's update, drawing and input through
// virtual operations that do nothing here, and reporting visible changes through a dirty flag so
// that windows re-render their buffers only when something changed.
//
// A component owns nothing above it: the parent rectangle and the clip rectangle belong to the
// parent, which outlives the component and calls resize on it after changing them.
//
// Input arrives by reference. The handled flag is the only sign that an event was consumed: a
// widget that finds it set on arrival leaves the event alone, one that consumes the event sets it.
//
// Main thread only.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <functional>
#include <memory>
#include <vector>

namespace bw {

// Horizontal alignments: the offset counts from the left edge, inwards from the right edge, or
// from the centre. Vertical alignments likewise from the top, the bottom or the middle.
inline constexpr int ALIGN_LEFT = 0;
inline constexpr int ALIGN_RIGHT = 1;
inline constexpr int ALIGN_CENTER = 2;
inline constexpr int ALIGN_TOP = 0;
inline constexpr int ALIGN_BOTTOM = 1;
inline constexpr int ALIGN_MIDDLE = 2;

// Where a box of `size` points goes inside `parent` by the alignments and offset above. An axis with
// no alignment keeps its coordinate from `unaligned`. Vertical centring lands on a whole point so
// that text baselines stay sharp.
kit::vec2 alignInside(const kit::Rect& parent, kit::vec2 size, kit::vec2 offset, int horizontalAlign,
                      int verticalAlign, kit::vec2 unaligned);

class UiComponent {
public:
    virtual ~UiComponent() = default;
    UiComponent(const UiComponent&) = delete;
    UiComponent& operator=(const UiComponent&) = delete;

    // Once per frame.
    virtual void update() { BW_ASSERT_MAIN_THREAD(); }
    virtual void draw() { BW_ASSERT_MAIN_THREAD(); }
    // Drawn after every window, straight to the screen, so it is not confined to its window.
    virtual void drawOverlay() { BW_ASSERT_MAIN_THREAD(); }
    // Called by the parent after the parent rectangle changed.
    virtual void resize() { BW_ON_MAIN_THREAD(updatePosition()); }

    virtual void mouseMove(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDrag(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDown(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseUp(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseWheel(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDoubleClick(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void keyDown(kit::KeyEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void keyUp(kit::KeyEvent&) { BW_ASSERT_MAIN_THREAD(); }

    // The dirty flag, cleared by the call.
    virtual bool needsRedraw();
    // Not hidden, and the bounds meet the clip rectangle (touching edges count as meeting).
    virtual bool isVisible() const;
    virtual void show();
    virtual void hide();
    virtual void setEnabled(bool enabled);
    // Hiding disables, showing enables.
    virtual void setHidden(bool hidden);
    // Places the component from the parent rectangle, its size, offset and alignments.
    virtual void updatePosition();

    // Each stores the value and calls resize, so the new place takes effect at once.
    void setHorizontalAlign(int align);
    void setVerticalAlign(int align);
    void setOffset(kit::vec2 offset);

    // Asks every component (never stopping early, so every flag is cleared); true if any was dirty.
    static bool anyNeedsRedraw(const std::vector<std::shared_ptr<UiComponent>>& components);

    const kit::Rect& getBounds() const { return BW_ON_MAIN_THREAD(bounds); }
    const kit::Rect& getSize() const { return BW_ON_MAIN_THREAD(size); }
    float getWidth() const { return BW_ON_MAIN_THREAD(size.x2 - size.x1); }
    float getHeight() const { return BW_ON_MAIN_THREAD(size.y2 - size.y1); }
    kit::vec2 getPosition() const { return BW_ON_MAIN_THREAD(position); }
    kit::vec2 getOffset() const { return BW_ON_MAIN_THREAD(offset); }
    int getHorizontalAlign() const { return BW_ON_MAIN_THREAD(horizontalAlign); }
    int getVerticalAlign() const { return BW_ON_MAIN_THREAD(verticalAlign); }
    const kit::Rect* getParentRect() const { return BW_ON_MAIN_THREAD(parentRect); }
    const kit::Rect* getClipRect() const { return BW_ON_MAIN_THREAD(clipRect); }
    bool isEnabled() const { return BW_ON_MAIN_THREAD(enabled); }
    bool isHidden() const { return BW_ON_MAIN_THREAD(hidden); }
    // Peeks at the dirty flag without clearing it.
    bool isDirty() const { return BW_ON_MAIN_THREAD(dirty); }
    void setDirty() { BW_ON_MAIN_THREAD(dirty = true); }

protected:
    // The subclass sets the size rect and then calls resize (or updatePosition).
    UiComponent(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                int horizontalAlign = ALIGN_LEFT, int verticalAlign = ALIGN_TOP);

    // Point-in-rectangle test of the toolkit: every edge counts as inside.
    static bool inside(const kit::Rect& rect, kit::vec2 point) { return rect.contains(point); }

    const kit::Rect* parentRect;  // owned by the parent
    const kit::Rect* clipRect;    // owned by the parent
    kit::Rect bounds;             // absolute; written only by updatePosition
    kit::Rect size;               // (0, 0, width, height)
    bool dirty = true;
    bool enabled = true;
    bool hidden = false;
    kit::vec2 position{0, 0};  // absolute top-left corner
    kit::vec2 offset{0, 0};
    int horizontalAlign = ALIGN_LEFT;
    int verticalAlign = ALIGN_TOP;
};

// The application window's size in points, which dialogs centre themselves in and windows need for
// their scissor boxes. By default it is read from the running kit application ((0, 0) without
// one); tests and tools install their own source. Main thread.
using AppWindowSizeSource = std::function<kit::ivec2()>;
kit::ivec2 appWindowSize();
// An empty function restores the default.
void setAppWindowSizeSource(AppWindowSizeSource source);

}  // namespace bw
