#pragma once
// One rectangle of the application window showing one of its contents at a time, drawn through an
// off-screen buffer: the contents are rendered into the buffer only in frames in which one of them
// (or one of their components) reported a change, and every frame the buffer's texture is drawn at
// the window's place, pixel for pixel. While the owner resizes the window over many frames (a
// splitter being dragged) the window draws its contents straight to the screen inside a scissor
// box instead, and rebuilds the buffer once the layout is applied.
//
// The owner owns the rectangle the window points to, writes it and then calls resize.
// SimpleWindow is the plain concrete window; ScrollableWindow adds scrolling.
//
// Main thread only, with the GL context current for construction, draw, resize and the buffer
// operations.

#include "kit/Events.h"
#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"

#include <memory>

namespace bw {

class Window {
public:
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual void update();
    virtual void draw();
    // Takes the rect as area and view, rebuilds the buffer unless the layout is pending, and
    // resizes the contents.
    virtual void resize();
    virtual void mouseMove(kit::MouseEvent& event);
    virtual void mouseDrag(kit::MouseEvent& event);
    virtual void mouseDown(kit::MouseEvent& event);
    virtual void mouseUp(kit::MouseEvent& event);
    virtual void mouseWheel(kit::MouseEvent& event);
    virtual void keyDown(kit::KeyEvent& event);
    virtual void keyUp(kit::KeyEvent& event);
    virtual void mouseDoubleClick(kit::MouseEvent& event);
    // Straight to the screen, after every window has drawn.
    virtual void drawOverlay();
    // Sizes the buffer to the view rect in device pixels (nothing when empty or unchanged).
    virtual void resizeFbo();
    // Hides the other contents, adds this one and makes it the active content.
    virtual void addContent(const ContentRef& content);
    // Shows the content at the index (when it is not already active) and remembers it as the active
    // content; an index out of range empties that reference and changes nothing else.
    virtual void setActiveContent(int index);

    // A resize that goes on over many frames: between the two calls the window draws without its
    // buffer and resize does not rebuild it. updateLayout rebuilds it and marks the active contents
    // dirty so that the next frame re-renders.
    void requestLayout() { BW_ON_MAIN_THREAD(layoutPending = true); }
    void updateLayout();
    bool isLayoutPending() const { return BW_ON_MAIN_THREAD(layoutPending); }

    // Sizes `buffer` to `rect` in device pixels: nothing when the size is empty or unchanged, else a
    // new buffer (nearest sampling, clamped) and every content marked dirty.
    void resizeBuffer(kit::gl::FboRef& buffer, const kit::Rect& rect);
    // Renders the content at `index` (-1: every content) into `buffer` when `changed`, then draws
    // the buffer's texture over `rect`; with the layout pending it draws straight to the screen
    // inside a scissor box instead. Also used by windows with several buffers of their own.
    void drawContents(bool changed, const kit::Rect& rect, int index, kit::gl::FboRef& buffer,
                      kit::gl::TextureRef& bufferTexture);

    // What a content of this window is built with: the area it writes and the viewport it shows.
    kit::Rect* getAreaRectPointer() { return BW_ON_MAIN_THREAD(&areaRect); }
    const kit::Rect* getViewRectPointer() const { return BW_ON_MAIN_THREAD(&viewRect); }
    const kit::Rect* getRect() const { return BW_ON_MAIN_THREAD(rect); }
    const kit::Rect& getAreaRect() const { return BW_ON_MAIN_THREAD(areaRect); }
    const kit::Rect& getViewRect() const { return BW_ON_MAIN_THREAD(viewRect); }
    const ContentList& getContents() const { return BW_ON_MAIN_THREAD(contents); }
    const ContentRef& getActiveContent() const { return BW_ON_MAIN_THREAD(activeContent); }
    const kit::gl::FboRef& getBuffer() const { return BW_ON_MAIN_THREAD(buffer); }
    const kit::gl::TextureRef& getBufferTexture() const { return BW_ON_MAIN_THREAD(bufferTexture); }

protected:
    // Stores the pointer, copies the rect into the area and view rects and makes a first buffer of
    // the rect's size in points (none while that size is empty). Subclass constructors then call
    // resize, which gives the buffer its device-pixel size.
    explicit Window(const kit::Rect* rect);

    // Draws the content at `index`, or every content for -1.
    void drawContentList(int index);

    kit::gl::FboRef buffer;
    kit::gl::TextureRef bufferTexture;
    const kit::Rect* rect;  // owned by the window's owner
    kit::Rect areaRect;     // the contents' area rect pointer points here
    kit::Rect viewRect;     // the contents' viewport pointer points here
    ContentList contents;
    ContentRef activeContent;
    bool layoutPending = false;
};

}  // namespace bw
