#pragma once
// The hue-saturation-value picker of the colour editor: a hue ring drawn by a fragment shader and
// inside it a triangle with the pure hue, black and white at its corners, turned so that its hue
// corner points at the selected hue. Dragging on the ring picks the hue (with Shift one of twelve);
// dragging in the triangle picks saturation and value. The wheel edits its caller's colour in place,
// at most once per frame in update, and follows changes that others make to that colour.
//
// Hue runs clockwise on screen from the positive x axis, 0 to 1. The caller's colour must outlive
// the wheel. Main thread only, with the GL context of the window being drawn.

#include "kit/GlProgram.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/ColorEditOptions.h"
#include "ui/UiComponent.h"

#include <array>
#include <vector>

namespace bw {

class ColorWheel : public UiComponent {
public:
    // Builds the ring program; a shader that cannot be loaded or compiled raises the kit's error.
    ColorWheel(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, kit::Color* color,
               const ColorEditOptions& options);
    ~ColorWheel() override;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseDrag(kit::MouseEvent& e) override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseUp(kit::MouseEvent& e) override;
    void keyDown(kit::KeyEvent& e) override;
    void keyUp(kit::KeyEvent& e) override;

    float getHue() const { return BW_ON_MAIN_THREAD(hue); }
    float getSaturation() const { return BW_ON_MAIN_THREAD(saturation); }
    float getValue() const { return BW_ON_MAIN_THREAD(value); }
    float getAngle() const { return BW_ON_MAIN_THREAD(angle); }
    float getOuterRadius() const { return BW_ON_MAIN_THREAD(outerRadius); }
    float getInnerRadius() const { return BW_ON_MAIN_THREAD(innerRadius); }
    // The triangle's circumradius.
    float getTriangleRadius() const { return BW_ON_MAIN_THREAD(triangleRadius); }
    kit::vec2 getCenter() const { return BW_ON_MAIN_THREAD(center); }
    kit::vec2 getSelectorPosition() const { return BW_ON_MAIN_THREAD(selectorPosition); }
    kit::vec2 getRingMarkerPosition() const { return BW_ON_MAIN_THREAD(ringMarkerPosition); }
    // Absolute, turned by the hue: hue corner, black corner, white corner.
    const std::array<kit::vec2, 3>& getRotatedCorners() const { return BW_ON_MAIN_THREAD(rotatedCorners); }
    bool isDraggingRing() const { return BW_ON_MAIN_THREAD(draggingRing); }
    bool isDraggingTriangle() const { return BW_ON_MAIN_THREAD(draggingTriangle); }
    bool isDiscrete() const { return BW_ON_MAIN_THREAD(discrete); }

private:
    void rebuildMesh();
    void hueFromPoint(kit::vec2 d, bool snap);
    void saturationValueFromPoint(kit::vec2 d);
    void placeMarkers();
    void synchronise();
    // The offset from the centre turned back by the hue angle, where the triangle stands unturned.
    kit::vec2 unrotate(kit::vec2 d) const;
    bool insideTriangle(kit::vec2 q) const;

    kit::Color* color;
    kit::Color lastSynced{0, 0, 0};
    float side;
    bool showSwatch;
    float hue = 1, saturation = 1, value = 1;
    float angle = 0;  // radians
    float outerRadius = 0, thickness = 0, innerRadius = 0, triangleRadius = 0;
    kit::vec2 center{0, 0};
    std::array<kit::vec2, 3> corners{};  // relative to the centre, unturned
    std::array<kit::vec2, 3> rotatedCorners{};
    kit::ColorA hueColor{1, 0, 0, 1};
    kit::vec2 selectorPosition{0, 0};
    kit::vec2 ringMarkerPosition{0, 0};
    kit::vec2 pointerOffset{0, 0};
    bool colorPending = false;
    bool draggingRing = false;
    bool draggingTriangle = false;
    bool discrete = false;
    // Two triangles: the colours, then the darkening towards the black corner.
    std::vector<kit::vec2> meshPositions;
    std::vector<kit::ColorA> meshColors;
    kit::gl::ProgramRef ringProgram;
};

}  // namespace bw
