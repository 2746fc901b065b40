/*
 * Shows a picture from the ImageStore as a repeating pattern on a prop's column. setImage takes
 * the shared surface and texture. setAdjustments sanitises the repeat, flip, mirror, offset and
 * colour settings kept in adj_. The sizing methods turn picture size, device resolution, the
 * vertical repeat, lockSizing and keepOriginalSize_ into pattern width, column scale and column
 * time. renderPattern builds the pattern on the CPU: base surface, then mirror and flip, then
 * offsets, then colours. renderTexture feeds the same settings to a GL shader that draws the
 * texture into the element's fbo. Edits raise reinitPending, redrawPending and
 * adjustmentsChanged_, which hasChanged and the drawing code consume.
 */
#include "model/ImgElement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "kit/GlContext.h"
#include "kit/GlTexture.h"
#include "kit/Image.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/ImageStore.h"
#include "model/ModelPainter.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"
#include "utils/Hsluv.h"

namespace bw {

namespace {

// Pictures up to this height are pixel art: the box filter keeps their edges sharp.
constexpr int BOX_FILTER_MAX_HEIGHT = 40;

// A float that is not finite reads as the default.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A double floored (or rounded up) into [low, high]; NaN gives low.
int floorClamped(double v, int low, int high) {
    v = std::floor(v);
    // The negated test also catches NaN, which fails every comparison; -inf gives low and +inf
    // gives high, so the cast only ever sees values in [low, high). For example, floorClamped(3.7,
    // 1, 10) gives 3 and floorClamped(12.2, 1, 10) gives 10.
    if (!(v >= low)) return low;
    return v >= high ? high : static_cast<int>(v);
}
int ceilClamped(double v, int low, int high) {
    // The ceiling is already whole, so the floor inside floorClamped keeps it; 2.1 in [1, 10]
    // gives 3.
    return floorClamped(std::ceil(v), low, high);
}

// The picture without alpha (patterns are RGB): the picture itself, or its RGB copy in `storage`.
const kit::Surface& withoutAlpha(const kit::Surface& src, kit::Surface& storage) {
    if (!src.hasAlpha()) return src;
    // The returned reference points into the caller's `storage` in this case, so it is valid only
    // while that surface lives.
    storage = kit::Surface(src.width(), src.height(), false);
    storage.copyFrom(src, src.bounds(), {0, 0});
    return storage;
}

// The bottom `rows` rows of a surface (all of it when it has no more).
kit::Surface bottomRows(const kit::Surface& src, int rows) {
    if (rows >= src.height()) return src;
    kit::Surface out(src.width(), rows, false);
    // The area runs from corner to corner: for a 200-row surface and rows = 50, it copies rows 150
    // to 200, the bottom of the picture.
    out.copyFrom(src, kit::Area(0, src.height() - rows, src.width(), src.height()), {0, 0});
    return out;
}

}  // namespace

ImgElement::ImgElement() : AbstractElement(ElementType::Image) {
    startTime = endTime = 0;
    startSnapshot = endSnapshot = 0;
    // The snapshots start equal to the current values, so the first hasChanged reports no change
    // in scale, spacing or lock.
    scaleSnapshot_ = scale;
    spacingSnapshot_ = spacing;
    lockSizingSnapshot_ = lockSizing;
}

ImgElement::ImgElement(int32_t imageId, float scaleValue, float spacingValue, bool lock, ImageStore* store)
    : AbstractElement(ElementType::Image) {
    scale = scaleValue;
    spacing = spacingValue;
    lockSizing = lock;
    scaleSnapshot_ = scale;
    spacingSnapshot_ = spacing;
    lockSizingSnapshot_ = lockSizing;
    // With a store, an id it lacks raises std::out_of_range from its lookups. Without a store the
    // element gets neither surface nor texture, which isPictureMissing reports for any id >= 0.
    kit::SurfaceRef surface = store ? store->getSurface(imageId) : nullptr;
    kit::gl::TextureRef texture = store ? store->getTexture(imageId) : nullptr;
    setImage(store, imageId, std::move(surface), std::move(texture));
}

std::shared_ptr<ImgElement> ImgElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<ImgElement>();
}

kit::gl::ProgramRef ImgElement::getShader() {
    BW_ASSERT_MAIN_THREAD();
    // Loaded once on the first call and then shared by every image element; the static is touched
    // only on the main thread.
    static kit::gl::ProgramRef program;
    if (!program) program = element::loadElementProgram("../resources/glsl/imgAdjustment.frag");
    return program;
}

void ImgElement::setImage(ImageStore* store, int32_t imageId, kit::SurfaceRef surface,
                          kit::gl::TextureRef texture) {
    BW_ASSERT_OWNER_THREAD(handOver);
    imageStore_ = store;
    imageId_ = imageId;
    imageSurface_ = std::move(surface);
    imageTexture_ = std::move(texture);
    // The texture size is cached here. reinitPending makes the render state be rebuilt for the new
    // picture, and clearing freshCopy lets later adjustments request redraws.
    textureWidth = imageTexture_ ? imageTexture_->width() : 0;
    textureHeight = imageTexture_ ? imageTexture_->height() : 0;
    reinitPending = true;
    redrawPending = true;
    freshCopy = false;
}

kit::ivec2 ImgElement::imageSize() const {
    return imageSurface_ ? imageSurface_->size() : kit::ivec2(0, 0);
}

void ImgElement::markAdjusted() {
    adjustmentsChanged_ = true;
    // adjustmentsChanged_ is raised even for a fresh copy, so hasChanged still reports the edit;
    // only the redraw request is skipped.
    if (!freshCopy) redrawPending = true;
}

void ImgElement::setAdjustments(float repeatV, bool flipX, bool flipY, bool mirrorX, bool mirrorY,
                                float offsetTop, float offsetBottom, float contrast, float brightness,
                                float saturation, float hueShift, bool recolor, float recolorHue) {
    BW_ASSERT_OWNER_THREAD(handOver);
    ImgAdjustments a;
    a.adjRepeatV = repeatV;
    a.adjFlipX = flipX;
    a.adjFlipY = flipY;
    a.adjMirrorX = mirrorX;
    a.adjMirrorY = mirrorY;
    a.adjOffsetTop = offsetTop;
    a.adjOffsetBottom = offsetBottom;
    a.adjContrast = contrast;
    a.adjBrightness = brightness;
    a.adjSaturation = saturation;
    a.adjHueShift = hueShift;
    a.adjRecolor = recolor;
    a.adjRecolorHue = recolorHue;
    setAdjustments(a);
}

void ImgElement::setAdjustments(const ImgAdjustments& a) {
    BW_ASSERT_OWNER_THREAD(handOver);
    const ImgAdjustments defaults;
    adj_ = a;
    // A repeat of 0 or below would size the pattern from a division by zero or a negative height.
    if (!(std::isfinite(adj_.adjRepeatV) && adj_.adjRepeatV > 0)) adj_.adjRepeatV = defaults.adjRepeatV;
    // Every other float that is NaN or infinite falls back to its default. Finite values are kept
    // without range limits, and the booleans are taken as given.
    adj_.adjOffsetTop = finiteOr(adj_.adjOffsetTop, defaults.adjOffsetTop);
    adj_.adjOffsetBottom = finiteOr(adj_.adjOffsetBottom, defaults.adjOffsetBottom);
    adj_.adjContrast = finiteOr(adj_.adjContrast, defaults.adjContrast);
    adj_.adjBrightness = finiteOr(adj_.adjBrightness, defaults.adjBrightness);
    adj_.adjSaturation = finiteOr(adj_.adjSaturation, defaults.adjSaturation);
    adj_.adjHueShift = finiteOr(adj_.adjHueShift, defaults.adjHueShift);
    adj_.adjRecolorHue = finiteOr(adj_.adjRecolorHue, defaults.adjRecolorHue);
    markAdjusted();
}

void ImgElement::resetSizing() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // These are the values isSizingChanged compares with, so it returns false right after this.
    scale = 1.0;
    adj_.adjRepeatV = 1.0;
    spacing = 0;
    keepOriginalSize_ = false;
    lockSizing = false;
    markAdjusted();
}

void ImgElement::resetTransformations() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // These are the values isTransformed compares with, so it returns false afterwards.
    adj_.adjFlipX = adj_.adjFlipY = adj_.adjMirrorX = adj_.adjMirrorY = false;
    adj_.adjOffsetTop = adj_.adjOffsetBottom = 0;
    markAdjusted();
}

void ImgElement::resetAdjustments() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // These are the values isAdjusted compares with, so applyColorAdjustments leaves pixels
    // untouched afterwards.
    adj_.adjContrast = adj_.adjBrightness = adj_.adjSaturation = 1;
    adj_.adjHueShift = 0;
    adj_.adjRecolor = false;
    adj_.adjRecolorHue = 0;
    markAdjusted();
}

bool ImgElement::isSizingChanged() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return scale != 1 || spacing != 0 || lockSizing || adj_.adjRepeatV != 1 || keepOriginalSize_;
}

bool ImgElement::isTransformed() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return adj_.adjFlipX || adj_.adjFlipY || adj_.adjMirrorX || adj_.adjMirrorY || adj_.adjOffsetTop != 0 ||
           adj_.adjOffsetBottom != 0;
}

bool ImgElement::isAdjusted() const {
    // A generator copy skips the thread check, since it may be asked from elsewhere.
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    return adj_.adjContrast != 1 || adj_.adjBrightness != 1 || adj_.adjSaturation != 1 ||
           adj_.adjHueShift != 0 || adj_.adjRecolor || adj_.adjRecolorHue != 0;
}

int32_t ImgElement::getImageRows(const DeviceType& d) const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const int32_t rows = d.resolution;
    // Only a plain Kx2 column holds one 1/repeat copy that the prop repeats. With resolution 100
    // and repeat 3 that is ceil(33.3) = 34 rows; repeat 0.5 asks for 200 and is capped at 100.
    if (d.isKx2() && !adj_.adjMirrorY && adj_.adjOffsetTop == 0 && adj_.adjOffsetBottom == 0) {
        return std::min(rows, ceilClamped(rows / adj_.adjRepeatV, INT32_MIN, INT32_MAX));
    }
    return rows;
}

// ---- sizing ----

double ImgElement::getColumnScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_OWNER_THREAD(handOver);
    const kit::ivec2 size = imageSize();
    // With the lock on, a 400 px high picture on a 100-row device gives 4. Otherwise, and with no
    // picture or no resolution, the scale is 1.
    if (!lockSizing || size.y <= 0 || d.resolution <= 0) return 1.0;
    return static_cast<double>(size.y) / d.resolution;
}

double ImgElement::getPatternWidth(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    const kit::ivec2 size = imageSize();
    if (size.x <= 0 || size.y <= 0) return 1;
    if (lockSizing || keepOriginalSize_) return size.x;
    // An 800×400 picture on a 100-row device with repeat 2 gives 2 × 100 / 2 = 100 columns. Locked
    // or kept sizes use the picture's own width, and a missing picture gives 1.
    return static_cast<double>(size.x) / size.y * d.resolution / adj_.adjRepeatV;
}

int32_t ImgElement::getPatternWidthInt(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The max(1, …) keeps the upper bound from falling below the lower one when globMaxImageWidth
    // is 0 or negative.
    return floorClamped(getPatternWidth(d), 1, std::max(1, static_cast<int>(globMaxImageWidth)));
}

double ImgElement::getColumnMicros(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Milliseconds are widened to 64 bits before the ×1000, so long durations do not overflow.
    const double durationMicros = static_cast<double>(static_cast<int64_t>(getDuration()) * 1000);
    const double columns = std::floor(getRepeats(d) * (getPatternWidthInt(d) + spacing));
    // For example, 2000 ms with 2 repeats, width 100 and spacing 0 gives 200 columns of 10000 µs
    // each. Zero or NaN columns fall back to the whole duration.
    if (!(columns > 0)) return durationMicros;
    return durationMicros / columns;
}

double ImgElement::getOriginalScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_OWNER_THREAD(handOver);
    const kit::ivec2 size = imageSize();
    if (d.isUnknown() || size.y <= 0) return 1.0;
    const double original = static_cast<double>(d.resolution) / size.y;
    // Vertical mirroring stacks the picture twice in the same height: resolution 100 with a 50 px
    // picture gives 2, and 1 when mirrored.
    return adj_.adjMirrorY ? original / 2 : original;
}

void ImgElement::setRepeats(double repeats, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // A fresh copy that is not a generator copy keeps its scale untouched.
    if (freshCopy && !generatorCopy) return;
    const double durationMicros = static_cast<double>(static_cast<int64_t>(getDuration()) * 1000);
    // This is the inverse of getColumnMicros, but with the unrounded width. The resulting time per
    // column is turned into a scale by the device type, taking the column scale into account.
    const double columnMicros = durationMicros / repeats / (getPatternWidth(d) + spacing);
    const double s = d.getScaleForColumnMicros(columnMicros, getColumnScale(d));
    if (std::isnan(s)) return;  // no duration and no repeats: nothing to keep
    // Infinite results are pulled into [MIN_SCALE, MAX_SCALE] here; only NaN is dropped above.
    scale = std::clamp(s, MIN_SCALE, MAX_SCALE);
}

void ImgElement::onDeviceTypeChanged(const DeviceType& oldType, const DeviceType& newType) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (oldType == newType) return;
    // The repeat count is taken under the old type and reapplied under the new one, so a locked
    // element keeps its number of repeats.
    if (lockSizing) setRepeats(getRepeats(oldType), newType);
    if (keepOriginalSize_) {
        adj_.adjRepeatV = getOriginalScale(newType);
        markAdjusted();
    }
    optionsChanged = true;
}

void ImgElement::setLockSizing(bool lock, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The repeats are read before lockSizing changes, because the pattern width and column scale
    // depend on it; this is what the switch preserves when the repeat is not 1.
    const double repeats = getRepeats(d);
    lockSizing = lock;
    if (adj_.adjRepeatV != 1) setRepeats(repeats, d);
}

void ImgElement::setKeepOriginalSize(bool keep, const DeviceType& d) {
    BW_ASSERT_OWNER_THREAD(handOver);
    // Turning the option off leaves the current repeat in place rather than restoring 1.
    if (keep) adj_.adjRepeatV = getOriginalScale(d);
    keepOriginalSize_ = keep;
    markAdjusted();
}

kit::ivec2 ImgElement::getTextureSize(const DeviceType&) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return imageSize();
}

// ---- pattern ----

kit::Surface ImgElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!imageSurface_ || imageSurface_->empty() || d.resolution <= 0) {
        // Without a picture or rows, the pattern is a plain surface of the computed width.
        return element::patternSurface(getPatternWidthInt(d), d.resolution);
    }
    // Offsets stretch rows of the already flipped picture, and colours come last, so they also
    // apply to the stretched edge rows.
    kit::Surface s = applyMirrorFlip(makeBaseSurface(d));
    if (adj_.adjOffsetTop != 0 || adj_.adjOffsetBottom != 0) s = applyOffsets(s);
    applyColorAdjustments(s);
    return s;
}

kit::Surface ImgElement::makeBaseSurface(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    const int w = getPatternWidthInt(d);
    const int rows = d.resolution;
    if (!imageSurface_ || imageSurface_->empty() || rows <= 0) return element::patternSurface(w, rows);
    kit::Surface converted;
    const kit::Surface& image = withoutAlpha(*imageSurface_, converted);
    const int h = image.height();
    const bool plainKx2 =
        d.isKx2() && !adj_.adjMirrorY && adj_.adjOffsetTop == 0 && adj_.adjOffsetBottom == 0;
    const double repeatV = adj_.adjRepeatV;

    // Here w is the picture's own width (clamped), because keepOriginalSize_ makes getPatternWidth
    // return it.
    if (keepOriginalSize_ && plainKx2) {
        // The picture's own pixels; the prop repeats it up its column itself.
        const int keptRows = std::min(rows, h);
        kit::Surface out(w, keptRows, false);
        out.copyFrom(image, kit::Area(0, h - keptRows, image.width(), h), {0, 0});
        return out;
    }
    // This filter is used for plain resizes and the stacked copies; the Kx2 and squeeze steps
    // below always use Triangle.
    const kit::Filter filter = h <= BOX_FILTER_MAX_HEIGHT ? kit::Filter::Box : kit::Filter::Triangle;
    if (repeatV == 1) return kit::resized(image, {w, rows}, filter);
    if (plainKx2) {
        // One copy of 1 / repeat of the column; the prop repeats it.
        const int copyRows = ceilClamped(rows / repeatV, 1, kit::IMAGE_MAX_SIDE);
        return bottomRows(kit::resized(image, {w, copyRows}, kit::Filter::Triangle), rows);
    }
    // Copies stacked from the bottom up, the topmost cut off, squeezed into the column.
    const kit::Surface one = kit::resized(image, {w, rows}, filter);
    // With resolution 100 and repeat 2.5, the stack is 250 rows high and takes ceil(2.5) = 3
    // copies at y 150, 50 and -50, so the top one is cut. For repeat 0.5 the stack is 50 rows and
    // one copy at -50 leaves its lower half, stretched to the column.
    const int stackRows = floorClamped(rows * repeatV, 1, kit::IMAGE_MAX_SIDE);
    kit::Surface stack(w, stackRows, false);
    const int copies = ceilClamped(repeatV, 1, stackRows / rows + 2);
    for (int i = 0; i < copies; ++i) {
        stack.copyFrom(one, one.bounds(), {0, stackRows - (i + 1) * rows});
    }
    return kit::resized(stack, {w, rows}, kit::Filter::Triangle);
}

kit::Surface ImgElement::applyMirrorFlip(kit::Surface s) const {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!adj_.adjMirrorX && !adj_.adjMirrorY) {
        if (adj_.adjFlipY) s.flipVertical();
        if (adj_.adjFlipX) s.flipHorizontal();
        return s;
    }
    if (s.empty()) return s;
    const int w = s.width(), h = s.height();
    // Flips apply before mirroring, so the top-left quarter is the flipped picture and the others
    // are its reflections.
    kit::Surface joined(adj_.adjMirrorX ? 2 * w : w, adj_.adjMirrorY ? 2 * h : h, false);
    if (adj_.adjFlipY) s.flipVertical();
    if (adj_.adjFlipX) s.flipHorizontal();
    joined.copyFrom(s, s.bounds(), {0, 0});
    if (adj_.adjMirrorX) {
        s.flipHorizontal();
        joined.copyFrom(s, s.bounds(), {w, 0});
    }
    if (adj_.adjMirrorY) {
        // When both mirrors are on, s is already flipped horizontally, so the bottom-right gets
        // both flips. The next step flips back horizontally, giving the bottom-left only the
        // vertical flip.
        s.flipVertical();
        joined.copyFrom(s, s.bounds(), {adj_.adjMirrorX ? w : 0, h});
    }
    if (adj_.adjMirrorX && adj_.adjMirrorY) {
        s.flipHorizontal();
        joined.copyFrom(s, s.bounds(), {0, h});
    }
    // The joined picture is squeezed back to the input size, so mirroring never changes the
    // pattern's dimensions.
    return kit::resized(joined, {w, h}, kit::Filter::Triangle);
}

kit::Surface ImgElement::applyOffsets(const kit::Surface& src) const {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    const float top = adj_.adjOffsetTop;
    const float bottom = adj_.adjOffsetBottom;
    if ((top == 0 && bottom == 0) || src.empty()) return src;
    const int w = src.width(), h = src.height();
    const int limit = kit::IMAGE_MAX_SIDE;
    // Offsets are fractions of the height: h = 100 with top 0.2 and bottom 0.1 gives t = 20 and u
    // = 10.
    const int t = floorClamped(static_cast<float>(h) * top, -limit, limit);
    const int u = floorClamped(static_cast<float>(h) * bottom, -limit, limit);
    kit::Surface out(w, h, false);
    // The edge rows are stretched from one source row, so every filled row is the same: the fills
    // stop at the surface's edge, and an offset above 1 cannot ask for a huge band.
    if (top > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            kit::resizeChannel(src, ch, kit::Area(0, 0, w, 1), out, kit::Area(0, 0, w, std::min(t, h)),
                               kit::Filter::Box);
        }
    }
    if (bottom > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            kit::resizeChannel(src, ch, kit::Area(0, h - 1, w, h), out,
                               kit::Area(0, h - std::min(u, h), w, h), kit::Filter::Box);
        }
    }
    const double rest = 1.0 - static_cast<double>(top) - bottom;
    if (rest > 0) {
        // A negative offset crops instead of padding. With h = 100, top -0.25 and bottom 0, rest
        // is 1.25 and from is 20, so rows 20 to 100 fill the whole height.
        const int from = t < 0 ? floorClamped(h * (-top / rest), 0, h) : 0;
        const int to = u < 0 ? floorClamped(h * ((1.0 - top) / rest), 0, h) : h;
        const kit::Area source(0, from, w, to);
        // In the positive example the whole picture is squeezed into rows 20 to 90. When top and
        // bottom add up to 1 or more, no band is left and only the edge fills are drawn.
        const kit::Area target(0, std::max(t, 0), w, u > 0 ? h - u : h);
        kit::resizeChannel(src, 0, source, out, target, kit::Filter::Triangle);
        kit::resizeChannel(src, 1, source, out, target, kit::Filter::Box);
        kit::resizeChannel(src, 2, source, out, target, kit::Filter::Box);
    }
    return out;
}

void ImgElement::applyColorAdjustments(kit::Surface& s) const {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!isAdjusted()) return;
    const float contrast = adj_.adjContrast;
    const float brightness = adj_.adjBrightness;
    // Contrast pivots around 0.5: with contrast 2, brightness 1 and a channel of 0.75, the result
    // is 2 × 0.75 − 0.5 = 1.
    const float offset = 0.5f - contrast * 0.5f;
    auto finish = [&](float c) { return element::channelByte(contrast * (brightness * c) + offset); };
    auto adjust = [&](const uint8_t* p, uint8_t* out) {
        float hue = 0, saturation = 0, value = 0;
        utils::rgbToHsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, hue, saturation, value);
        kit::Color c = utils::hsvToRgb(hue + adj_.adjHueShift, saturation * adj_.adjSaturation, value);
        if (adj_.adjRecolor) {
            double lh = 0, ls = 0, ll = 0, r = 0, g = 0, b = 0;
            utils::rgbToHsluv(c.r, c.g, c.b, &lh, &ls, &ll);
            // Recolouring keeps the HSLuv saturation and lightness and only replaces the hue; the
            // stored hue is a fraction of a turn, hence ×360.
            utils::hsluvToRgb(adj_.adjRecolorHue * 360.0, ls, ll, &r, &g, &b);
            c = kit::Color(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
        }
        out[0] = finish(c.r);
        out[1] = finish(c.g);
        out[2] = finish(c.b);
    };

    // Pictures repeat their colours (pixel art, logos, resized edges), and the conversions, HSLuv
    // above all, cost far more than a look-up: results are kept per exact colour in a small
    // direct-mapped table.
    constexpr uint32_t CACHE_BITS = 12;
    constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    struct Entry {
        // A 24-bit colour key never equals EMPTY, so every slot misses until it is first filled.
        uint32_t key = EMPTY;
        uint8_t rgb[3] = {};
    };
    std::vector<Entry> cache(size_t(1) << CACHE_BITS);
    const int channels = s.channels();
    for (int y = 0; y < s.height(); ++y) {
        uint8_t* p = s.row(y);
        // The stride follows the surface's channel count, so a fourth channel is skipped and left
        // as it was.
        for (int x = 0; x < s.width(); ++x, p += channels) {
            const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // A multiplicative hash keeps the top 12 bits as the slot among 4096. A colliding
            // colour overwrites the slot and is converted again the next time it appears.
            Entry& entry = cache[(key * 2654435761u) >> (32 - CACHE_BITS)];
            if (entry.key != key) {
                entry.key = key;
                adjust(p, entry.rgb);
            }
            std::copy_n(entry.rgb, 3, p);
        }
    }
}

// ---- texture and drawing ----

std::shared_ptr<AbstractElement> ImgElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<ImgElement> copy(new ImgElement(*this));
    // The copy gets its own pending flags so it builds its own render state. Clearing freshCopy
    // lets markAdjusted and setRepeats act on it.
    copy->reinitPending = true;
    copy->redrawPending = true;
    copy->freshCopy = false;
    return copy;
}

kit::gl::TextureRef ImgElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return preparedTexture();
}

void ImgElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Until the render state is rebuilt, or while there is no fbo or texture, nothing is drawn and
    // redrawPending stays set, so a later call retries.
    if (reinitPending || !fbo || !imageTexture_) return;
    const kit::gl::ProgramRef program = getShader();
    program->set("iTexOrig", 0);
    program->set("iFlipX", adj_.adjFlipX);
    program->set("iFlipY", adj_.adjFlipY);
    program->set("iMirrorX", adj_.adjMirrorX);
    program->set("iMirrorY", adj_.adjMirrorY);
    program->set("iTexEdgeTop", 1.0f - adj_.adjOffsetTop);
    program->set("iTexEdgeBottom", adj_.adjOffsetBottom);
    program->set("iRepeatV", static_cast<float>(adj_.adjRepeatV));
    program->set("iContrast", adj_.adjContrast);
    program->set("iBrightness", adj_.adjBrightness);
    program->set("iHueShift", adj_.adjHueShift);
    program->set("iSaturation", adj_.adjSaturation);
    program->set("iRecolor", adj_.adjRecolor);
    program->set("iRecolorHue", adj_.adjRecolorHue);
    // The shader folds and stretches the coordinates itself; repeating would wrap the edge rows.
    imageTexture_->setWrap(kit::gl::Wrap::ClampToEdge, kit::gl::Wrap::ClampToEdge);
    {
        // The binding is released at the end of the block; unit 0 matches iTexOrig.
        kit::gl::ScopedTextureBind bound(*imageTexture_, 0);
        element::drawFboWithProgram(*fbo, *program);
    }
    redrawPending = false;
    imageTexture_->setWrap(kit::gl::Wrap::Repeat, kit::gl::Wrap::Repeat);
}

bool ImgElement::isPictureMissing() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // A negative id means no picture was assigned, which does not count as missing. A null
    // surface, such as one from ImageStore::addUnreadable, does.
    return imageId_ >= 0 && (!imageSurface_ || imageSurface_->empty());
}

void ImgElement::drawMissingPicture(const kit::Rect& r, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::vec2 window = painter->windowSize();
    // Only the part inside the window is filled, so a long element clipped by the view costs only
    // its visible area.
    const kit::Rect shown(std::max(r.x1, 0.0f), std::max(r.y1, 0.0f), std::min(r.x2, window.x),
                          std::min(r.y2, window.y));
    if (shown.x1 >= shown.x2 || shown.y1 >= shown.y2) return;
    const auto faded = [alpha](kit::ColorA c) {
        c.a *= alpha;
        return c;
    };
    painter->fillRect(shown, faded(MISSING_GROUND));
    // Stripes leaning right, drawn as bands of a few rows each shifted by their height, so that only
    // the visible part of a long element costs anything.
    constexpr float BAND = 4;
    const float half = MISSING_STRIPE_PERIOD / 2;
    for (float y = shown.y1; y < shown.y2; y += BAND) {
        const float y2 = std::min(y + BAND, shown.y2);
        // The phase is measured from the element's rect r, not the clipped rect, so the stripes
        // stay fixed to the element while it scrolls. Each 4-row band moves 4 px to the left,
        // which makes the stripes lean.
        const float shift = std::fmod(r.x1 - (y - r.y1), MISSING_STRIPE_PERIOD);
        // std::fmod keeps the dividend's sign, so the start lies between one and two periods left
        // of shown.x1. The x1 < x2 test below skips stripes that end before the visible part.
        for (float x = shown.x1 - MISSING_STRIPE_PERIOD + std::fmod(shift - shown.x1, MISSING_STRIPE_PERIOD);
             x < shown.x2; x += MISSING_STRIPE_PERIOD) {
            const float x1 = std::max(x, shown.x1), x2 = std::min(x + half, shown.x2);
            if (x1 < x2) painter->fillRect(kit::Rect(x1, y, x2, y2), faded(MISSING_STRIPE));
        }
    }
    painter->strokeRectInside(r, faded(MISSING_STRIPE), 1);
    // The 14×13 icon, inset 3 px and placed 16 px above the bottom, is drawn only when the rect is
    // large enough to hold it.
    if (r.width() > 20 && r.height() > 16) {
        const float x = r.x1 + 3, y = r.y2 - 16;
        painter->drawIcon(ModelIcon::Alert, kit::Rect(x, y, x + 14, y + 13), alpha);
    }
}

void ImgElement::drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d, float alpha,
                        float grayscale) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!isPictureMissing()) {
        AbstractElement::drawAt(point, offsetMs, height, d, alpha, grayscale);
        return;
    }
    // A missing picture is drawn as the striped placeholder at the element's own rect.
    drawMissingPicture(getRectAt(point, offsetMs, height), alpha);
}

void ImgElement::draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect r = getRect(trackRect, originX);
    // The missing picture takes precedence, then an unplayable device, then the choice between
    // realtime drawing and the prepared texture.
    if (isPictureMissing()) {
        drawMissingPicture(r, alpha);
        return;
    }
    if (!canPlayOn(d)) {
        drawNotPlayable(r, alpha);
        return;
    }
    if (useRealtimeDraw(r, d)) {
        drawRealtime(r, d, alpha);
    } else {
        // The rect's width is scaled by TEXTURE_ROW_HEIGHT / ROW_HEIGHT, so a rect ROW_HEIGHT high
        // shows the texture without stretching it.
        const kit::Rect source(0, 0, r.width() / ROW_HEIGHT * TEXTURE_ROW_HEIGHT, TEXTURE_ROW_HEIGHT);
        drawTextureOrPending(*painter, r, source, 0, alpha);
    }
    drawIcons(r, lockSizing, keepOriginalSize_);
}

void ImgElement::drawNotPlayable(const kit::Rect& r, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect source(0, 0, r.width() / ROW_HEIGHT * TEXTURE_ROW_HEIGHT, TEXTURE_ROW_HEIGHT);
    drawTextureOrPending(*painter, r, source, 1, alpha);
    const float x = r.x1 + 3, y = r.y2 - 16;
    // The alert icon stays fully opaque whatever alpha the element is drawn with.
    painter->drawIcon(ModelIcon::Alert, kit::Rect(x, y, x + 14, y + 13), 1.0f);
}

std::string ImgElement::getZeqText(const std::string& channel) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    std::string text = "\n# INVALID ELEMENT - IMAGE REPLACED WITH BLACK COLOR \n";
    // The export replaces the picture with a comment line and a single setrgb to black on the
    // given channel, at the element's start time.
    element::appendText(text, startTime, "ms: setrgb ", channel, " 0ms > 0,0,0 \n");
    return text;
}

bool ImgElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Every refresh runs before the results are combined, so a single call updates all snapshots.
    // Short-circuiting would leave the later ones stale and report them again next time.
    const bool times = refreshTimeSnapshots();
    const bool scaleChanged = refreshSnapshot(scaleSnapshot_, scale);
    const bool spacingChanged = refreshSnapshot(spacingSnapshot_, spacing);
    const bool lockChanged = refreshSnapshot(lockSizingSnapshot_, lockSizing);
    const bool adjusted = std::exchange(adjustmentsChanged_, false);
    return times || scaleChanged || spacingChanged || lockChanged || adjusted;
}

}  // namespace bw
