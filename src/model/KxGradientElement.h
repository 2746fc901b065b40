#pragma once
// A light element that blends from a start colour to an end colour across its whole length, once.
// Its column time follows its duration (256 columns span the element), so it always has exactly one
// repeat. KX1 props get a colour command and a fade over the duration.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init and setColors. getScale belongs to
// the column arithmetic of generator copies.

#include <memory>
#include <optional>
#include <string>

#include "kit/GlProgram.h"
#include "model/AbstractElement.h"

namespace bw {

class KxGradientElement : public AbstractElement {
public:
    static constexpr int PATTERN_WIDTH = 256;  // columns, also the texture width
    static constexpr int TEXTURE_HEIGHT = 200;

    // The default element colour to pink.
    KxGradientElement();
    // Channels outside 0..1 are clamped.
    KxGradientElement(const kit::Color& start, const kit::Color& end);

    static std::shared_ptr<KxGradientElement> getDefault();
    // The shared program of the gradient texture, built on first use (main thread, GL).
    static kit::gl::ProgramRef getShader();

    // Stores both colours (clamped to 0..1); the texture follows before it is next drawn.
    void setColors(const kit::Color& start, const kit::Color& end);

    std::shared_ptr<AbstractElement> clone() const override;
    kit::Color getColor() const override { return colorStart_; }
    kit::Color getColorEnd() const override { return colorEnd_; }
    void renderTexture() override;
    // A two-colour rectangle (start colour left, end colour right) at the alpha; no icons.
    void draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) override;
    // The same at a point; greyed elements are blended towards their luma and drawn opaque.
    void drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d, float alpha,
                float grayscale) override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return PATTERN_WIDTH; }
    // The scale at which 256 columns last the element's duration; stored in `scale`.
    double getScale(const DeviceType& d) override;
    bool hasChanged() override;

private:
    KxGradientElement(const KxGradientElement&) = default;
    void init();

    kit::Color colorStart_;
    kit::Color colorEnd_;
    std::optional<kit::Color> colorStartSnapshot_;
    std::optional<kit::Color> colorEndSnapshot_;
};

}  // namespace bw
