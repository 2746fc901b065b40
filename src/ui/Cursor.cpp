/*
 * Keeps the mouse pointer and the tooltip up to date from one instance. Pointer images live in a
 * process-wide table keyed by id: the pictures are decoded once, and each texture is made on its
 * first draw and dropped when the GL context goes. Each frame, updatePointer compares globCursorId
 * with the last id it applied and hides or shows the system pointer. updateTooltip then moves the
 * tooltip through pending, fading in, shown and fading out. The mouse signals feed mousePos_ and
 * start the fade-out, and setup routes the widgets' tooltip offers to setTooltip.
 */
#include "ui/Cursor.h"

#include "core/Globals.h"
#include "core/StaticObjects.h"
#include "kit/App.h"
#include "kit/Clock.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/GlContext.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/Window.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bw {

namespace {

// Static description of one pointer image; the id is its key in the image table and the value
// globCursorId must hold to select it.
struct PointerEntry {
    int32_t id;
    const char* name;
    const char* resource;
    kit::Rect rect;  // relative to the mouse position
};

// Centred pointers have their hot spot in the middle; the drag pointers at (10, 10) of their box; the
// conversion pointers at their top-left corner.
const PointerEntry POINTER_ENTRIES[] = {
    {0, "cHori", "../resources/cHori.png", {-9.5f, -6.5f, 9.5f, 6.5f}},
    {1, "cVerti", "../resources/cVerti.png", {-6.5f, -9.5f, 6.5f, 9.5f}},
    {2, "cDiagonalA", "../resources/cDiagonalA.png", {-10, -10, 10, 10}},
    {3, "cText", "../resources/cText.png", {-4.5f, -9, 4.5f, 9}},
    {4, "cDragTrack", "../resources/cDragTrack.png", {-10, -10, 22, 10}},
    {5, "cDragTrackDup", "../resources/cDragTrackDup.png", {-10, -10, 22, 10}},
    {6, "cConvSolid", "../resources/cConvSolid.png", {0, 0, 19, 15}},
    {7, "cConvGradient", "../resources/cConvGradient.png", {0, 0, 19, 15}},
    {8, "cConvFlash", "../resources/cConvFlash.png", {0, 0, 19, 15}},
};

// The shadow keeps this fixed alpha; the background and border below take the tooltip's current
// alpha at draw time.
const kit::ColorA TOOLTIP_SHADOW{0, 0, 0, 0.33f};
const kit::Color TOOLTIP_BACKGROUND{0.08f, 0.08f, 0.08f};
const kit::Color TOOLTIP_BORDER{0.442f, 0.442f, 0.458f};

// Built on first use and shared by every instance, which is why loadImages, hasImage and images
// can be static.
std::map<int32_t, Cursor::PointerImage>& imageTable() {
    static std::map<int32_t, Cursor::PointerImage> table;
    return table;
}

}  // namespace

// ---------------------------------------------------------------- construction

Cursor& Cursor::getInstance() {
    BW_ASSERT_MAIN_THREAD();
    static Cursor cursor(kit::App::exists() ? kit::App::get().windowRef() : nullptr);
    // Runs once, on the first call, after the instance exists; the lambda can name the
    // function-local static without capturing it.
    static const bool registered = [] {
        registerGlStatic([] { cursor.releaseGl(); });
        return true;
    }();
    (void)registered;
    return cursor;
}

Cursor::Cursor(std::shared_ptr<kit::Window> window) : clock_(kit::elapsedSeconds) {
    BW_ASSERT_MAIN_THREAD();
    attach(std::move(window));
    tooltipLabel_.setFontSize(TOOLTIP_FONT_SIZE);
    loadImages();
}

Cursor::Cursor(SizeSource windowSize, MouseSignal& mouseMoved, MouseSignal& mouseDragged, Clock clock)
    : windowSize_(std::move(windowSize)), clock_(clock ? std::move(clock) : Clock(kit::elapsedSeconds)) {
    BW_ASSERT_MAIN_THREAD();
    connect(mouseMoved, mouseDragged);
    tooltipLabel_.setFontSize(TOOLTIP_FONT_SIZE);
    loadImages();
}

// Clears the sink only if setup installed it, so an instance that never ran setup leaves another
// instance's sink in place.
Cursor::~Cursor() {
    BW_ASSERT_MAIN_THREAD();
    if (tooltipSink_) TooltipRequest::setSink({});
}

void Cursor::attach(std::shared_ptr<kit::Window> window) {
    BW_ASSERT_MAIN_THREAD();
    window_ = std::move(window);
    // Without a window there is no size source, so the mouse is never treated as outside and the
    // tooltip box is not kept in; both connections are dropped.
    if (!window_) {
        windowSize_ = {};
        moveConnection_ = {};
        dragConnection_ = {};
        return;
    }
    kit::Window* w = window_.get();
    // The raw pointer stays valid while window_ holds the window.
    windowSize_ = [w] { return w->size(); };
    connect(w->mouseMoved, w->mouseDragged);
}

void Cursor::connect(MouseSignal& moved, MouseSignal& dragged) {
    BW_ASSERT_MAIN_THREAD();
    // The lambdas capture this; replacing the connections drops any earlier signals.
    moveConnection_ = moved.connect([this](kit::MouseEvent& e) { mouseMove(e); });
    dragConnection_ = dragged.connect([this](kit::MouseEvent& e) { mouseDrag(e); });
}

void Cursor::loadImages() {
    BW_ASSERT_MAIN_THREAD();
    std::map<int32_t, PointerImage>& table = imageTable();
    // Registered once per process, whatever the table holds, so textures are dropped on every GL
    // release.
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The pictures stay decoded; only the textures go with the context and are made again.
        registerGlStatic([] {
            for (auto& [id, image] : imageTable()) image.texture.reset();
        });
    }
    // If every picture failed, the table stays empty and a later call tries all of them again.
    if (!table.empty()) return;
    for (const PointerEntry& entry : POINTER_ENTRIES) {
        try {
            auto picture =
                std::make_shared<const kit::Surface>(kit::loadImage(kit::loadResource(entry.resource)));
            table.emplace(entry.id, PointerImage{entry.name, entry.rect, std::move(picture), nullptr});
        } catch (const kit::Error& e) {
            // The id stays out of the table, so hasImage is false for it and updatePointer keeps
            // the system pointer.
            KIT_LOG_WARNING("Pointer image " << entry.name << " not loaded: " << e.what());
        }
    }
}

bool Cursor::hasImage(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    return imageTable().count(id) > 0;
}

const std::map<int32_t, Cursor::PointerImage>& Cursor::images() {
    BW_ASSERT_MAIN_THREAD();
    return imageTable();
}

void Cursor::setup(Callback showSystemPointer, Callback hideSystemPointer) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("cursor setup ");
    // A later application object in the same process brings a window of its own.
    if (kit::App::exists() && kit::App::get().windowRef() != window_) attach(kit::App::get().windowRef());
    // Whatever pointer is current counts as already applied, so the first update calls neither
    // callback unless the id changes.
    lastAppliedId_ = globCursorId;
    showSystemPointer_ = std::move(showSystemPointer);
    hideSystemPointer_ = std::move(hideSystemPointer);
    loadImages();
    // The lambda captures this; the destructor removes it.
    TooltipRequest::setSink(
        [this](const std::string& text, const kit::Rect& hotRect) { setTooltip(text, hotRect); });
    tooltipSink_ = true;
}

void Cursor::releaseGl() {
    BW_ASSERT_MAIN_THREAD();
    tooltipLabel_.glyphs.clear();
    tooltipLabel_.layoutValid = false;
}

// ---------------------------------------------------------------- pointer

void Cursor::setCursor(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    globCursorId = id;
}

void Cursor::updatePointer() {
    BW_ASSERT_MAIN_THREAD();
    if (windowSize_) {
        // Rounded up: at width 800, x = 799.2 becomes 800 and counts as outside, while x = -0.4
        // becomes 0 and counts as inside.
        const kit::vec2 p{std::ceil(mousePos_.x), std::ceil(mousePos_.y)};
        const kit::ivec2 size = windowSize_();
        if (!(p.x >= 0 && p.x < static_cast<float>(size.x) && p.y >= 0 && p.y < static_cast<float>(size.y)))
            globCursorId = SYSTEM_POINTER;
    }
    // Callbacks run only on a change of id, not every frame.
    if (globCursorId == lastAppliedId_) return;
    if (globCursorId != SYSTEM_POINTER && hasImage(globCursorId)) {
        if (!systemPointerHidden_ && hideSystemPointer_) hideSystemPointer_();
        systemPointerHidden_ = true;
    } else {
        // Shown again even when it was never hidden: the ids compare, not the pointer's state.
        if (showSystemPointer_) showSystemPointer_();
        systemPointerHidden_ = false;
    }
    lastAppliedId_ = globCursorId;
}

// ---------------------------------------------------------------- tooltip

void Cursor::setTooltip(const std::string& text, const kit::Rect& hotRect) {
    BW_ASSERT_MAIN_THREAD();
    // Repeated offers of the same text and rectangle keep the running delay instead of restarting
    // it.
    if (hotRect == tooltipHotRect_ && text == tooltipLabel_.text) return;
    tooltipLabel_.setText(utils::replaceNonAscii(text, '?'));
    tooltipHotRect_ = hotRect;
    // Restarts the delay and hides any visible tooltip until it fades in again.
    tooltipTime_ = clock_();
    tooltipState_ = TOOLTIP_PENDING;
    tooltipAlpha_ = 0;
}

void Cursor::setTooltipAtMouse(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    setTooltip(text, kit::Rect(-5, -5, 5, 5).offset(mousePos_));
}

void Cursor::hideTooltip() {
    BW_ASSERT_MAIN_THREAD();
    // An empty text makes draw return early and the mouse handlers skip the fade-out.
    tooltipLabel_.setText("");
    tooltipState_ = TOOLTIP_NONE;
    tooltipAlpha_ = 0;
}

void Cursor::tooltipPending() {
    BW_ASSERT_MAIN_THREAD();
    tooltipState_ = TOOLTIP_PENDING;
    tooltipAlpha_ = 0;
}

void Cursor::tooltipFadeIn() {
    BW_ASSERT_MAIN_THREAD();
    tooltipState_ = TOOLTIP_FADING_IN;
    placeTooltip();
}

void Cursor::tooltipShow() {
    BW_ASSERT_MAIN_THREAD();
    tooltipState_ = TOOLTIP_SHOWN;
}

void Cursor::tooltipFadeOut() {
    BW_ASSERT_MAIN_THREAD();
    tooltipState_ = TOOLTIP_FADING_OUT;
}

void Cursor::updateTooltip() {
    BW_ASSERT_MAIN_THREAD();
    if (tooltipState_ == TOOLTIP_NONE) return;
    // Once more than 0.3 s has passed, the box is placed and the fade-in below starts in this same
    // update.
    if (tooltipState_ == TOOLTIP_PENDING && clock_() - tooltipTime_ > TOOLTIP_DELAY) tooltipFadeIn();
    if (tooltipState_ == TOOLTIP_FADING_IN) {
        // From 0 it takes five updates (0.2, 0.4, 0.6, 0.8, 1); min caps the sum at 1 so the
        // equality test holds.
        tooltipAlpha_ = std::min(1.0f, tooltipAlpha_ + TOOLTIP_FADE_STEP);
        if (tooltipAlpha_ == 1.0f) tooltipShow();
    }
    if (tooltipState_ == TOOLTIP_FADING_OUT) {
        tooltipAlpha_ -= TOOLTIP_FADE_STEP;
        // From 1 alpha falls by 0.2 per update until it is below zero; a tooltip faded out while
        // still pending has alpha 0, so it is hidden on the next update.
        if (tooltipAlpha_ < 0) hideTooltip();
    }
}

void Cursor::placeTooltip() {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 size = Draw::measureMultilineText(tooltipLabel_.text, tooltipLabel_.fontSize);
    // Text size plus 10 by 6 of padding. Example: mouse (100, 590) and text 80 x 14 give (100,
    // 610)-(190, 630); in a window 600 high, y2 = 630 > 600, so the box moves up by 30 + 20 to
    // (100, 560)-(190, 580), 10 above the mouse.
    kit::Rect box = kit::Rect(0, 0, size.x + 10, size.y + 6).offset(mousePos_ + kit::vec2{0, 20});
    if (windowSize_) {
        const kit::ivec2 window = windowSize_();
        if (box.y2 > static_cast<float>(window.y)) box = box.offset({0, -(30 + box.height())});
        if (box.x2 > static_cast<float>(window.x))
            box = box.offset({static_cast<float>(window.x) - box.x2, 0});
    }
    tooltipBox_ = box;
}

void Cursor::update() {
    BW_ASSERT_MAIN_THREAD();
    // The pointer is settled before the tooltip so both use this frame's mouse position.
    updatePointer();
    updateTooltip();
}

// ---------------------------------------------------------------- mouse

void Cursor::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    mousePos_ = kit::vec2(event.pos());
    // Moving inside the hot rectangle keeps the tooltip; leaving it fades it out, even while it is
    // still pending.
    if (!tooltipLabel_.text.empty() && !tooltipHotRect_.contains(mousePos_)) tooltipFadeOut();
}

void Cursor::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Any drag fades the tooltip out, wherever the mouse is.
    if (!tooltipLabel_.text.empty()) tooltipFadeOut();
    mousePos_ = kit::vec2(event.pos());
}

// ---------------------------------------------------------------- drawing

void Cursor::draw() {
    BW_ASSERT_MAIN_THREAD();
    // Without the renderer there is nothing to draw with, and maybe no GL context to upload into.
    if (!Draw::isInitialized()) return;
    if (globCursorId != SYSTEM_POINTER) {
        auto it = imageTable().find(globCursorId);
        if (it != imageTable().end()) {
            PointerImage& image = it->second;
            // Also rebuilds textures dropped by the GL release hook, but only while a context is
            // alive.
            if (!image.texture && image.picture && kit::gl::contextAlive())
                image.texture = kit::gl::Texture::create(*image.picture);
            if (image.texture) Draw::drawTexture(image.texture, image.rect.offset(mousePos_));
        }
    }
    // Nothing is drawn while the tooltip is pending, because alpha is still 0 then.
    if (tooltipLabel_.text.empty() || tooltipAlpha_ <= 0) return;
    const kit::Rect& b = tooltipBox_;
    const kit::ColorA background(TOOLTIP_BACKGROUND.r, TOOLTIP_BACKGROUND.g, TOOLTIP_BACKGROUND.b,
                                 tooltipAlpha_);
    const kit::ColorA border(TOOLTIP_BORDER.r, TOOLTIP_BORDER.g, TOOLTIP_BORDER.b, tooltipAlpha_);
    // Shadow offset by (3, 4) under the box.
    Draw::fillRect(b.offset({3, 4}), TOOLTIP_SHADOW);
    Draw::fillRect(b, background);
    Draw::strokeRect(b, border, 1);
    tooltipLabel_.setColor({1, 1, 1, tooltipAlpha_});
    tooltipLabel_.setPosition({b.x1 + 5, b.y1 + 13});
    tooltipLabel_.draw();
}

}  // namespace bw
