#pragma once
// A light element that plays a picture of the project's image store column by column: the image
// props show it as a persistence-of-vision picture, its height fitted to the LED column. It carries
// sizing (scale, spacing, lock sizing, the picture's pixels at their own size, vertical repeat),
// transformations (flips, mirrors, top and bottom offsets) and colour adjustments (contrast,
// brightness, saturation, hue shift, recolouring). The timeline shows it through an adjustment
// shader; the pattern for a prop is computed on plain surfaces. KX1 props cannot play pictures:
// their Zeq text gets black instead.
//
// Adjustment values that come in are checked: a vertical repeat that is not a positive finite
// number reads as 1, and any other value that is not finite reads as its default, so that no
// pattern size is computed from it.
//
// Threads as AbstractElement says. The open's reading thread makes the image elements of a project
// with their picture but without their place in the store, which the main thread gives them once it
// has taken them. The set-up calls, which the thread that made the element may make until the main
// thread takes it, are the constructors, clone, setTimes, setImage, setAdjustments,
// setKeepOriginalSize and the queries they need, getColumnScale and getOriginalScale. A generator
// copy's worker may call, beyond AbstractElement's list, the steps of renderPattern (makeBaseSurface,
// applyMirrorFlip, applyOffsets, applyColorAdjustments), isAdjusted and getOriginalScale. Pictures
// are shared and never written after loading, so any thread may read them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/GlProgram.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "model/AbstractElement.h"

namespace bw {

class ImageStore;

// The transformations and colour adjustments of an image element, with their defaults.
struct ImgAdjustments {
    double adjRepeatV = 1.0;  // how many times the picture is stacked on the column
    bool adjFlipX = false;    // flip left-right
    bool adjFlipY = false;    // flip top-bottom
    bool adjMirrorX = false;  // append a mirrored copy to the right
    bool adjMirrorY = false;  // append a mirrored copy below
    // Shares of the height moved in from the top and the bottom; negative values crop.
    float adjOffsetTop = 0;
    float adjOffsetBottom = 0;
    float adjContrast = 1;
    float adjBrightness = 1;
    float adjSaturation = 1;  // factor
    float adjHueShift = 0;    // turns
    bool adjRecolor = false;  // replace every hue by adjRecolorHue (in HSLuv)
    float adjRecolorHue = 0;  // 0..1

    bool operator==(const ImgAdjustments&) const = default;
};

class ImgElement : public AbstractElement {
public:
    // The range a scale is held in wherever it is computed or taken in.
    static constexpr double MIN_SCALE = 0.001;
    static constexpr double MAX_SCALE = 10000;

    // No picture: times 0, still a fresh copy. Only the option panel's default element is made so;
    // everything that reads the picture needs one set first (without one the pattern is one black
    // column).
    ImgElement();
    // Shows the store's picture `imageId` (std::out_of_range when the store has none of that id).
    // The store is not owned and outlives its elements.
    ImgElement(int32_t imageId, float scale, float spacing, bool lockSizing, ImageStore* store);

    static std::shared_ptr<ImgElement> getDefault();
    // The shared program of the adjustment shader, built on first use (main thread, GL).
    static kit::gl::ProgramRef getShader();

    // Shows a picture: its id in the store, the picture and its preview texture (shared).
    void setImage(ImageStore* store, int32_t imageId, kit::SurfaceRef surface, kit::gl::TextureRef texture);
    ImageStore* getImageStore() const { return imageStore_; }
    const kit::SurfaceRef& getImageSurface() const { return imageSurface_; }
    int32_t getImageId() const override { return imageId_; }
    bool isKeepOriginalSize() const { return keepOriginalSize_; }
    const ImgAdjustments& getAdjustments() const { return adj_; }

    // Setters of the sizing, transformations and adjustments: each marks the adjustments changed
    // and, unless this is a fresh copy, the texture for rendering.
    void setAdjustments(float repeatV, bool flipX, bool flipY, bool mirrorX, bool mirrorY, float offsetTop,
                        float offsetBottom, float contrast, float brightness, float saturation,
                        float hueShift, bool recolor, float recolorHue);
    void setAdjustments(const ImgAdjustments& adjustments);
    // scale 1, vertical repeat 1, spacing 0, keep-original-size and lock sizing off.
    void resetSizing();
    void resetTransformations();
    void resetAdjustments();

    // Queries of the option panel.
    bool isSizingChanged() const;
    bool isTransformed() const;
    bool isAdjusted() const;
    bool isTransformedOrAdjusted() const { return isTransformed() || isAdjusted(); }
    // Rows of the picture on a plain KX2 prop (the prop repeats it itself); the resolution otherwise.
    int32_t getImageRows(const DeviceType& d) const;

    // The steps of renderPattern, in order.
    // 1. The picture sized to getPatternWidthInt columns and the prop's column, with the vertical
    //    repeat or the original size.
    kit::Surface makeBaseSurface(const DeviceType& d);
    // 2. Mirrors (then resized back to the input's size) and flips.
    kit::Surface applyMirrorFlip(kit::Surface surface) const;
    // 3. Top and bottom offsets: positive ones squeeze the picture and stretch its edge rows, negative
    //    ones crop into it. Returns the input when both are 0.
    kit::Surface applyOffsets(const kit::Surface& surface) const;
    // 4. Hue shift, saturation, recolouring, brightness and contrast, in place; nothing when all are
    //    at their defaults.
    void applyColorAdjustments(kit::Surface& surface) const;

    std::shared_ptr<AbstractElement> clone() const override;
    bool isLockSizing() const override { return lockSizing; }
    void renderTexture() override;
    // On a KX1 track the picture is drawn grey; elsewhere tiled or through the realtime renderer,
    // with the lock and keep-size icons.
    void draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) override;
    kit::gl::TextureRef getTexture() override;
    kit::Surface renderPattern(const DeviceType& d) override;
    std::string getZeqText(const std::string& channel) override;
    bool canPlayOn(const DeviceType& d) const override { return d.supportsImages(); }
    double getPatternWidth(const DeviceType& d) override;
    // Picture height ÷ resolution when lock-sized (the picture keeps its pixel proportions), else 1.
    double getColumnScale(const DeviceType& d) override;
    void onDeviceTypeChanged(const DeviceType& oldType, const DeviceType& newType) override;
    // The vertical repeat at which one picture pixel is one LED.
    double getOriginalScale(const DeviceType& d) override;
    // The pattern width floored, held in 1..globMaxImageWidth.
    int32_t getPatternWidthInt(const DeviceType& d) override;
    // The column time after rounding the element's total number of columns to a whole number.
    double getColumnMicros(const DeviceType& d) override;
    // Sets the scale so that `repeats` periods fill the element, held in 0.001..10000.
    void setRepeats(double repeats, const DeviceType& d) override;
    void setLockSizing(bool lock, const DeviceType& d) override;
    void setKeepOriginalSize(bool keep, const DeviceType& d) override;
    kit::ivec2 getTextureSize(const DeviceType& d) override;
    bool hasChanged() override;

    void drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d, float alpha,
                float grayscale) override;

    // The grey picture of an element on a track whose prop cannot play it, with the alert icon.
    void drawNotPlayable(const kit::Rect& rect, float alpha);
    // An element whose picture the project names but could not read (missing or damaged file): it is
    // kept, and drawn with the missing-picture mark so that the user sees it is there and why it is
    // empty. The option panel's default element, which shows no picture yet, is not one.
    bool isPictureMissing() const;
    // The missing-picture mark over the rectangle: diagonal dark red stripes on grey, a red frame and
    // the alert icon, clipped to the window.
    static void drawMissingPicture(const kit::Rect& rect, float alpha);
    static constexpr kit::ColorA MISSING_STRIPE{0.62f, 0.16f, 0.12f, 1};
    static constexpr kit::ColorA MISSING_GROUND{0.16f, 0.16f, 0.16f, 1};
    static constexpr float MISSING_STRIPE_PERIOD = 20;  // px, along a row

private:
    ImgElement(const ImgElement&) = default;
    void markAdjusted();
    kit::ivec2 imageSize() const;

    int32_t imageId_ = -1;
    bool keepOriginalSize_ = false;
    ImgAdjustments adj_;
    std::optional<double> scaleSnapshot_;
    std::optional<double> spacingSnapshot_;
    std::optional<bool> lockSizingSnapshot_;
    ImageStore* imageStore_ = nullptr;
    kit::SurfaceRef imageSurface_;
    kit::gl::TextureRef imageTexture_;
    bool adjustmentsChanged_ = false;
};

}  // namespace bw
