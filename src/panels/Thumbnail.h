#pragma once
// One tile of a library: a picture of 80 × 80 points with its label below, laid out by its library.
// The left button pressed on the picture presses the tile; while pressed, the library's pick event
// has handed it to the timeline's drag tool, and the tile draws a copy of its picture that follows
// the mouse along the timeline. Releasing the button over the tile itself is a click: it clears the
// timeline's selection and opens the option panel of the tile's kind. createElement makes the
// element that a drop on a track places.
//
// Always held by a shared pointer; owned by its library. Main thread only, except that the image
// library's loader thread makes picture tiles (the constructors) before it hands them over; the
// debug build checks the other members.

#include "core/ElementType.h"
#include "core/LibraryPick.h"
#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/ImageStore.h"
#include "ui/TextLabel.h"

#include <memory>
#include <string>

namespace bw {

class Thumbnail {
public:
    static constexpr float SIDE = 80;
    static constexpr float TEXT_SIZE = 13;
    static constexpr float FADE_MAX = 0.7f;
    static constexpr float FADE_STEP = 0.05f;

    // clipRect: the library's viewport, which outlives the tile.
    Thumbnail(ElementType kind, const std::string& label, const kit::Rect* clipRect);
    virtual ~Thumbnail();
    Thumbnail(const Thumbnail&) = delete;
    Thumbnail& operator=(const Thumbnail&) = delete;

    // The picture at the position and the label below it, when visible.
    virtual void draw();
    // While pressed: the picture under the mouse, at the timeline's mouse time.
    virtual void drawDragged();
    // Presses the tile on a left press over its picture; never marks the event handled.
    virtual void mouseDown(kit::MouseEvent& event);
    // A new element of the tile's kind; the caller sets start and end.
    virtual std::shared_ptr<AbstractElement> createElement(ImageStore& store) = 0;
    // Every frame, after the fade: picks up changes of what the picture shows.
    virtual void refresh() { BW_ASSERT_MAIN_THREAD(); }

    void update();
    void mouseMove(kit::MouseEvent& event);
    void mouseDrag(kit::MouseEvent& event);
    void mouseUp(kit::MouseEvent& event);
    bool hitTest(const kit::MouseEvent& event) const;
    bool isVisible() const;
    // Fits the label to the picture's width (non-ASCII bytes become "?") and measures it.
    void layoutLabel();
    void drawLabel();

    ElementType getKind() const { return BW_ON_MAIN_THREAD(kind); }
    // The tile as the timeline and the model keep it: its id (unique for the run) and kind. From
    // this call on, find() knows the tile until it is destroyed. Main thread.
    LibraryPick pick();
    // The tile a pick names, while the tile exists; null once it has gone.
    static Thumbnail* find(uint64_t tileId);
    // The element a pick's tile makes (createElement); null when the tile has gone.
    static std::shared_ptr<AbstractElement> makeElement(const LibraryPick& pick, ImageStore& store);
    const std::string& getLabel() const { return BW_ON_MAIN_THREAD(label); }
    const std::string& getDrawnLabel() const { return BW_ON_MAIN_THREAD(labelText.text); }
    kit::vec2 getPosition() const { return BW_ON_MAIN_THREAD(position); }
    void setPosition(kit::vec2 p) { BW_ON_MAIN_THREAD(position = p); }
    bool isPressed() const { return BW_ON_MAIN_THREAD(pressed); }
    float getFade() const { return BW_ON_MAIN_THREAD(fade); }
    kit::vec2 getDragPosition() const { return BW_ON_MAIN_THREAD(dragPosition); }
    // The changed flag, cleared by the call.
    bool takeChanged();
    // The picture's rectangle at the position.
    kit::Rect pictureRect() const { return BW_ON_MAIN_THREAD(imageRect.offset(position)); }
    // Where the dragged copy's top-left corner goes: the timeline x of the mouse time, the mouse y.
    kit::vec2 draggedPosition() const;

protected:
    // The picture in a rectangle at full opacity.
    virtual void drawPicture(const kit::Rect& rect) = 0;

    bool changed = false;
    kit::Rect imageRect{0, 0, SIDE, SIDE};
    kit::Rect labelRect{0, SIDE, 0, SIDE + 5};
    bool pressed = false;
    kit::vec2 dragPosition{0, 0};
    kit::vec2 position{0, 0};
    std::string label;
    TextLabel labelText;
    bool labelLaidOut = false;
    float fade = 0;
    const kit::Rect* clipRect;
    ElementType kind;
    uint64_t id;
    bool listed = false;  // known to find(), since the first pick
};

}  // namespace bw
