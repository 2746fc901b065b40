#pragma once
// The mouse pointer and the tooltip. Any code chooses the pointer by writing globCursorId (-1 the
// system pointer, 0 to 8 one of the program's pointer images); once per frame update() hides the
// system pointer and draw() paints the image at the mouse, or the system pointer comes back for -1, an
// id without an image, or a mouse outside the window. Widgets offer a tooltip (a text and the
// rectangle it belongs to) on every mouse move over them; it shows after 0.3 s, fades in over five
// frames, fades out when the mouse leaves the rectangle or drags, and is kept inside the window.
//
// One process-wide instance, built on first use with the application's window. The application calls
// setup() once, update() each frame before the user interface updates and draw() after it has drawn.
// Tests build their own instance from a window size, two mouse signals and a clock.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/Events.h"
#include "kit/GlTexture.h"
#include "kit/Signal.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/TextLabel.h"

namespace kit {
class Window;
}

namespace bw {

class Cursor {
public:
    using Callback = std::function<void()>;
    using Clock = std::function<double()>;
    using SizeSource = std::function<kit::ivec2()>;
    using MouseSignal = kit::Signal<kit::MouseEvent&>;

    static constexpr int32_t SYSTEM_POINTER = -1;

    enum TooltipState : int32_t {
        TOOLTIP_NONE = 0,
        TOOLTIP_PENDING = 1,
        TOOLTIP_FADING_IN = 2,
        TOOLTIP_SHOWN = 3,
        TOOLTIP_FADING_OUT = 4,
    };

    static constexpr double TOOLTIP_DELAY = 0.3;      // seconds before a pending tooltip shows
    static constexpr float TOOLTIP_FADE_STEP = 0.2f;  // alpha per frame
    static constexpr float TOOLTIP_FONT_SIZE = 13;

    // One pointer image: the picture and where it is drawn, relative to the mouse position.
    struct PointerImage {
        std::string name;
        kit::Rect rect;
        std::shared_ptr<const kit::Surface> picture;
        kit::gl::TextureRef texture;  // made from the picture at the first draw
    };

    // The program's instance, built on first use with the application's window (none when no
    // application runs: then the mouse is never outside and the tooltip box is not kept in).
    static Cursor& getInstance();

    // An instance on a window given by its size in points and its mouse-move and mouse-drag signals;
    // the signals may go first. The clock gives seconds (the program clock by default).
    Cursor(SizeSource windowSize, MouseSignal& mouseMoved, MouseSignal& mouseDragged, Clock clock = {});
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Keeps the functions that show and hide the system pointer and makes this cursor the receiver of
    // the widgets' tooltip offers. Takes the current pointer id as the one already applied.
    void setup(Callback showSystemPointer, Callback hideSystemPointer);

    // globCursorId = id.
    static void setCursor(int32_t id);
    // Arms the tooltip; the same text and rectangle again change nothing, so that callers may offer
    // it on every mouse move without restarting the delay. Bytes from 0x80 up show as "?".
    void setTooltip(const std::string& text, const kit::Rect& hotRect);
    // A tooltip for a 10 x 10 square around the mouse.
    void setTooltipAtMouse(const std::string& text);

    void update();
    void draw();

    void mouseMove(kit::MouseEvent& event);
    void mouseDrag(kit::MouseEvent& event);

    void hideTooltip();
    // Puts the tooltip box 20 points below the mouse, above it when it would leave the window at the
    // bottom, and pushed left when it would leave at the right.
    void placeTooltip();

    // Direct state changes.
    void tooltipPending();
    void tooltipFadeIn();
    void tooltipShow();
    void tooltipFadeOut();

    // Fills the table of pointer images (once per process; a picture that cannot be read is logged
    // and its id falls back to the system pointer).
    static void loadImages();
    static bool hasImage(int32_t id);
    static const std::map<int32_t, PointerImage>& images();

    bool systemPointerHidden() const { return BW_ON_MAIN_THREAD(systemPointerHidden_); }
    int32_t lastAppliedId() const { return BW_ON_MAIN_THREAD(lastAppliedId_); }
    int32_t tooltipState() const { return BW_ON_MAIN_THREAD(tooltipState_); }
    float tooltipAlpha() const { return BW_ON_MAIN_THREAD(tooltipAlpha_); }
    const std::string& tooltipText() const { return BW_ON_MAIN_THREAD(tooltipLabel_.text); }
    const kit::Rect& tooltipHotRect() const { return BW_ON_MAIN_THREAD(tooltipHotRect_); }
    const kit::Rect& tooltipBox() const { return BW_ON_MAIN_THREAD(tooltipBox_); }
    kit::vec2 mousePos() const { return BW_ON_MAIN_THREAD(mousePos_); }

private:
    explicit Cursor(std::shared_ptr<kit::Window> window);
    void attach(std::shared_ptr<kit::Window> window);
    void connect(MouseSignal& moved, MouseSignal& dragged);
    void updatePointer();
    void updateTooltip();
    // Lets go of the GL objects this instance holds (the label's glyph layout).
    void releaseGl();

    std::shared_ptr<kit::Window> window_;
    SizeSource windowSize_;
    kit::Connection moveConnection_;
    kit::Connection dragConnection_;
    Callback showSystemPointer_;
    Callback hideSystemPointer_;
    int32_t lastAppliedId_ = SYSTEM_POINTER;
    bool systemPointerHidden_ = false;
    int32_t tooltipState_ = TOOLTIP_PENDING;
    kit::Rect tooltipHotRect_;
    TextLabel tooltipLabel_;
    double tooltipTime_ = 0;
    kit::vec2 mousePos_{0, 0};
    kit::Rect tooltipBox_;
    float tooltipAlpha_ = 0;
    Clock clock_;
    bool tooltipSink_ = false;  // this instance receives the widgets' tooltip offers
};

}  // namespace bw
