#pragma once
// A light element that shows one colour for its whole length. KX1 props get one colour command;
// the image props get a pattern of one column, shown at the prop's scale-one column time whatever
// the element's scale is.
//
// Threads as AbstractElement says. The set-up calls, which the thread that made the element may make until
// the main thread takes it, are the constructors, clone, setTimes, init and setColor.

#include <memory>
#include <optional>
#include <string>

#include "model/AbstractElement.h"

namespace bw {

class KxSolidElement : public AbstractElement {
public:
    static constexpr int TEXTURE_WIDTH = 256;
    static constexpr int TEXTURE_HEIGHT = 200;

    // The default element colour.
    KxSolidElement();
    // Channels outside 0..1 are clamped.
    explicit KxSolidElement(const kit::Color& color);

    // The shared default element of the option panels and the colour library: the same object while
    // anybody holds it, a new one afterwards.
    static std::shared_ptr<KxSolidElement> getDefault();

    // Stores the colour (clamped to 0..1); the texture takes it before it is next drawn. A clone
    // has its own frame buffer, so its source keeps its texture.
    void setColor(const kit::Color& color);

    std::shared_ptr<AbstractElement> clone() const override;
    kit::Color getColor() const override { return color_; }
    kit::Color getColorEnd() const override { return color_; }
    void renderTexture() override;
    // A plain colour rectangle: no texture, no realtime path, no icons.
    void draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    double getPatternWidth(const DeviceType&) override { return 1; }
    double getScaleMicros(const DeviceType& d) override { return d.getScaleOne(); }
    double getLimitedScaleMicros(const DeviceType& d) override { return d.getScaleOne(); }
    bool hasChanged() override;

private:
    KxSolidElement(const KxSolidElement&) = default;
    // Texture size and colour snapshot; on construction and on a clone's first texture.
    void init();

    kit::Color color_;
    // The colour as seen by the last hasChanged or init.
    std::optional<kit::Color> colorSnapshot_;
};

}  // namespace bw
