#pragma once
// A light element that alternates two colours: in every period the start colour shows for `ratio`
// percent of the period and the end colour for the rest. One pattern period is 100 columns lasting
// exactly the period. KX1 props get a loop of two colour commands plus the partial last period.
// Lock sizing keeps the number of periods when an end moves (the period changes instead).
//
// Periods are held at element::MIN_PERIOD_MS or above (constructor and setters), so the Zeq text
// and the column time never divide by zero. The texture is rendered on the next getTexture after a
// change.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init, setParams, setColorStart,
// setColorEnd, setRatio and setPeriod. getScale belongs to the column arithmetic of generator copies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/AbstractElement.h"

namespace bw {

class KxFlashElement : public AbstractElement {
public:
    static constexpr int PATTERN_WIDTH = 100;  // columns, also the texture width
    static constexpr int TEXTURE_HEIGHT = 200;
    static constexpr int32_t DEFAULT_RATIO = 50;    // percent
    static constexpr int32_t DEFAULT_PERIOD = 100;  // ms

    // The default element colour flashing against black, ratio 50, period 100 ms.
    KxFlashElement();
    // Colour channels are clamped to 0..1 and the period to element::MIN_PERIOD_MS or above.
    KxFlashElement(const kit::Color& start, const kit::Color& end, int32_t ratio, int32_t period);

    static std::shared_ptr<KxFlashElement> getDefault();

    // Sets the texture size and takes the colour snapshots; the texture is rendered by the next
    // getTexture.
    void init();

    // Setters store their values (colours clamped to 0..1, the period to the minimum) and mark the
    // texture for rendering at the next getTexture.
    void setParams(const kit::Color& start, const kit::Color& end, int32_t ratio, int32_t period);
    void setColorStart(const kit::Color& color);
    void setColorEnd(const kit::Color& color);
    void setRatio(int32_t ratio);
    void setPeriod(int32_t period);

    // The two colours as stored (getColor and getColorEnd both give the start colour).
    kit::Color getStartColor() const { return colorStart_; }
    kit::Color getEndColor() const { return colorEnd_; }
    int32_t getRatio() const { return ratio_; }
    int32_t getPeriod() const { return period_; }

    std::shared_ptr<AbstractElement> clone() const override;
    bool isLockSizing() const override { return lockSizing; }
    kit::Color getColor() const override { return colorStart_; }
    kit::Color getColorEnd() const override { return colorStart_; }
    void renderTexture() override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return PATTERN_WIDTH; }
    // The scale at which 100 columns last one period; stored in `scale`.
    double getScale(const DeviceType& d) override;
    // Sets the period so that `repeats` periods fill the element (10 ms to 60 s); nothing on a
    // fresh copy.
    void setRepeats(double repeats, const DeviceType& d) override;
    bool hasChanged() override;

private:
    KxFlashElement(const KxFlashElement&) = default;
    // The texture is rendered again before it is next drawn.
    void prepareChange();

    kit::Color colorStart_;
    kit::Color colorEnd_;
    int32_t ratio_ = DEFAULT_RATIO;
    int32_t period_ = DEFAULT_PERIOD;
    std::optional<kit::Color> colorStartSnapshot_;
    std::optional<kit::Color> colorEndSnapshot_;
    std::optional<int32_t> ratioSnapshot_;
    std::optional<int32_t> periodSnapshot_;
};

}  // namespace bw
