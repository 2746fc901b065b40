#pragma once
// A light element that sweeps the hue once around the circle per period, starting at the hue of its
// colour and keeping that colour's saturation and value (read through the props' colour correction
// curve). One pattern period is 600 columns lasting exactly the period. KX1 props get fades between
// six hue steps per period. Lock sizing keeps the number of periods when an end moves.
//
// `period` is public because the rainbow option panel writes it directly; the constructor and
// setPeriod hold it at element::MIN_PERIOD_MS or above, and the Zeq text and the column time use at
// least that minimum whatever was written, so they never divide by zero.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init, setColor and setPeriod. getScale
// belongs to the column arithmetic of generator copies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/GlProgram.h"
#include "model/AbstractElement.h"

namespace bw {

class KxRainbowElement : public AbstractElement {
public:
    static constexpr int PATTERN_WIDTH = 600;  // columns, also the texture width
    static constexpr int TEXTURE_HEIGHT = 200;
    static constexpr int32_t DEFAULT_PERIOD = 1000;  // ms

    int32_t period = DEFAULT_PERIOD;  // ms for one full hue circle

    // The default element colour, period 1000 ms.
    KxRainbowElement();
    // Colour channels are clamped to 0..1 and the period to element::MIN_PERIOD_MS or above.
    KxRainbowElement(const kit::Color& color, int32_t period);

    static std::shared_ptr<KxRainbowElement> getDefault();
    // The shared program of the rainbow texture (also the hue strip of the rainbow options), built
    // on first use (main thread, GL).
    static kit::gl::ProgramRef getShader();

    // Sets the texture size and the colour (also a clone's first getTexture); the texture is
    // rendered when first drawn.
    void init();
    // Stores the colour (clamped to 0..1) and derives the hue offset, saturation and value from it;
    // the texture follows before it is next drawn.
    void setColor(const kit::Color& color);
    // Stores the period (held at the minimum); no redraw, the texture does not depend on it.
    void setPeriod(int32_t periodMs);
    // Hue, saturation and value of the colour through the correction curve.
    kit::vec3 getHsv() const;
    kit::Color getStartColor() const { return colorStart_; }

    std::shared_ptr<AbstractElement> clone() const override;
    bool isLockSizing() const override { return lockSizing; }
    void renderTexture() override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return PATTERN_WIDTH; }
    // The scale at which 600 columns last one period; stored in `scale`.
    double getScale(const DeviceType& d) override;
    // Sets the period so that `repeats` periods fill the element (10 ms to 60 s); nothing on a
    // fresh copy.
    void setRepeats(double repeats, const DeviceType& d) override;
    bool hasChanged() override;

private:
    KxRainbowElement(const KxRainbowElement&) = default;

    kit::Color colorStart_;
    float hueOffset_ = 0;
    float saturation_ = 1;
    float value_ = 1;
    std::optional<kit::Color> colorSnapshot_;
    std::optional<int32_t> periodSnapshot_;
};

}  // namespace bw
