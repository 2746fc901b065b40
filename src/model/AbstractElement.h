#pragma once
// The base of the light elements: one timed pattern on one channel track. From startTime to endTime
// the prop shows a pattern of LED columns, repeated as often as it fits. Tracks keep elements in
// time order, the editing tools move, resize, split and copy them, the timeline draws them, and the
// show compilers turn them into Zeq text (KX1 props) or one rendered pattern period (image props).
//
// Each kind renders its pattern into a frame buffer and the timeline tiles that texture. The frame
// buffer (colour only, no depth) is made when the texture is first asked for, not when the element
// is made, so a large show costs memory only for what has been drawn. The frame buffers of elements
// that have not been drawn for a while are released once together they pass a budget,
// and made again when next drawn. Without a GL context (headless tests) the texture stays empty and
// nothing is drawn.
//
// Threads. The elements of the show are the main thread's, and so is every call not named below;
// the debug build stops a call made on the wrong thread.
// - An element may be made on any thread and set up there until the main thread first calls it: the
//   open's reading thread makes a project's elements and their undo copies so. The set-up calls are
//   the constructors, clone, setTimes and the calls each kind's header names; the main thread's
//   first call of any kind takes the element over, and the thread that made it may call nothing
//   after that.
// - A generator copy (makeGeneratorCopy, taken on the main thread) goes to the generator's threads,
//   which may call, one thread at a time, its pattern and column arithmetic: renderPattern,
//   getElementData, getDuration, getRepeats, getScale, getScaleMicros, getLimitedScaleMicros,
//   getColumnMicros, getColumnScale, getPatternWidth and getPatternWidthInt (and what the kinds'
//   headers add). It never holds a texture.
// - While no thread changes an element (the undo history's copies, which a save's snapshot shares),
//   any thread may read its fields and its inline getters: a save thread writes them into the
//   document.
// - An element holding no frame buffer may be released on any thread. Copies never share their
//   source's frame buffer, so a copy released on a worker thread releases no GL object there.
// Whatever touches a frame buffer or the texture budget (getTexture, draw, drawAt, renderTexture,
// the static texture frame, limit and budget calls) is the main thread's alone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "core/ElementType.h"
#include "kit/GlFbo.h"
#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/ElementData.h"

namespace bw {

class ModelPainter;

// A selection or active mark of an element. It reads and assigns like a bool; every assignment
// that changes the value counts as a change of the selection (see AbstractElement::selectionSerial),
// so that the track list can keep its answers to the per-frame selection queries until then.
class SelectionFlag {
public:
    SelectionFlag(bool value = false) : marked(value) {}  // NOLINT: reads as a bool field
    SelectionFlag(const SelectionFlag&) = default;
    SelectionFlag& operator=(bool value);
    SelectionFlag& operator=(const SelectionFlag& other) { return *this = other.marked; }
    operator bool() const { return marked; }  // NOLINT: reads as a bool field

private:
    bool marked;
};

class AbstractElement {
public:
    // Row height at which a pattern texture has its natural width, px, and the texture height it
    // is drawn from: the timeline tiles 200 texture pixels per 80 screen pixels.
    static constexpr float ROW_HEIGHT = 80;
    static constexpr float TEXTURE_ROW_HEIGHT = 200;

    // Bytes of element frame buffers kept by default: beyond the budget the least recently drawn are
    // released. Those drawn in the current frame are never released, however many.
    static constexpr size_t TEXTURE_BUDGET_BYTES = size_t{96} << 20;

    virtual ~AbstractElement();

    // Starts a new frame for the texture budget: textures asked for from now on count as drawn in
    // it. The timeline calls it once per redraw of its rows (main thread).
    static void beginTextureFrame();
    // A number that changes whenever any element's selected or active mark changes or a track's
    // element vector changes; equal numbers mean the same selection in the same tracks. Any thread
    // may read it.
    static uint64_t selectionSerial();
    // Counts a change of the selection; tracks call it when their element vectors change.
    static void bumpSelectionSerial();

    // New frame buffers per redraw of the timeline's rows, in bytes: at least one is always made. A
    // first look at a large show (opening one, a jump far along it) needs hundreds of pattern
    // textures at once; made all in one frame they would stall the window for a fraction of a second.
    static constexpr size_t TEXTURE_MAKING_BYTES = size_t{4} << 20;
    // The time a redraw of the timeline's rows may spend making them, s: what a new frame buffer
    // costs depends on the driver and the machine's load far more than on its bytes.
    static constexpr double TEXTURE_MAKING_SECONDS = 0.012;
    // From begin to end, frame buffers made by getTexture stop once `bytes` are made or making them
    // (allocation, clear and render) took `seconds`: an element without one then gets no texture
    // (texturePending tells it apart from an element that has no look to show) and is drawn as pending. end
    // says whether that happened, so that the caller draws again in the next frame (main thread). Every
    // drawer of many elements (the timeline's rows, the preview's group squares) makes its share under a
    // limit of its own.
    static void beginTextureMakingLimit(size_t bytes = TEXTURE_MAKING_BYTES,
                                        double seconds = std::numeric_limits<double>::infinity());
    static bool endTextureMakingLimit();
    // The next texture frame makes no new frame buffer under a making limit: what is drawn under one
    // shows as pending there. The caller's frame already did a large piece of main-thread work, such
    // as putting an opened show in (main thread).
    static void restTextureMaking();
    // How an element whose texture is still to be made is drawn: a flat grey that shows where the
    // element lies without passing for any pattern.
    static inline const kit::ColorA PENDING_TEXTURE_COLOR{0.32f, 0.32f, 0.32f, 1.0f};
    // Whether the last getTexture left the texture to a later frame under a making limit.
    bool texturePending() const { return pendingTexture; }

    // Bytes of element frame buffers alive now (main thread).
    static size_t textureBytes();
    // Sets the budget (TEXTURE_BUDGET_BYTES until set); it applies from the next frame buffer made.
    static void setTextureBudget(size_t bytes);

    // Fields that the tracks, the editing tools and the option panels read and write directly.
    ElementType type;
    int32_t startTime = 0;   // ms from the show's time 0; whoever creates an element sets it
    int32_t endTime = 0;     // ms
    SelectionFlag selected;  // selected in the timeline
    SelectionFlag active;    // the element whose parameters the option panels show
    // No rendered texture yet: set from construction until the kind's initialisation, and on
    // generator copies. While set (and not a generator copy) getRepeats gives 0.
    bool freshCopy = true;
    bool generatorCopy = false;   // a private copy of the image-prop show generator
    bool lockSizing = false;      // editing an end keeps the repeat count (kinds that honour it)
    double scale = 1.0;           // column-time factor, see getScaleMicros
    double spacing = 0;           // blank columns after each pattern period
    bool optionsChanged = false;  // the element changed its own parameters; polled by the panels

    // --- Virtual operations (the base behaviour is what kinds get unless they override it) ---

    // A copy of the same kind that needs its own frame buffer before its texture is used.
    virtual std::shared_ptr<AbstractElement> clone() const = 0;
    virtual bool isLockSizing() const { return false; }
    // Whether the timeline draws the exact repeats (realtime renderer) rather than a plain tile.
    virtual bool useRealtimeDraw(const kit::Rect& rect, const DeviceType& d);
    virtual kit::Color getColor() const { return {}; }
    virtual kit::Color getColorEnd() const { return {}; }
    // Renders the kind's texture into its frame buffer now if it has one; otherwise the texture is
    // rendered when first asked for (main thread, GL).
    virtual void renderTexture() { BW_ASSERT_MAIN_THREAD_OF(handOver); }
    // Draws the element on its track row; origin x is the x of time 0.
    virtual void draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha);
    // Draws the element at a point (elements being dragged or placed), no icons.
    virtual void drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType& d, float alpha,
                        float grayscale);
    // The rendered texture, re-initialised first when this is a copy; empty without a GL context.
    virtual kit::gl::TextureRef getTexture() = 0;
    // One pattern period, getPatternWidth columns wide and the prop's resolution high, RGB.
    // Plain memory only: safe on generator copies on a worker thread.
    virtual kit::Surface renderPattern(const DeviceType& d) = 0;
    // The element's lines of Zeq show text, with `channel` where a command names the channel.
    virtual std::string getZeqText(const std::string& channel) = 0;
    virtual bool canPlayOn(const DeviceType&) const { return true; }
    virtual double getPatternWidth(const DeviceType& d) = 0;
    virtual double getColumnScale(const DeviceType&) { return 1.0; }
    virtual void onDeviceTypeChanged(const DeviceType& /*oldType*/, const DeviceType& /*newType*/) {
        BW_ASSERT_MAIN_THREAD_OF(handOver);
    }
    virtual double getOriginalScale(const DeviceType&) { return 1.0; }
    virtual int32_t getPatternWidthInt(const DeviceType& d);
    virtual double getColumnMicros(const DeviceType& d) { return getScaleMicros(d); }
    // Kinds with a fixed column time compute their scale here and store it in `scale`.
    virtual double getScale(const DeviceType&) { return scale; }
    // Column time in us: the device's scale-one time × getScale ÷ getColumnScale.
    virtual double getScaleMicros(const DeviceType& d);
    // The same, held between the device's lower limit and DeviceType::COLUMN_MICROS_MAX.
    virtual double getLimitedScaleMicros(const DeviceType& d);
    // Pattern periods that fit the element's duration (fractional); 0 on a fresh copy.
    virtual double getRepeats(const DeviceType& d);
    virtual void setRepeats(double /*repeats*/, const DeviceType&) { BW_ASSERT_MAIN_THREAD_OF(handOver); }
    virtual void setLockSizing(bool lock, const DeviceType&) {
        BW_ASSERT_MAIN_THREAD_OF(handOver);
        lockSizing = lock;
    }
    virtual void setKeepOriginalSize(bool, const DeviceType&) { BW_ASSERT_MAIN_THREAD_OF(handOver); }
    // (texture width, ROW_HEIGHT); images give their source picture's size.
    virtual kit::ivec2 getTextureSize(const DeviceType& d);
    // Compares times and parameters with the snapshots of the previous call, refreshes every
    // snapshot and tells whether anything differed.
    virtual bool hasChanged() {
        BW_ASSERT_MAIN_THREAD_OF(handOver);
        return false;
    }
    // The project image an image element shows; -1 for every other kind.
    virtual int32_t getImageId() const { return -1; }

    // --- Times and geometry ---

    bool isVisible() const;       // overlaps the visible part of the timeline (ends included)
    bool isUnderMouse() const;    // visible, and the mouse time lies in [start, end]
    bool containsCursor() const;  // the playhead lies in [start, end)
    bool isType(ElementType t) const { return type == t; }
    bool isFreshCopy() const { return freshCopy; }
    int32_t getDuration() const;
    void normalizeTimes();
    // Moves one end. A value equal to the other end does nothing (no element gets zero length
    // this way); a lock-sized element on a prop with a resolution keeps its repeat count.
    void setStartTime(int32_t ms, const DeviceType& d);
    void setEndTime(int32_t ms, const DeviceType& d);
    // Sets both times without lock sizing; the next hasChanged reports a change whenever start and
    // end differ (the start snapshot takes the end time).
    void setTimes(int32_t start, int32_t end);
    // Moves the element to start at ms, keeping its duration.
    void moveTo(int32_t ms);
    kit::Rect getRect(const kit::Rect& trackRect, float originX) const;
    kit::Rect getRectAt(kit::vec2 point, int32_t offsetMs, float height) const;
    bool takeOptionsChanged();
    // Above 1 the pattern is drawn wider than its natural width at the 80 px row height.
    double getStretchRatio(const kit::Rect& rect, const DeviceType& d);
    void drawRealtime(const kit::Rect& rect, const DeviceType& d, float alpha, float grayscale = 0);
    // The lock and keep-size icons in the element's lower right corner, fading in with its width.
    void drawIcons(const kit::Rect& rect, bool showLock, bool showKeepSize);

    // One pattern period for the prop, resampled so that the prop can show it at its column-time
    // limits with the period's duration kept. Plain memory only (generator copies, worker thread).
    std::shared_ptr<ElementData> getElementData(const DeviceType& d);

    // A copy for the image-prop show generator: marked fresh and as a generator copy, without a
    // frame buffer. Take it on the main thread; the copy may then be used and released on a
    // worker thread.
    std::shared_ptr<AbstractElement> makeGeneratorCopy() const;

protected:
    explicit AbstractElement(ElementType kind) : type(kind) {}
    // Copies every field, the snapshots and both copy marks, but not the frame buffer: the copy
    // gets reinitPending and makes its own on first use, and a copy handed to another thread must
    // never hold a GL object. Kinds' clone() clears freshCopy on the copy.
    AbstractElement(const AbstractElement& other);
    AbstractElement& operator=(const AbstractElement&) = delete;

    // Makes a frame buffer of textureWidth × textureHeight whose colour texture repeats on both
    // axes (none without a GL context), clears reinitPending and sets redrawPending.
    void createFbo();
    // What kinds' getTexture return once their own set-up is done: makes the frame buffer when
    // there is none (or reinitPending), renders it when redrawPending, and counts it as drawn in
    // the current frame. Empty without a GL context.
    kit::gl::TextureRef preparedTexture();
    // A parameter changed: the texture is rendered again before it is next drawn. Like createFbo it
    // clears reinitPending, so a copy changed before its first draw keeps its snapshots. The kinds'
    // set-up calls use it, so the thread that made the element may call it too.
    void markTextureStale() {
        BW_ASSERT_OWNER_THREAD(handOver);
        reinitPending = false;
        redrawPending = true;
    }
    // The colour texture of the frame buffer, or empty.
    kit::gl::TextureRef fboTexture() const;

    // Compares the times with their snapshots and refreshes them; kinds call it from hasChanged.
    bool refreshTimeSnapshots();
    // Compares a parameter with its snapshot and refreshes it.
    template <class T>
    static bool refreshSnapshot(std::optional<T>& snapshot, const T& value) {
        const bool changed = !snapshot || !(*snapshot == value);
        snapshot = value;
        return changed;
    }

    // Unset until the first hasChanged, so a new element reports a change.
    std::optional<int32_t> startSnapshot;
    std::optional<int32_t> endSnapshot;
    bool reinitPending = false;  // the frame buffer must be made again before the texture is used
    bool redrawPending = true;   // the texture must be rendered again before it is drawn
    kit::gl::FboRef fbo;
    int32_t textureWidth = 0;   // px, set by the kind
    int32_t textureHeight = 0;  // px, set by the kind
    // The thread that made the element until the main thread takes it (see the thread notes above).
    [[no_unique_address]] kit::HandOver handOver;

    // The texture drawn in the rectangle as ModelPainter::drawTextureArea does, or the pending look
    // while the texture is left to a later frame.
    void drawTextureOrPending(ModelPainter& painter, const kit::Rect& rect, const kit::Rect& source,
                              float grayscale, float alpha);

private:
    // createFbo but for the clear of a reused spare, which the caller does: true when the buffer is a
    // spare still holding its last owner's pattern.
    bool makeFbo();
    // Releases the frame buffer (the texture is made again when next asked for).
    void releaseFbo();
    // Releases the least recently drawn frame buffers while over the budget.
    static void trimTextures();

    // Place in the list of elements holding a frame buffer, valid while fbo is set.
    std::list<AbstractElement*>::iterator holderPos;
    uint64_t drawnFrame = 0;      // the texture frame in which the texture was last asked for
    bool pendingTexture = false;  // see texturePending
};

}  // namespace bw
