#pragma once
// A percentage bound to an owner's int, shown as a ring (drawn by its own fragment shader) whose
// filled part grows clockwise from twelve o'clock, with the value and "%" in its centre. A negative
// value hides it entirely.
//
// The ring is drawn at once, not batched: drawing flushes the 2-D batch first, so that everything
// drawn before lies beneath the ring, and the text goes into the batch after it. The ring uses
// Draw's current view, so it lines up with the text wherever the circle is drawn, and it is blended
// by its alpha.
//
// Main thread only; built and drawn with the GL context current (a shader that fails to compile or
// link raises the kit's GlslError out of the constructor). The int belongs to the owner, who
// outlives the circle.

#include "kit/GlProgram.h"
#include "ui/UiComponent.h"

namespace bw {

struct ProgressCircleOptions {
    kit::Color textColor{1, 1, 1};
    kit::Color fullColor{0, 0.63f, 1};
    kit::Color emptyColor{0.08f, 0.08f, 0.08f};
    int horizontalAlign = 0;  // 0 left, 1 right, 2 centre
    int verticalAlign = 0;    // 0 top, 1 bottom, 2 middle
    float size = 100;         // points: width and height
    float fontSize = 20;
};

class ProgressCircle : public UiComponent {
public:
    static constexpr float THICKNESS = 0.07f;

    ProgressCircle(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                   const int* percent, const ProgressCircleOptions& options);
    ~ProgressCircle() override = default;

    void update() override;
    void draw() override;

    // The value with a percent sign, as shown in the centre.
    static std::string valueText(int percent);
    // Baseline start of the value text within the bounds.
    kit::vec2 textPosition(const std::string& text) const;

private:
    const int* percent;
    int lastSeen = -1;
    kit::Color textColor;
    kit::Color fullColor;
    kit::Color emptyColor;
    float fontSize;
    kit::gl::ProgramRef program;
};

}  // namespace bw
