#pragma once
// The colour control of the element option panels: a colour wheel, the column of recent colours and
// three fields showing red, green and blue as whole numbers 0 to 255, all editing the caller's colour
// in place. Each part notices the others' changes at its next update; a colour changed on the wheel
// or in a field joins the recent colours on the next mouse or key release anywhere in the panel,
// because the editor passes every event to all its children.
//
// The editor offers no callback: the owner watches its colour each frame. The colour must outlive
// the editor. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/ColorEditOptions.h"
#include "ui/UiComponent.h"

#include <memory>
#include <vector>

namespace bw {

class ColorHistoryComponent;
class ColorWheel;
class TextArrayColor;

class ColorEdit : public UiComponent {
public:
    // Computes no position: the owner's first resize places the editor and its children.
    ColorEdit(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, kit::Color* color,
              const ColorEditOptions& options);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& e) override;
    void mouseDrag(kit::MouseEvent& e) override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseUp(kit::MouseEvent& e) override;
    void mouseWheel(kit::MouseEvent& e) override;
    void mouseDoubleClick(kit::MouseEvent& e) override;
    void keyDown(kit::KeyEvent& e) override;
    void keyUp(kit::KeyEvent& e) override;
    bool needsRedraw() override;

    const std::shared_ptr<ColorWheel>& getWheel() const { return BW_ON_MAIN_THREAD(wheel); }
    const std::shared_ptr<ColorHistoryComponent>& getSwatches() const { return BW_ON_MAIN_THREAD(swatches); }
    const std::shared_ptr<TextArrayColor>& getRedField() const { return BW_ON_MAIN_THREAD(red); }
    const std::shared_ptr<TextArrayColor>& getGreenField() const { return BW_ON_MAIN_THREAD(green); }
    const std::shared_ptr<TextArrayColor>& getBlueField() const { return BW_ON_MAIN_THREAD(blue); }

private:
    std::shared_ptr<ColorWheel> wheel;
    std::shared_ptr<TextArrayColor> red;
    std::shared_ptr<TextArrayColor> green;
    std::shared_ptr<TextArrayColor> blue;
    std::shared_ptr<ColorHistoryComponent> swatches;
    // Swatches, wheel, blue, green, red: the order in which they receive everything.
    std::vector<std::shared_ptr<UiComponent>> children;
};

}  // namespace bw
