#pragma once
// Value types shared by the kit and the program: vectors and matrices from glm, rectangles in
// floats and in whole pixels, and colours with exact float comparison.

#include <glm/glm.hpp>

namespace kit {

using glm::ivec2;
using glm::mat4;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// A rectangle in floats given by two corners. The corners are kept as given (never reordered), so a
// rectangle may have a negative width or height.
struct Rect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    constexpr Rect() = default;
    constexpr Rect(float ax1, float ay1, float ax2, float ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
    constexpr Rect(vec2 a, vec2 b) : x1(a.x), y1(a.y), x2(b.x), y2(b.y) {}

    constexpr float width() const { return x2 - x1; }
    constexpr float height() const { return y2 - y1; }
    constexpr vec2 size() const { return {x2 - x1, y2 - y1}; }
    constexpr vec2 upperLeft() const { return {x1, y1}; }
    constexpr vec2 lowerRight() const { return {x2, y2}; }
    constexpr vec2 center() const { return {(x1 + x2) * 0.5f, (y1 + y2) * 0.5f}; }
    constexpr bool contains(vec2 p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
    constexpr Rect offset(vec2 d) const { return {x1 + d.x, y1 + d.y, x2 + d.x, y2 + d.y}; }
    bool operator==(const Rect&) const = default;
};

// A rectangle of whole pixels, x2 and y2 exclusive (texel areas, display bounds, scissor boxes).
struct Area {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    constexpr Area() = default;
    constexpr Area(int ax1, int ay1, int ax2, int ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {}
    constexpr Area(ivec2 a, ivec2 b) : x1(a.x), y1(a.y), x2(b.x), y2(b.y) {}

    constexpr int width() const { return x2 - x1; }
    constexpr int height() const { return y2 - y1; }
    constexpr ivec2 size() const { return {x2 - x1, y2 - y1}; }
    constexpr ivec2 upperLeft() const { return {x1, y1}; }
    constexpr bool contains(ivec2 p) const { return p.x >= x1 && p.x < x2 && p.y >= y1 && p.y < y2; }
    bool operator==(const Area&) const = default;
};

// An RGB colour, channels 0 to 1. Equality is exact float equality.
struct Color {
    float r = 0, g = 0, b = 0;

    constexpr Color() = default;
    constexpr Color(float ar, float ag, float ab) : r(ar), g(ag), b(ab) {}
    bool operator==(const Color&) const = default;
};

// An RGBA colour, channels 0 to 1. Equality is exact float equality.
struct ColorA {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr ColorA() = default;
    constexpr ColorA(float ar, float ag, float ab, float aa = 1) : r(ar), g(ag), b(ab), a(aa) {}
    constexpr ColorA(const Color& c, float aa = 1) : r(c.r), g(c.g), b(c.b), a(aa) {}
    constexpr explicit operator Color() const { return {r, g, b}; }
    constexpr vec4 toVec4() const { return {r, g, b, a}; }
    bool operator==(const ColorA&) const = default;
};

}  // namespace kit
