#pragma once
// The base of every modal dialog: a rectangle centred in the application window, sized as a share
// of the window with a minimum, drawn over the darkened window, holding the subclass's windows and
// a close button in its top-right corner.
//
// Every dialog lives on one program-wide stack, newest first. The main window takes a copy of the
// stack every frame (getStack), updates and draws every dialog on it and offers each input event to
// the dialogs after the open pop-up menu and before its own windows. A closed dialog ignores
// everything; an open one marks every mouse event and key press handled after its windows have
// seen it, so that nothing behind it reacts. Key releases are not marked.
//
// Dialogs are always owned through a shared reference. Main thread only; draw and resize with the
// GL context current.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/DialogCloseButton.h"
#include "ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

// How a dialog is sized and where its close button sits; chained setters.
struct DialogOptions {
    kit::vec2 size{50, 50};       // percent of the application window's width and height
    kit::vec2 minSize{400, 300};  // points
    // Distance of the close button from the dialog's right edge (x) and top edge (y).
    kit::vec2 closeButtonOffset{12, 10};
    bool fixedWidth = false;   // the width is always the minimum width
    bool fixedHeight = false;  // the height is always the minimum height

    DialogOptions& setSize(kit::vec2 percent) {
        size = percent;
        return *this;
    }
    DialogOptions& setMinSize(kit::vec2 points) {
        minSize = points;
        return *this;
    }
    DialogOptions& setCloseButtonOffset(kit::vec2 offset) {
        closeButtonOffset = offset;
        return *this;
    }
    DialogOptions& setFixedWidth(bool fixed) {
        fixedWidth = fixed;
        return *this;
    }
    DialogOptions& setFixedHeight(bool fixed) {
        fixedHeight = fixed;
        return *this;
    }
};

class Dialog;
using DialogRef = std::shared_ptr<Dialog>;
using DialogList = std::vector<DialogRef>;

class Dialog : public std::enable_shared_from_this<Dialog> {
public:
    // Starts closed; the subclass then creates its windows inside the rect.
    explicit Dialog(const DialogOptions& options = {});
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Computes the rect for the current window size and, when open, resizes the windows and the
    // close button. Subclasses write their windows' rectangles before calling this.
    virtual void resize();
    // Closes on a taken ACTION_ESCAPE, then updates the close button and the windows.
    virtual void update();
    // Closes on a press on the close button or, when enabled, outside the rect.
    virtual void mouseDown(kit::MouseEvent& event);
    virtual void mouseUp(kit::MouseEvent& event);
    virtual void mouseDrag(kit::MouseEvent& event);
    virtual void mouseMove(kit::MouseEvent& event);
    virtual void mouseWheel(kit::MouseEvent& event);
    virtual void mouseDoubleClick(kit::MouseEvent& event);
    // Closes on Escape. Every open dialog on the stack sees the same Escape, so one press closes
    // them all.
    virtual void keyDown(kit::KeyEvent& event);
    // Passed on, never marked handled.
    virtual void keyUp(kit::KeyEvent& event);
    // Darkens the whole application window, fills the rect, draws the windows and the close button.
    virtual void draw();
    virtual void drawOverlay();
    // A failure the program tells in full (postStatusInFull) while this dialog is the front open one,
    // where the user is looking. The status line tells it too; a dialog with a place for such a text
    // shows it there. Nothing by default.
    virtual void showNotice(const std::string& /*text*/) { BW_ASSERT_MAIN_THREAD(); }
    // Subclasses prepare their contents.
    virtual void onOpen() { BW_ASSERT_MAIN_THREAD(); }
    // Subclasses release what they hold, or ask to leave the stack.
    virtual void onClose() { BW_ASSERT_MAIN_THREAD(); }

    // Centres the rect in the application window (the minimum wins over the window's size).
    void updateRect();
    // Opens a dialog already on the stack: the system pointer returns, the close button loses any
    // hover look, then onOpen, resize and update.
    void open();
    // Pushes the dialog to the stack and opens it. The dialog must be owned by a shared reference
    // (std::bad_weak_ptr otherwise).
    void show();
    void close();

    bool isOpen() const { return BW_ON_MAIN_THREAD(showing); }
    const kit::Rect& getRect() const { return BW_ON_MAIN_THREAD(rect); }
    bool isRemoveFromStack() const { return BW_ON_MAIN_THREAD(removeFromStack); }
    void setRemoveFromStack(bool remove) { BW_ON_MAIN_THREAD(removeFromStack = remove); }
    bool isCloseButtonShown() const { return BW_ON_MAIN_THREAD(closeButtonShown); }
    void setCloseButtonShown(bool shown) { BW_ON_MAIN_THREAD(closeButtonShown = shown); }
    bool isCloseOnOutsideClick() const { return BW_ON_MAIN_THREAD(closeOnOutsideClick); }
    void setCloseOnOutsideClick(bool close) { BW_ON_MAIN_THREAD(closeOnOutsideClick = close); }
    const DialogCloseButton& getCloseButton() const { return BW_ON_MAIN_THREAD(closeButton); }
    const std::vector<std::shared_ptr<Window>>& getWindows() const { return BW_ON_MAIN_THREAD(windows); }

    // ---- the program-wide stack ----
    // Puts the dialog at the front; the others keep their order behind it.
    static void pushToStack(const DialogRef& dialog);
    // Drops the dialogs that asked to leave and returns a copy, newest first.
    static DialogList getStack();
    // Empties the stack (tests, and the end of the program).
    static void clearStack();
    // Front (newest) to back.
    static void updateAll(const DialogList& dialogs);
    static void resizeAll(const DialogList& dialogs);
    static void mouseMoveAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void mouseDragAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void mouseDownAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void mouseUpAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void mouseWheelAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void mouseDoubleClickAll(const DialogList& dialogs, kit::MouseEvent& event);
    static void keyDownAll(const DialogList& dialogs, kit::KeyEvent& event);
    static void keyUpAll(const DialogList& dialogs, kit::KeyEvent& event);
    // Back to front, so that the newest dialog ends on top.
    static void drawAll(const DialogList& dialogs);
    static void drawOverlayAll(const DialogList& dialogs);

protected:
    // The shade over the whole program window, the dialog's own rectangle in the fill colour, its
    // windows and its close button, in a viewport of the whole program window that the caller pops
    // after drawing anything of its own on top.
    void drawFrame(const kit::ColorA& fill);

    bool showing = false;  // see isOpen
    // The next getStack drops the dialog (dialogs made for one question set it in onClose).
    bool removeFromStack = false;
    kit::vec2 sizeFraction;
    kit::vec2 minSize;
    bool fixedWidth = false;
    bool fixedHeight = false;
    kit::Rect rect;
    // Made by the subclass; their rect pointers point at rectangles the subclass keeps inside rect.
    std::vector<std::shared_ptr<Window>> windows;
    DialogCloseButton closeButton;
    bool closeButtonShown = true;
    bool closeOnOutsideClick = true;
};

}  // namespace bw
