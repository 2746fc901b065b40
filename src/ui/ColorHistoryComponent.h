#pragma once
// The recent colours as a column (or row) of twelve swatches. A press on a swatch applies its colour
// to the edited colour and moves it to the front of the history; any mouse or key release that
// reaches the component adds the edited colour to the history when it changed since the last time,
// so a colour picked by dragging on the wheel or typed in a field joins the history on release.
//
// The edited colour belongs to the caller and must outlive the component. Main thread only.

#include "kit/Types.h"
#include "ui/UiComponent.h"

#include <memory>

namespace bw {

class ColorHistory;

struct ColorHistoryOptions {
    bool vertical = true;  // true: a column, cells stacked downwards; false: a row
    float width = 15;
    float height = 175;
    int horizontalAlign = 0;
    int verticalAlign = 0;
};

class ColorHistoryComponent : public UiComponent {
public:
    ColorHistoryComponent(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                          kit::Color* color, const ColorHistoryOptions& options);
    ~ColorHistoryComponent() override = default;

    void draw() override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseUp(kit::MouseEvent& e) override;
    void keyUp(kit::KeyEvent& e) override;

    // The cell of entry i (0 = newest): always a twelfth of the component.
    kit::Rect cellRect(size_t i) const;

private:
    void synchronise();

    kit::Color* color;
    kit::Color lastSynced{0, 0, 0};
    std::shared_ptr<ColorHistory> history;
    bool vertical;
};

}  // namespace bw
