#pragma once
// A light element that shows a dotted line: one column of its colour, one dark column, then
// `spacing` more dark columns, every column lasting 1 ms on every prop. KX1 props get a loop of two
// colour commands over the whole element. The dots option panel writes `spacing` directly.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init and setColor. getScale belongs to the
// column arithmetic of generator copies.

#include <memory>
#include <optional>
#include <string>

#include "model/AbstractElement.h"

namespace bw {

class KxDotsElement : public AbstractElement {
public:
    static constexpr int PATTERN_WIDTH = 2;  // columns, also the texture width
    static constexpr int TEXTURE_HEIGHT = 200;
    static constexpr double COLUMN_MICROS = 1000;  // every column lasts 1 ms on every prop

    // The default element colour, spacing 0.
    KxDotsElement();
    // Colour channels are clamped to 0..1; a negative (or NaN) spacing reads as 0, since the
    // period of 2 + spacing columns must stay positive.
    KxDotsElement(const kit::Color& color, double spacing);

    static std::shared_ptr<KxDotsElement> getDefault();

    // Sets the texture size and takes the snapshots; the texture is rendered when first drawn.
    void init();
    // Stores the colour (clamped to 0..1); the texture follows before it is next drawn.
    void setColor(const kit::Color& color);

    std::shared_ptr<AbstractElement> clone() const override;
    kit::Color getColor() const override { return color_; }
    kit::Color getColorEnd() const override { return color_; }
    void renderTexture() override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return PATTERN_WIDTH; }
    // The scale at which a column lasts 1 ms; stored in `scale`.
    double getScale(const DeviceType& d) override;
    bool hasChanged() override;

private:
    KxDotsElement(const KxDotsElement&) = default;

    kit::Color color_;
    std::optional<kit::Color> colorSnapshot_;
    std::optional<double> spacingSnapshot_;
};

}  // namespace bw
