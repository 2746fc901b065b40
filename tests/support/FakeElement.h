#pragma once
// A small element kind for model tests. It carries a tag that clones keep (so a split's right part
// can be told apart), and either a free scale or, like the kinds with a fixed period, a period in
// ms that sets its column time and that setRepeats adjusts, as lock sizing expects.

#include <memory>
#include <optional>
#include <string>

#include "model/AbstractElement.h"

namespace bw::test {

class FakeElement : public AbstractElement {
public:
    explicit FakeElement(int32_t start = 0, int32_t end = 0, int tag = 0,
                         ElementType kind = ElementType::Solid)
        : AbstractElement(kind), tag(tag) {
        startTime = start;
        endTime = end;
        textureWidth = 16;
        textureHeight = 200;
        freshCopy = false;  // a real kind clears it once it has rendered its texture
    }

    static std::shared_ptr<FakeElement> make(int32_t start, int32_t end, int tag = 0) {
        return std::make_shared<FakeElement>(start, end, tag);
    }

    int tag = 0;
    double patternWidth = 10;  // columns
    double periodMs = 0;       // > 0: the pattern period fixes the column time
    int32_t imageId = -1;
    int setRepeatsCalls = 0;

    std::shared_ptr<AbstractElement> clone() const override {
        auto copy = std::make_shared<FakeElement>(*this);
        copy->freshCopy = false;
        return copy;
    }
    bool isLockSizing() const override { return lockSizing; }
    kit::gl::TextureRef getTexture() override {
        if (reinitPending || !fbo) createFbo();
        return fboTexture();
    }
    kit::Surface renderPattern(const DeviceType& d) override {
        kit::Surface s(static_cast<int>(patternWidth), d.resolution, false);
        s.fill({255, 128, 0, 255});
        return s;
    }
    std::string getZeqText(const std::string& channel) override { return "fake " + channel; }
    double getPatternWidth(const DeviceType&) override { return patternWidth; }
    double getScale(const DeviceType& d) override {
        if (periodMs > 0) scale = d.getScaleForColumnMicros(periodMs * 1000 / patternWidth, 1.0);
        return scale;
    }
    void setRepeats(double repeats, const DeviceType&) override {
        ++setRepeatsCalls;
        if (periodMs > 0 && repeats > 0) periodMs = getDuration() / repeats;
    }
    bool hasChanged() override {
        const bool times = refreshTimeSnapshots();
        const bool params = refreshSnapshot(tagSnapshot_, tag);
        return times || params;
    }
    int32_t getImageId() const override { return imageId; }

    // Test access to the frame buffer machinery.
    using AbstractElement::createFbo;
    using AbstractElement::fboTexture;
    using AbstractElement::textureWidth;

private:
    std::optional<int> tagSnapshot_;
};

inline std::shared_ptr<FakeElement> asFake(const std::shared_ptr<AbstractElement>& e) {
    return std::dynamic_pointer_cast<FakeElement>(e);
}

}  // namespace bw::test
