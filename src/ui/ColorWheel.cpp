/*
 * Edits a colour in HSV. A shader draws a hue ring over the bounds, and inside it sits a triangle
 * whose corners are the pure hue, black and white, rotated so that the hue corner points at the
 * current hue. Presses and drags on the ring set the hue; in the triangle they set saturation and
 * value. Each such change sets colorPending, and update writes the colour back to the caller.
 * update also converts the colour back to HSV when it has changed elsewhere. Shift while dragging
 * on the ring snaps the hue to twelfths.
 */
#include "ui/ColorWheel.h"

#include "kit/Files.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/ColorUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bw {

namespace {
constexpr const char* VERTEX_RESOURCE = "../resources/glsl/default.vert";
constexpr const char* FRAGMENT_RESOURCE = "../resources/glsl/hueWheel.frag";
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float SIN_60 = 0.866025f;
// Floor for value and saturation, so the division by value below never divides by zero.
constexpr float MIN_CHANNEL = 0.0001f;

float cross(kit::vec2 a, kit::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

kit::vec2 closestOnSegment(kit::vec2 p, kit::vec2 a, kit::vec2 b) {
    const kit::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 <= 0) return a;
    // The projection parameter is clamped to the segment: p = (2, 5) on a = (0, 0), b = (4, 0)
    // gives t = 0.5 and the point (2, 0). A zero-length segment returns a.
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

float distance2(kit::vec2 a, kit::vec2 b) {
    const kit::vec2 d = a - b;
    return glm::dot(d, d);
}

bool isShiftKey(int code) {
    return code == kit::key::LeftShift || code == kit::key::RightShift;
}
}  // namespace

ColorWheel::ColorWheel(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, kit::Color* edited,
                       const ColorEditOptions& options)
    : UiComponent(parent, clip, off, options.horizontalAlign, options.verticalAlign),
      color(edited),
      side(options.width),
      showSwatch(options.showSwatch) {
    BW_ASSERT_MAIN_THREAD();
    ringProgram = kit::gl::Program::create(kit::loadResourceText(VERTEX_RESOURCE),
                                           kit::loadResourceText(FRAGMENT_RESOURCE));
    size = {0, 0, side, side};
    resize();
    synchronise();
}

ColorWheel::~ColorWheel() = default;

void ColorWheel::resize() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    // For a side of 175: outer radius 87.5, ring 14 thick, inner radius 73.5, and a triangle
    // corner radius of 73.5 − trunc(4.725) = 69.5.
    outerRadius = side / 2;
    thickness = 0.08f * side;
    innerRadius = outerRadius - thickness;
    center = position + kit::vec2(outerRadius, outerRadius);
    const float e = innerRadius - std::trunc(0.027f * side);
    triangleRadius = e;
    // Unrotated corners: hue at angle 0, black at −120° and white at +120°. rebuildMesh applies
    // the rotation by the hue angle, and unrotate undoes it.
    corners = {kit::vec2{e, 0}, kit::vec2{-0.5f * e, -SIN_60 * e}, kit::vec2{-0.5f * e, SIN_60 * e}};
    dirty = true;
    rebuildMesh();
    placeMarkers();
}

void ColorWheel::rebuildMesh() {
    BW_ASSERT_MAIN_THREAD();
    hueColor = kit::ColorA(utils::hsvToRgbSmooth(hue, 1, 1), 1);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (size_t i = 0; i < 3; ++i) {
        const kit::vec2 p = corners[i];
        rotatedCorners[i] = center + kit::vec2(p.x * c - p.y * s, p.y * c + p.x * s);
    }
    meshPositions = {rotatedCorners[0], rotatedCorners[1], rotatedCorners[2],
                     rotatedCorners[0], rotatedCorners[1], rotatedCorners[2]};
    // Six vertices give two passes over the same triangle. The first blends hue, black and white;
    // the second lays black at half opacity on the black corner, fading to none at the other two.
    meshColors = {hueColor, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}};
}

kit::vec2 ColorWheel::unrotate(kit::vec2 d) const {
    BW_ASSERT_MAIN_THREAD();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {d.x * c + d.y * s, d.y * c - d.x * s};
}

bool ColorWheel::insideTriangle(kit::vec2 q) const {
    BW_ASSERT_MAIN_THREAD();
    const auto& [a, b, c] = corners;
    // Zero counts with the positive side, so the edges belong to the triangle.
    const bool s1 = cross(b - a, q - a) >= 0;
    const bool s2 = cross(c - b, q - b) >= 0;
    const bool s3 = cross(a - c, q - c) >= 0;
    // Equal signs on all three edges mean inside, whichever way the corners wind.
    return s1 == s2 && s2 == s3;
}

void ColorWheel::hueFromPoint(kit::vec2 d, bool snap) {
    BW_ASSERT_MAIN_THREAD();
    angle = std::atan2(d.y, d.x);
    // atan2 gives −π to π: d = (0, −1) has angle −π/2 and hue −0.25, wrapped to 0.75. Snapping
    // rounds to twelfths, so 0.3 becomes 4/12, and the angle then follows the snapped hue.
    hue = angle / TWO_PI;
    if (hue < 0) hue += 1;
    if (snap) {
        hue = std::round(12 * hue) / 12;
        angle = TWO_PI * hue;
    }
    colorPending = true;
    rebuildMesh();
    placeMarkers();
    dirty = true;
}

void ColorWheel::saturationValueFromPoint(kit::vec2 d) {
    BW_ASSERT_MAIN_THREAD();
    kit::vec2 q = unrotate(d);
    const auto& [a, b, c] = corners;
    if (!insideTriangle(q)) {
        // The nearest point of the border; on equal distances the earlier edge wins.
        const kit::vec2 candidates[3] = {closestOnSegment(q, a, b), closestOnSegment(q, b, c),
                                         closestOnSegment(q, c, a)};
        kit::vec2 best = candidates[0];
        float bestDistance = distance2(q, best);
        for (size_t i = 1; i < 3; ++i) {
            const float dist = distance2(q, candidates[i]);
            if (dist < bestDistance) {
                best = candidates[i];
                bestDistance = dist;
            }
        }
        q = best;
    }
    // Barycentric weights: wB belongs to the black corner, wC to the white one, and the rest to
    // the hue corner. Value is 1 − wB, and saturation is the hue weight divided by value. The hue
    // corner gives value 1 and saturation 1; the white corner gives value 1 with saturation at the
    // floor.
    const float area = cross(b - a, c - a);
    const float wB = cross(q - a, c - a) / area;
    const float wC = cross(b - a, q - a) / area;
    value = std::clamp(1 - wB, MIN_CHANNEL, 1.0f);
    saturation = std::clamp((1 - wB - wC) / value, MIN_CHANNEL, 1.0f);
    colorPending = true;
    placeMarkers();
    dirty = true;
}

void ColorWheel::placeMarkers() {
    BW_ASSERT_MAIN_THREAD();
    ringMarkerPosition =
        center + ((innerRadius + outerRadius) / 2 - 1) * kit::vec2(std::cos(angle), std::sin(angle));
    const float s = std::clamp(saturation, 0.0f, 1.0f);
    const float d = std::clamp(1 - value, 0.0f, 1.0f);
    const auto& [hueCorner, blackCorner, whiteCorner] = rotatedCorners;
    // Inverse of that mapping: mix hue and white by saturation, then mix the result with black by
    // 1 − value.
    selectorPosition = (s * hueCorner + (1 - s) * whiteCorner) * (1 - d) + blackCorner * d;
}

void ColorWheel::synchronise() {
    BW_ASSERT_MAIN_THREAD();
    lastSynced = *color;
    utils::rgbToHsvCorrected(color->r, color->g, color->b, hue, saturation, value);
    angle = TWO_PI * hue;
    rebuildMesh();
    placeMarkers();
    dirty = true;
}

void ColorWheel::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    // A pending change is written and recorded first, so the comparison below does not take the
    // wheel's own write for an outside change. While the wheel is hidden, nothing is written.
    if (colorPending) {
        *color = utils::hsvToRgbSmooth(hue, saturation, value);
        lastSynced = *color;
        colorPending = false;
    }
    if (!(*color == lastSynced)) synchronise();
}

void ColorWheel::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    // What was drawn before must lie beneath the ring and the triangle.
    Draw::flush();
    {
        kit::gl::ScopedMatrices matrices;
        kit::gl::setMatrices(Draw::getMatrix(), kit::mat4(1.0f));
        kit::gl::ScopedBlend blend(true);
        kit::gl::ScopedDepth depth(false, false);
        {
            kit::gl::ScopedProgram used(*ringProgram);
            // The thickness matches the 0.08 × side used by resize, and the shader is told whether
            // Shift snapping is active.
            ringProgram->set("iThickness", 0.08f);
            ringProgram->set("iDiscreteColors", discrete);
            kit::gl::drawRect(bounds, {0, 1}, {1, 0});
        }
        kit::gl::drawTriangles(meshPositions, meshColors);
    }
    // Markers are drawn after the scoped GL state is restored, so they sit on top of the ring and
    // the triangle. Each is a white outline, a black ring and a fill.
    const float t = thickness;
    Draw::fillCircle(ringMarkerPosition, t / 2 + 1, {1, 1, 1, 1});
    Draw::fillCircle(ringMarkerPosition, t / 2, {0, 0, 0, 1});
    Draw::fillCircle(ringMarkerPosition, t / 2 - 1, hueColor);
    Draw::fillCircle(selectorPosition, 7, {1, 1, 1, 1});
    Draw::fillCircle(selectorPosition, 6, {0, 0, 0, 1});
    Draw::fillCircle(selectorPosition, 5, kit::ColorA(lastSynced, 1));
    if (showSwatch) Draw::fillCircle(bounds.upperLeft() + kit::vec2(15, 15), 15, kit::ColorA(lastSynced, 1));
}

void ColorWheel::mouseDown(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p(e.pos());
    if (e.handled() || !isVisible() || !inside(bounds, p)) return;
    const kit::vec2 d = p - center;
    pointerOffset = d;
    const float d2 = glm::dot(d, d);
    // A press within 6 points of the selector (36 is 6 squared) drags the triangle even just
    // outside it. The ring band allows 1 point of slack on each side.
    if (distance2(p, selectorPosition) < 36 || insideTriangle(unrotate(d))) {
        draggingTriangle = true;
        saturationValueFromPoint(d);
    } else if ((innerRadius - 1) * (innerRadius - 1) <= d2 && d2 <= (outerRadius + 1) * (outerRadius + 1)) {
        draggingRing = true;
        hueFromPoint(d, false);
        discrete = e.shift();
    }
}

void ColorWheel::mouseDrag(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (e.handled() || !isVisible()) return;
    pointerOffset = kit::vec2(e.pos()) - center;
    // Drags are not limited to the bounds, so a drag that leaves the wheel keeps changing the
    // colour.
    if (draggingRing) {
        hueFromPoint(pointerOffset, e.shift());
        discrete = e.shift();
    } else if (draggingTriangle) {
        saturationValueFromPoint(pointerOffset);
    }
}

void ColorWheel::mouseUp(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    draggingRing = draggingTriangle = discrete = false;
    dirty = true;
}

void ColorWheel::keyDown(kit::KeyEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    // Shift pressed during a ring drag only sets discrete; the hue snaps at the next drag move.
    if (e.handled() || !draggingRing) return;
    if (e.shift() || isShiftKey(e.code())) {
        discrete = true;
        dirty = true;
    }
}

void ColorWheel::keyUp(kit::KeyEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    // The release of Shift itself may still carry its own bit.
    if (!e.shift() || isShiftKey(e.code())) {
        discrete = false;
        dirty = true;
    }
}

}  // namespace bw
