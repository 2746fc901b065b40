#pragma once
// One panel of widgets shown by a window. A content owns its components (in delivery and drawing
// order) and forwards the frame's update, drawing and input to them while it is active; an
// inactive content ignores everything. It writes its area (where its widgets are laid out) through
// a pointer given by its window on every resize, and draws over the window's viewport.
//
// The input operations do not look at the handled flag: every component is called and decides for
// itself.
//
// Main thread only; `draw` with the GL context current.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/UiComponent.h"

#include <memory>
#include <vector>

namespace bw {

class Content;
using ContentRef = std::shared_ptr<Content>;
using ContentList = std::vector<ContentRef>;

class Content {
public:
    // The area rect is where the content writes its area (its widgets' parent rect), the viewport
    // rect the visible rectangle; both belong to the window and outlive the content.
    Content(kit::Rect* areaRect, const kit::Rect* viewportRect);
    virtual ~Content() = default;
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    virtual void update();
    // Recomputes the area and resizes every component (active contents only).
    virtual void resize();
    virtual void mouseMove(kit::MouseEvent& event);
    virtual void mouseDrag(kit::MouseEvent& event);
    virtual void mouseDown(kit::MouseEvent& event);
    virtual void mouseUp(kit::MouseEvent& event);
    virtual void mouseWheel(kit::MouseEvent& event);
    virtual void mouseDoubleClick(kit::MouseEvent& event);
    virtual void keyDown(kit::KeyEvent& event);
    virtual void keyUp(kit::KeyEvent& event);
    // Activates the content and brings it up to date at once (resize, then update).
    virtual void show();
    virtual void hide();
    // Fills the viewport in the background colour, then draws every component (no visibility test).
    virtual void draw();
    virtual void drawOverlay();
    // True when active and either the content or one of its components changed. Every component is
    // asked, so that no stale flag causes a second re-render; the content's own flag is cleared.
    virtual bool needsRedraw();

    // Stacks a component under the ones appended before, `spacing` points below it.
    void appendComponent(const std::shared_ptr<UiComponent>& component, float spacing);
    // Re-stacks the appended components from the top margin.
    void relayoutColumn();

    bool isActive() const { return BW_ON_MAIN_THREAD(active); }
    bool isDirty() const { return BW_ON_MAIN_THREAD(dirty); }
    void setDirty() { BW_ON_MAIN_THREAD(dirty = true); }
    bool isScrollResetPending() const { return BW_ON_MAIN_THREAD(scrollResetPending); }
    void setScrollResetPending(bool pending) { BW_ON_MAIN_THREAD(scrollResetPending = pending); }
    // (0, 0) means as large as the viewport.
    kit::vec2 getSize() const { return BW_ON_MAIN_THREAD(size); }
    void setSize(kit::vec2 newSize) { BW_ON_MAIN_THREAD(size = newSize); }
    kit::vec2 getScrollOffset() const { return BW_ON_MAIN_THREAD(scrollOffset); }
    void setScrollOffset(kit::vec2 offset) { BW_ON_MAIN_THREAD(scrollOffset = offset); }
    const kit::ColorA& getBackgroundColor() const { return BW_ON_MAIN_THREAD(backgroundColor); }
    void setBackgroundColor(const kit::ColorA& color) { BW_ON_MAIN_THREAD(backgroundColor = color); }
    int getTopMargin() const { return BW_ON_MAIN_THREAD(topMargin); }
    void setTopMargin(int margin) { BW_ON_MAIN_THREAD(topMargin = margin); }
    const std::vector<std::shared_ptr<UiComponent>>& getComponents() const {
        return BW_ON_MAIN_THREAD(components);
    }
    const kit::Rect* getAreaRect() const { return BW_ON_MAIN_THREAD(areaRect); }
    const kit::Rect* getViewportRect() const { return BW_ON_MAIN_THREAD(viewportRect); }

    // ---- helpers over a list of contents ----
    static void updateAll(const ContentList& contents);
    static void resizeAll(const ContentList& contents);
    static void drawAll(const ContentList& contents);
    // Nothing for an index out of range.
    static void drawAt(const ContentList& contents, int index);
    static void drawOverlayAll(const ContentList& contents);
    // Asks every content, never stopping early; true if any changed.
    static bool anyNeedsRedraw(const ContentList& contents);
    // False for an index out of range.
    static bool needsRedrawAt(const ContentList& contents, int index);
    static void invalidateActive(const ContentList& contents);
    static void invalidateAll(const ContentList& contents);
    static void showAll(const ContentList& contents);
    static void hideAll(const ContentList& contents);
    // When the index is valid and that content is not active: hides all, shows it, and marks the
    // active contents dirty.
    static void showOnly(const ContentList& contents, int index);
    // Hides all, appends the content and shows it.
    static void pushAndShow(ContentList& contents, const ContentRef& content);
    // The content at the index, or an empty reference when out of range.
    static ContentRef at(const ContentList& contents, int index);
    static void mouseMoveAll(const ContentList& contents, kit::MouseEvent& event);
    static void mouseDragAll(const ContentList& contents, kit::MouseEvent& event);
    static void mouseDownAll(const ContentList& contents, kit::MouseEvent& event);
    static void mouseUpAll(const ContentList& contents, kit::MouseEvent& event);
    static void mouseWheelAll(const ContentList& contents, kit::MouseEvent& event);
    static void mouseDoubleClickAll(const ContentList& contents, kit::MouseEvent& event);
    static void keyDownAll(const ContentList& contents, kit::KeyEvent& event);
    static void keyUpAll(const ContentList& contents, kit::KeyEvent& event);

protected:
    struct ColumnEntry {
        std::shared_ptr<UiComponent> component;
        int spacing = 0;
    };

    std::vector<std::shared_ptr<UiComponent>> components;
    bool active = false;
    bool dirty = true;
    // Set by a subclass whose layout changed entirely; a scrollable window then scrolls back to the
    // top and lays the content out again.
    bool scrollResetPending = false;
    kit::Rect* areaRect;
    const kit::Rect* viewportRect;
    kit::vec2 size{0, 0};
    kit::vec2 scrollOffset{0, 0};
    kit::ColorA backgroundColor{0, 0, 0, 0};
    std::vector<ColumnEntry> column;
    int topMargin = 0;
};

}  // namespace bw
