#pragma once
// The clickable rectangle of the toolkit: a background in its normal, hover or pressed colour, an
// optional text and a tooltip. The action runs on the press of the left button, not on the release:
// it pushes an action id, calls a callback, or calls a callback with the button's id. A button may
// be bound to an owner's bool that makes it inert (grey text, no presses) while true, and to an
// owner's string that holds a status text while the pointer is over the button.
//
// Buttons take no keys: keys for the same commands come from the shortcut table. Pointer positions
// are tested with every edge counted as inside.
//
// Main thread only. The bound bool and string belong to the owner, who outlives the button.

#include "kit/ThreadCheck.h"
#include "ui/ButtonOptions.h"
#include "ui/TextLabel.h"
#include "ui/UiComponent.h"

#include <functional>
#include <string>

namespace bw {

class Button : public UiComponent {
public:
    using Callback = std::function<void()>;
    using IdCallback = std::function<void(int)>;

    // Pushes the action id.
    Button(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, kit::vec2 offset,
           const ButtonOptions& options);
    // Calls the callback.
    Button(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback, kit::vec2 offset,
           const ButtonOptions& options);
    // Calls the callback; inert while *disabledFlag is true.
    Button(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback callback, kit::vec2 offset,
           bool* disabledFlag, const ButtonOptions& options);
    // Calls the callback with the id.
    Button(const kit::Rect* parentRect, const kit::Rect* clipRect, IdCallback callback, int id,
           kit::vec2 offset, const ButtonOptions& options);
    ~Button() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    // Hides (and so disables) the button and takes back its status text.
    void hide() override;

    // While the pointer is over the button, *target holds the text; it is emptied when the pointer
    // leaves or the button hides. An empty text leaves the target alone.
    void setHoverText(std::string* target, const std::string& text);

    const kit::ColorA& getCurrentBackground() const { return BW_ON_MAIN_THREAD(currentBackground); }
    const kit::ColorA& getCurrentTextColor() const { return BW_ON_MAIN_THREAD(currentTextColor); }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }
    bool isPressed() const { return BW_ON_MAIN_THREAD(pressed); }
    kit::vec2 getTextPosition() const { return BW_ON_MAIN_THREAD(textPosition); }
    const TextLabel& getLabel() const { return BW_ON_MAIN_THREAD(label); }
    int getId() const { return BW_ON_MAIN_THREAD(id); }
    bool isInert() const { return BW_ON_MAIN_THREAD(hasDisabledFlag && disabledFlag && *disabledFlag); }

protected:
    // Runs the button's action: the callback, else the id callback, else the action id. A button
    // made with an empty callback and no action id does nothing.
    void runAction();

    kit::ColorA currentBackground;
    kit::ColorA currentTextColor;
    bool hovered = false;
    bool pressed = false;
    kit::ColorA lastDrawnBackground;
    kit::ColorA lastDrawnTextColor;
    kit::ColorA normalColor;
    kit::ColorA pressedColor;
    kit::ColorA hoverColor;
    kit::ColorA textColor;
    TextLabel label;
    std::string tooltip;
    kit::vec2 textPosition{0, 0};  // absolute baseline start, set by resize
    int textAlign = 2;
    int actionId = -1;
    int id = -1;
    Callback callback;
    bool hasCallback = false;
    IdCallback idCallback;
    bool hasIdCallback = false;
    bool* disabledFlag = nullptr;
    bool hasDisabledFlag = false;
    std::string* statusTarget = nullptr;
    std::string hoverText;

private:
    void applyOptions(const ButtonOptions& options);
};

}  // namespace bw
