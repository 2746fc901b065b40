#pragma once
// Shared fixture of the renderer tests: an initialised Draw drawing into a 256 × 256 off-screen
// buffer, a recorder of the batches it submits, and helpers that read the result back.

#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "support/GlFixture.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"

#include <memory>
#include <vector>

namespace bw::test {

class DrawFixture : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        Draw::resetStats();
        DrawRealtime::resetStats();
        Draw::setBatchObserver([this](const DrawBatchInfo& b) { batches.push_back(b); });
        fbo = kit::gl::Fbo::create(WIDTH, HEIGHT);
        scopedFbo = std::make_unique<kit::gl::ScopedFbo>(*fbo);
        pushWindowViewport();
        Draw::clear({0, 0, 0});
    }

    void TearDown() override {
        Draw::flush();
        DrawRealtime::flush();
        while (Draw::getViewportSize() != kit::vec2(0, 0)) Draw::popViewport();
        if (Draw::getContentScale() != 1) {
            Draw::setContentScale(1);
            Draw::clearFontCache();
        }
        Draw::setBatchObserver({});
        scopedFbo.reset();
        fbo.reset();
    }

    // The whole buffer as a viewport in points at the current content scale.
    static void pushWindowViewport() {
        const float s = Draw::getContentScale();
        Draw::pushViewport({WIDTH / s, HEIGHT / s}, {0, 0});
    }

    // Flushes and reads the buffer back, top row first.
    kit::Surface render() {
        Draw::flush();
        return fbo->texture()->read();
    }

    static bool lit(const kit::Surface& s, int x, int y) {
        const auto p = s.pixel(x, y);
        return p[0] > 0 || p[1] > 0 || p[2] > 0;
    }

    // The pixels that differ between what was drawn and a predicate of the expected coverage.
    template <class Expected>
    static int mismatches(const kit::Surface& s, Expected expected) {
        int count = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (lit(s, x, y) != expected(x, y)) ++count;
        return count;
    }

    // The smallest pixel area holding every lit pixel.
    static kit::Area litBounds(const kit::Surface& s) {
        kit::Area a{s.width(), s.height(), 0, 0};
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (lit(s, x, y))
                    a = {std::min(a.x1, x), std::min(a.y1, y), std::max(a.x2, x + 1), std::max(a.y2, y + 1)};
        return a;
    }

    static kit::gl::TextureRef solidTexture(kit::Surface::Pixel p) {
        kit::Surface s(1, 1, true);
        s.fill(p);
        return kit::gl::Texture::create(s);
    }

    std::vector<DrawBatchInfo> batches;
    kit::gl::FboRef fbo;
    std::unique_ptr<kit::gl::ScopedFbo> scopedFbo;
};

}  // namespace bw::test
