#pragma once
// A labelled on/off control bound to an owner's bool: a 16 × 16 box (an image toggle showing the
// "on" or "off" picture) and a text beside it, the box at the right end (box alignment 1) or at the
// left end (any other value). A press on the box (left button) or on the text (any button) flips
// the bool, and every press inside the check box then calls the listeners with the bool's value.
//
// The bool stays the owner's: the check box reads it every frame, so a value changed elsewhere
// shows at the next frame (without calling the listeners).
//
// Main thread only. The bool belongs to the owner, who outlives the check box.

#include "kit/ThreadCheck.h"
#include "ui/ImgToggle.h"
#include "ui/UiComponent.h"

#include <functional>
#include <string>
#include <vector>

namespace bw {

struct CheckBoxOptions {
    std::string label;
    std::string tooltip;
    int gap = 8;  // points between text and box
    int horizontalAlign = 0;
    int verticalAlign = 0;
    int boxAlign = 1;  // 1: box at the right end; any other value: at the left end
    kit::ColorA boxBackgroundColor{0.159f, 0.159f, 0.159f, 1};
    kit::ColorA boxPressedColor{0.442f, 0.442f, 0.458f, 1};
    kit::ColorA boxHoverColor{0.2421f, 0.2421f, 0.2578f, 1};
    kit::ColorA textColor{1, 1, 1, 1};
};

class CheckBox : public UiComponent {
public:
    static constexpr float BOX_SIZE = 16;

    using Listener = std::function<void(kit::MouseEvent event, bool value)>;

    CheckBox(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, bool* value,
             const CheckBoxOptions& options);
    ~CheckBox() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    bool needsRedraw() override;

    void addListener(Listener listener);

    const ImgToggle& getBox() const { return BW_ON_MAIN_THREAD(box); }
    float getLabelWidth() const { return BW_ON_MAIN_THREAD(labelWidth); }
    // Baseline start of the label.
    kit::vec2 getTextPosition() const;

private:
    bool boxAtRight() const { return BW_ON_MAIN_THREAD(options.boxAlign == 1); }

    CheckBoxOptions options;
    float labelWidth = 0;
    bool* value;
    bool lastSeen = false;
    ImgToggle box;
    std::vector<Listener> listeners;
};

}  // namespace bw
