#pragma once
// A light element that repeats a fixed pulse: 24 columns of 1 ms (black, a white flash at columns
// 10 and 11, the pulse colour at columns 22 and 23) followed by black up to the end of its period.
// The dark rest of the period is the base's `spacing`, kept equal to period − 24. KX1 props get a
// loop of four colour commands over the whole element.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init, setPeriod and setColor. getScale
// belongs to the column arithmetic of generator copies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/AbstractElement.h"

namespace bw {

class KxPulseElement : public AbstractElement {
public:
    static constexpr int PATTERN_WIDTH = 24;  // columns, also the texture width
    static constexpr int TEXTURE_HEIGHT = 200;
    static constexpr int32_t MIN_PERIOD = 24;      // ms: the pulse itself
    static constexpr int32_t DEFAULT_PERIOD = 30;  // ms
    static constexpr double COLUMN_MICROS = 1000;  // every column lasts 1 ms on every prop

    // The default element colour, period 30 ms.
    KxPulseElement();
    // Colour channels are clamped to 0..1. A period below 24 raises std::invalid_argument.
    KxPulseElement(const kit::Color& color, int32_t period);

    static std::shared_ptr<KxPulseElement> getDefault();

    // Sets the texture size and takes the snapshots; the texture is rendered when first drawn.
    void init();

    // period = p and spacing = p − 24. Raises std::invalid_argument "Period must be >= 24." for p
    // below 24 and then changes nothing. The texture does not depend on the period.
    void setPeriod(int32_t period);
    // Stores the colour (clamped to 0..1); the texture follows before it is next drawn.
    void setColor(const kit::Color& color);
    int32_t getPeriod() const { return period_; }

    std::shared_ptr<AbstractElement> clone() const override;
    kit::Color getColor() const override { return color_; }
    kit::Color getColorEnd() const override { return color_; }
    void renderTexture() override;
    // The texture is tiled at half the density of the other kinds (the pulse is short); no icons.
    void draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) override;
    void drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d, float alpha,
                float grayscale) override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return PATTERN_WIDTH; }
    // The scale at which a column lasts 1 ms; stored in `scale`.
    double getScale(const DeviceType& d) override;
    bool hasChanged() override;

private:
    KxPulseElement(const KxPulseElement&) = default;
    // The tiled source area of a rectangle: half the density of the other kinds.
    static kit::Rect halfDensitySource(const kit::Rect& r);

    kit::Color color_;
    int32_t period_ = DEFAULT_PERIOD;
    std::optional<kit::Color> colorSnapshot_;
    std::optional<int32_t> periodSnapshot_;
};

}  // namespace bw
