#include "model/AbstractElement.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "kit/GlContext.h"
#include "kit/GlFbo.h"
#include "kit/GlState.h"
#include "kit/Image.h"
#include "kit/ThreadCheck.h"
#include "model/ModelPainter.h"
#include "utils/Geometry.h"
#include "utils/NumberUtils.h"

namespace bw {

namespace {

// A double truncated towards zero into [low, high]; NaN gives low.
int32_t truncClamped(double v, int32_t low, int32_t high) {
    if (!(v >= low)) return low;
    if (v >= high) return high;
    return static_cast<int32_t>(v);
}

// Edges touching count as intersecting.
bool intersects(const kit::Rect& a, const kit::Rect& b) {
    const float ax1 = std::min(a.x1, a.x2), ax2 = std::max(a.x1, a.x2);
    const float ay1 = std::min(a.y1, a.y2), ay2 = std::max(a.y1, a.y2);
    return !(ax1 > b.x2 || ax2 < b.x1 || ay1 > b.y2 || ay2 < b.y1);
}

// Elements holding a frame buffer, least recently drawn first, and their bytes. Main thread only:
// only the main thread makes frame buffers, and generator copies never hold one.
struct TextureHolders {
    std::list<AbstractElement*> order;
    size_t bytes = 0;
    size_t budget = AbstractElement::TEXTURE_BUDGET_BYTES;
    uint64_t frame = 1;
    bool limited = false;  // between beginTextureMakingLimit and endTextureMakingLimit
    size_t limit = 0;      // bytes the limit lets be made
    size_t made = 0;       // bytes made under the limit
    // Time the limit lets making frame buffers take, and the time they took so far.
    std::chrono::steady_clock::duration allowed{};
    std::chrono::steady_clock::duration spent{};
    bool deferred = false;
    uint64_t restFrame = 0;  // the texture frame that makes none under a limit
    // Frame buffers given up by elements, kept for the next element of the same size: a new one
    // costs the driver an allocation and the page faults of its first clear, on the frame that
    // first draws the element.
    std::vector<kit::gl::FboRef> spares;
    size_t spareBytes = 0;
};

// Never destroyed: elements are held by objects of every lifetime, some of them program-wide statics
// destroyed after this one would be, and each element's destructor takes itself off the list. A
// destroyed list would be freed a second time by the first such element.
TextureHolders& holders() {
    static TextureHolders* shared = new TextureHolders;
    return *shared;
}

size_t fboBytes(const kit::gl::Fbo& fbo) {
    return static_cast<size_t>(fbo.width()) * static_cast<size_t>(fbo.height()) * 4;
}

// What the spare frame buffers may hold at most, on top of the elements' budget.
constexpr size_t SPARE_FBO_BYTES = size_t{16} << 20;

// A spare frame buffer of w × h, still holding its last owner's pattern, or none. A spare whose
// texture is still referenced (a batch's slot table keeps the textures it drew until they are
// overwritten) is not handed out: its new owner would paint over what an earlier quad is to show.
kit::gl::FboRef takeSpareFbo(TextureHolders& shared, int w, int h) {
    // Spares of a context that is gone are dead names.
    std::erase_if(shared.spares, [&](const kit::gl::FboRef& f) {
        if (f->inCurrentContext()) return false;
        shared.spareBytes -= fboBytes(*f);
        return true;
    });
    const auto fits = [&](const kit::gl::FboRef& f) {
        return f->width() == w && f->height() == h && f->texture().use_count() == 1;
    };
    const auto found = std::find_if(shared.spares.begin(), shared.spares.end(), fits);
    if (found == shared.spares.end()) return nullptr;
    kit::gl::FboRef taken = std::move(*found);
    shared.spares.erase(found);
    shared.spareBytes -= fboBytes(*taken);
    return taken;
}

std::atomic<uint64_t> selectionChanges{0};

kit::ColorA pendingColor(float alpha) {
    kit::ColorA c = AbstractElement::PENDING_TEXTURE_COLOR;
    c.a *= alpha;
    return c;
}

}  // namespace

SelectionFlag& SelectionFlag::operator=(bool value) {
    if (value != marked) {
        marked = value;
        AbstractElement::bumpSelectionSerial();
    }
    return *this;
}

uint64_t AbstractElement::selectionSerial() {
    return selectionChanges.load(std::memory_order_relaxed);
}

void AbstractElement::bumpSelectionSerial() {
    selectionChanges.fetch_add(1, std::memory_order_relaxed);
}

AbstractElement::~AbstractElement() {
    releaseFbo();
}

void AbstractElement::beginTextureFrame() {
    BW_ASSERT_MAIN_THREAD();
    ++holders().frame;
}

size_t AbstractElement::textureBytes() {
    BW_ASSERT_MAIN_THREAD();
    return holders().bytes;
}

void AbstractElement::setTextureBudget(size_t bytes) {
    BW_ASSERT_MAIN_THREAD();
    holders().budget = bytes;
}

AbstractElement::AbstractElement(const AbstractElement& o)
    : type(o.type),
      startTime(o.startTime),
      endTime(o.endTime),
      selected(o.selected),
      active(o.active),
      freshCopy(o.freshCopy),
      generatorCopy(o.generatorCopy),
      lockSizing(o.lockSizing),
      scale(o.scale),
      spacing(o.spacing),
      optionsChanged(o.optionsChanged),
      startSnapshot(o.startSnapshot),
      endSnapshot(o.endSnapshot),
      reinitPending(true),
      redrawPending(o.redrawPending),
      textureWidth(o.textureWidth),
      textureHeight(o.textureHeight) {}

bool AbstractElement::useRealtimeDraw(const kit::Rect& rect, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (globRealtimeDisplay == 1) return true;
    if (globRealtimeDisplay == 2) return isLockSizing() || getStretchRatio(rect, d) > 1.0;
    return false;
}

void AbstractElement::draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect r = getRect(trackRect, originX);
    if (useRealtimeDraw(r, d)) {
        drawRealtime(r, d, alpha);
    } else {
        const kit::Rect source(0, 0, r.width() / ROW_HEIGHT * TEXTURE_ROW_HEIGHT, TEXTURE_ROW_HEIGHT);
        drawTextureOrPending(*painter, r, source, 0, alpha);
    }
    drawIcons(r, isLockSizing(), false);
}

void AbstractElement::drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d,
                             float alpha, float grayscale) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect r = getRectAt(point, offsetMs, height);
    const kit::vec2 window = painter->windowSize();
    if (!intersects(r, kit::Rect(0, 0, window.x, window.y))) return;
    const kit::Rect source(0, 0, r.width() / ROW_HEIGHT * TEXTURE_ROW_HEIGHT, TEXTURE_ROW_HEIGHT);
    if (!canPlayOn(d)) {
        drawTextureOrPending(*painter, r, source, 1, alpha);
    } else if (useRealtimeDraw(r, d)) {
        drawRealtime(r, d, alpha, grayscale);
    } else {
        drawTextureOrPending(*painter, r, source, grayscale, alpha);
    }
}

void AbstractElement::drawTextureOrPending(ModelPainter& painter, const kit::Rect& rect,
                                           const kit::Rect& source, float grayscale, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const kit::gl::TextureRef texture = getTexture();
    if (pendingTexture) {
        painter.fillRect(rect, pendingColor(alpha));
    } else {
        painter.drawTextureArea(texture, rect, source, grayscale, alpha);
    }
}

int32_t AbstractElement::getPatternWidthInt(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    return truncClamped(getPatternWidth(d), INT32_MIN, INT32_MAX);
}

double AbstractElement::getScaleMicros(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    return d.getColumnMicros(getScale(d), getColumnScale(d));
}

double AbstractElement::getLimitedScaleMicros(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    return d.getLimitedColumnMicros(getScale(d), getColumnScale(d));
}

double AbstractElement::getRepeats(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (freshCopy && !generatorCopy) return 0;
    const double duration = std::abs(static_cast<double>(endTime) - startTime);
    return duration * 1000.0 / (getScaleMicros(d) * (getPatternWidth(d) + spacing));
}

kit::ivec2 AbstractElement::getTextureSize(const DeviceType&) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The frame buffer is always textureWidth wide; asking for the size must not make one.
    return {textureWidth, static_cast<int>(ROW_HEIGHT)};
}

bool AbstractElement::isVisible() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return startTime <= globVisibleEnd && endTime >= globVisibleStart;
}

bool AbstractElement::isUnderMouse() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return isVisible() && startTime <= globMouseTime && globMouseTime <= endTime;
}

bool AbstractElement::containsCursor() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const int32_t playhead = globPlayhead;
    return startTime <= playhead && playhead < endTime;
}

int32_t AbstractElement::getDuration() const {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    const int64_t d = std::abs(static_cast<int64_t>(endTime) - startTime);
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

void AbstractElement::normalizeTimes() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (endTime < startTime) std::swap(startTime, endTime);
}

void AbstractElement::setStartTime(int32_t ms, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (ms == endTime) return;
    const bool keepRepeats = lockSizing && d.resolution >= 1;
    const double repeats = getRepeats(d);
    startTime = ms;
    if (keepRepeats) setRepeats(repeats, d);
}

void AbstractElement::setEndTime(int32_t ms, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (ms == startTime) return;
    const bool keepRepeats = lockSizing && d.resolution >= 1;
    const double repeats = getRepeats(d);
    endTime = ms;
    if (keepRepeats) setRepeats(repeats, d);
}

void AbstractElement::setTimes(int32_t start, int32_t end) {
    BW_ASSERT_OWNER_THREAD(handOver);
    startTime = start;
    endTime = end;
    startSnapshot = end;
}

void AbstractElement::moveTo(int32_t ms) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const int32_t duration = getDuration();
    startTime = ms;
    endTime = utils::addSaturated(ms, duration);
}

kit::Rect AbstractElement::getRect(const kit::Rect& trackRect, float originX) const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const float a = utils::msToPx(startTime, globZoom) + originX;
    const float b = utils::msToPx(endTime, globZoom) + originX;
    return {std::min(a, b), trackRect.y1, std::max(a, b), trackRect.y2};
}

kit::Rect AbstractElement::getRectAt(kit::vec2 point, int32_t offsetMs, float height) const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return {utils::msToPx(utils::addSaturated(offsetMs, startTime), globZoom) + point.x, point.y,
            utils::msToPx(utils::addSaturated(offsetMs, endTime), globZoom) + point.x, point.y + height};
}

bool AbstractElement::takeOptionsChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return std::exchange(optionsChanged, false);
}

double AbstractElement::getStretchRatio(const kit::Rect& rect, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const kit::ivec2 size = getTextureSize(d);
    const double natural = static_cast<double>(size.x) / size.y * ROW_HEIGHT + spacing;
    return (rect.width() / getRepeats(d)) / natural;
}

void AbstractElement::drawRealtime(const kit::Rect& rect, const DeviceType& d, float alpha, float grayscale) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::gl::TextureRef texture = getTexture();
    if (pendingTexture) {
        painter->fillRect(rect, pendingColor(alpha));
        return;
    }
    painter->drawRealtime(texture, rect, static_cast<float>(getRepeats(d)),
                          static_cast<float>(getPatternWidth(d)), static_cast<float>(spacing), alpha,
                          grayscale);
}

void AbstractElement::drawIcons(const kit::Rect& r, bool showLock, bool showKeepSize) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const float w = r.width();
    float margin = 3;
    if (showLock && w > 18) {
        const float opacity = std::clamp((w - 18 - 5) / 10, 0.0f, 1.0f);
        painter->drawIcon(ModelIcon::Lock, kit::Rect(r.x2 - 15, r.y2 - 16, r.x2 - 3, r.y2 - 4), opacity);
        margin = 18;
    }
    if (showKeepSize && w > margin + 15) {
        const float opacity = std::clamp((w - (margin + 15) - 5) / 10, 0.0f, 1.0f);
        const float x = r.x2 - margin - 12, y = r.y2 - 14;
        painter->drawIcon(ModelIcon::KeepSize, kit::Rect(x, y, x + 10, y + 10), opacity);
    }
}

std::shared_ptr<ElementData> AbstractElement::getElementData(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = renderPattern(d);
    const double requested = getColumnMicros(d);
    const double limited = d.limitColumnMicros(requested);
    const double cap = DeviceType::COLUMN_MICROS_MAX;
    // Widths stay within what the kit can hold, whatever scale a file gave the element.
    if (!s.empty() && limited > requested) {
        // The prop cannot show columns that short: fewer, longer columns keep the period's duration.
        const double width = s.width() / (limited / std::min(requested, cap));
        s = kit::resized(s, {truncClamped(width, 1, kit::IMAGE_MAX_SIDE), s.height()}, kit::Filter::Triangle);
    }
    if (!s.empty() && requested > cap) {
        // Columns longer than the prop shows: more columns of the longest time.
        const double width = s.width() / (cap / requested);
        s = kit::resized(s, {truncClamped(width, 1, kit::IMAGE_MAX_SIDE), s.height()}, kit::Filter::Triangle);
    }
    auto data = std::make_shared<ElementData>();
    data->startTime = startTime;
    data->endTime = endTime;
    data->limitedScaleMicros = limited;
    data->scaleMicros = requested;
    data->scale = getScale(d);
    data->spacing = truncClamped(spacing, INT32_MIN, INT32_MAX);
    data->surface = std::move(s);
    return data;
}

std::shared_ptr<AbstractElement> AbstractElement::makeGeneratorCopy() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    std::shared_ptr<AbstractElement> copy = clone();
    copy->releaseFbo();
    copy->freshCopy = true;
    copy->generatorCopy = true;
    return copy;
}

void AbstractElement::createFbo() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!makeFbo()) return;
    kit::gl::ScopedFbo bound(*fbo);
    kit::gl::clear(kit::ColorA(0, 0, 0, 0), false);
}

bool AbstractElement::makeFbo() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    releaseFbo();
    bool spare = false;
    if (kit::gl::contextAlive() && textureWidth > 0 && textureHeight > 0) {
        kit::gl::FboFormat format;
        format.color.wrap(kit::gl::Wrap::Repeat);
        format.depth = false;  // patterns are flat fills and shader passes: no depth test ever runs
        TextureHolders& h = holders();
        fbo = takeSpareFbo(h, textureWidth, textureHeight);
        spare = fbo != nullptr;
        if (!fbo) fbo = kit::gl::Fbo::create(textureWidth, textureHeight, format);
        holderPos = h.order.insert(h.order.end(), this);
        h.bytes += fboBytes(*fbo);
        drawnFrame = h.frame;
        trimTextures();
    }
    reinitPending = false;
    redrawPending = true;
    return spare;
}

void AbstractElement::beginTextureMakingLimit(size_t bytes, double seconds) {
    BW_ASSERT_MAIN_THREAD();
    TextureHolders& h = holders();
    h.limited = true;
    h.limit = bytes;
    h.made = 0;
    // An hour stands for no time limit; it also keeps an infinite duration out of the clock's sums.
    h.allowed = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(seconds, 3600.0)));
    h.spent = {};
    h.deferred = false;
}

void AbstractElement::restTextureMaking() {
    BW_ASSERT_MAIN_THREAD();
    TextureHolders& h = holders();
    h.restFrame = h.frame + 1;
}

bool AbstractElement::endTextureMakingLimit() {
    BW_ASSERT_MAIN_THREAD();
    TextureHolders& h = holders();
    h.limited = false;
    return h.deferred;
}

kit::gl::TextureRef AbstractElement::preparedTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    TextureHolders& limit = holders();
    pendingTexture = false;
    std::optional<std::chrono::steady_clock::time_point> making;  // set while one is made under the limit
    if (!fbo && limit.limited && kit::gl::contextAlive()) {
        const size_t bytes = static_cast<size_t>(std::max(textureWidth, 0)) * std::max(textureHeight, 0) * 4;
        const bool resting = limit.frame == limit.restFrame;
        if (resting ||
            (limit.made > 0 && (limit.made + bytes > limit.limit || limit.spent > limit.allowed))) {
            limit.deferred = true;
            pendingTexture = true;
            return nullptr;
        }
        limit.made += bytes;
        making = std::chrono::steady_clock::now();
    }
    bool spare = false;
    if ((reinitPending || !fbo) && kit::gl::contextAlive()) spare = makeFbo();
    if (!fbo) return nullptr;
    if (spare || redrawPending) {
        // The spare's clear and every pass of the pattern under one binding: each change of frame
        // buffer hands the work gathered so far to the driver's raster threads, and a software
        // renderer pays for each hand-over on this thread. The passes bind the buffer again, which
        // changes nothing while it is bound.
        kit::gl::ScopedFbo bound(*fbo);
        // A window whose size is still changing draws clipped to its rectangle; a pattern made then
        // is not.
        kit::gl::ScopedScissor whole(fbo->bounds());
        if (spare) kit::gl::clear(kit::ColorA(0, 0, 0, 0), false);
        if (redrawPending) renderTexture();
    }
    if (making) limit.spent += std::chrono::steady_clock::now() - *making;
    TextureHolders& h = holders();
    h.order.splice(h.order.end(), h.order, holderPos);
    drawnFrame = h.frame;
    return fbo->texture();
}

void AbstractElement::releaseFbo() {
    if (!fbo) return;
    BW_ASSERT_MAIN_THREAD();  // elements without a frame buffer may be let go on any thread
    TextureHolders& h = holders();
    h.bytes -= fboBytes(*fbo);
    h.order.erase(holderPos);
    const size_t bytes = fboBytes(*fbo);
    if (fbo.use_count() == 1 && fbo->inCurrentContext() && h.spareBytes + bytes <= SPARE_FBO_BYTES) {
        h.spareBytes += bytes;
        h.spares.push_back(std::move(fbo));
    }
    fbo.reset();
    redrawPending = true;
}

void AbstractElement::trimTextures() {
    TextureHolders& h = holders();
    while (h.bytes > h.budget && !h.order.empty()) {
        AbstractElement* oldest = h.order.front();
        if (oldest->drawnFrame >= h.frame) break;  // everything left was drawn this frame
        oldest->releaseFbo();
    }
}

kit::gl::TextureRef AbstractElement::fboTexture() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return fbo ? fbo->texture() : nullptr;
}

bool AbstractElement::refreshTimeSnapshots() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const bool startChanged = refreshSnapshot(startSnapshot, startTime);
    const bool endChanged = refreshSnapshot(endSnapshot, endTime);
    return startChanged || endChanged;
}

}  // namespace bw
