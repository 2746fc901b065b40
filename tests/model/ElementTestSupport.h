/*
 * RecordingPainter implements ModelPainter by appending one Call per draw request to calls. A test
 * can then draw an element and inspect the kinds, rectangles, alphas and texture presence it asked
 * for; stroked outlines are not recorded. PainterScope makes such a painter the model painter and
 * sets globZoom for its lifetime, so it must exist before the element draws and stay alive until
 * calls is read. The free helpers compare surface pixels by their first three channels only.
 */
#pragma once
// Shared pieces of the element kind tests: a painter that records what an element draws, a scope
// that installs it, and pixel helpers for pattern surfaces and textures.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/Globals.h"
#include "kit/Surface.h"
#include "model/ModelPainter.h"

namespace bw::test {

class RecordingPainter : public ModelPainter {
public:
    // Fields that a kind does not use keep their zero or default values. For fills and gradients,
    // alpha holds the left or fill colour's own alpha.
    struct Call {
        enum Kind { FillRect, Gradient, TextureArea, Realtime, Icon } kind;
        kit::Rect rect;
        kit::Rect source;   // texture areas
        kit::ColorA color;  // fills; the left colour of gradients
        float grayscale = 0;
        float alpha = 0;
        float repeats = 0;  // realtime draws
        bool hasTexture = false;
        kit::ColorA colorRight{};          // gradients
        ModelIcon icon = ModelIcon::Lock;  // icons
    };
    std::vector<Call> calls;

    kit::vec2 windowSize() const override { return {1000, 600}; }
    void fillRect(const kit::Rect& rect, const kit::ColorA& color) override {
        calls.push_back({Call::FillRect, rect, {}, color, 0, color.a, 0, false});
    }
    void fillRectGradient(const kit::Rect& rect, const kit::ColorA& left, const kit::ColorA& right) override {
        Call call{Call::Gradient, rect, {}, left, 0, left.a, 0, false};
        call.colorRight = right;
        calls.push_back(call);
    }
    // Outlines are dropped, so neither calls nor count() ever sees them.
    void strokeRectInside(const kit::Rect&, const kit::ColorA&, float) override {}
    void drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect, const kit::Rect& source,
                         float grayscale, float alpha) override {
        // Only whether a texture was passed is kept, so tests can check for a null texture without
        // holding GL objects.
        calls.push_back({Call::TextureArea, rect, source, {}, grayscale, alpha, 0, texture != nullptr});
    }
    void drawRealtime(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats, float, float,
                      float alpha, float grayscale) override {
        calls.push_back({Call::Realtime, rect, {}, {}, grayscale, alpha, repeats, texture != nullptr});
    }
    void drawIcon(ModelIcon icon, const kit::Rect& rect, float alpha) override {
        Call call{Call::Icon, rect, {}, {}, 0, alpha, 0, false};
        call.icon = icon;
        calls.push_back(call);
    }
    // Each matching call adds the bool as 0 or 1.
    int count(Call::Kind kind) const {
        int n = 0;
        for (const Call& c : calls) n += c.kind == kind;
        return n;
    }
};

// Installs a recording painter and a fixed zoom (0.1 px/ms) for the scope.
class PainterScope {
public:
    // savedZoom_ is read from globZoom before the body overwrites it, which is what lets the
    // destructor put the old zoom back.
    PainterScope() : painter(std::make_shared<RecordingPainter>()), savedZoom_(globZoom) {
        setModelPainter(painter);
        globZoom = 0.1f;
    }
    // The painter is cleared rather than restored to an earlier one, and globRealtimeDisplay is
    // set to 2 whatever it held before the scope.
    ~PainterScope() {
        setModelPainter(nullptr);
        globZoom = savedZoom_;
        globRealtimeDisplay = 2;
    }
    // A copy would run a second destructor that clears the painter and restores the zoom again.
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;

    std::shared_ptr<RecordingPainter> painter;

private:
    float savedZoom_;
};

using Rgb = std::array<int, 3>;

// The alpha channel is dropped, so surfaces with and without alpha compare alike.
inline Rgb rgbAt(const kit::Surface& s, int x, int y) {
    const kit::Surface::Pixel p = s.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Every row of column x holds the same pixel.
inline bool columnIsUniform(const kit::Surface& s, int x) {
    // The loop starts at row 1 because every row is compared with row 0, so a surface of height 0
    // or 1 counts as uniform.
    for (int y = 1; y < s.height(); ++y) {
        if (s.pixel(x, y) != s.pixel(x, 0)) return false;
    }
    return true;
}

// Passes when each channel differs by at most tolerance: {127, 0, 0} is near {128, 1, 0} at
// tolerance 1.
inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

}  // namespace bw::test
