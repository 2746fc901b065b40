/*
 * Runs the timeline's track area: sizing the scrolled content, passing input to the editing tools,
 * and the per-frame update and drawing of the track list. The constructor sizes the content,
 * installs the header factory and hooks, and builds the tools into a fixed slot array. Pointer
 * moves and drags set the time under the pointer first, then go to Content, then to every tool in
 * slot order. update compares remembered copies of the content rectangle, the show end and the
 * show start with the current values to decide on a new layout or a redraw. draw makes pattern
 * textures under a budget, and texturesLeft keeps frames coming until the budget leaves nothing
 * undone.
 */
#include "timeline/Composition.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "model/ModelPainter.h"
#include "model/TrackList.h"
#include "timeline/ElementAreaSelection.h"
#include "timeline/ElementFromLib.h"
#include "timeline/ElementKeyMoving.h"
#include "timeline/ElementModifCorners.h"
#include "timeline/ElementMouseMoving.h"
#include "timeline/ElementMultiselect.h"
#include "timeline/ElementPlacement.h"
#include "timeline/ElementResizing.h"
#include "timeline/ElementVerticalResizing.h"
#include "timeline/SelectionOrigin.h"
#include "timeline/SnappingManager.h"
#include "timeline/TimeRuler.h"
#include "timeline/TimelinePainter.h"
#include "timeline/TrackEventManager.h"
#include "timeline/TrackHandle.h"
#include "timeline/TrackHandleEditing.h"
#include "timeline/TrackHandleMoving.h"
#include "timeline/TrackHandleSelection.h"
#include "timeline/TrackRightClicking.h"
#include "ui/Draw.h"
#include "ui/SimpleText.h"
#include "utils/Utils.h"

#include <algorithm>

namespace bw {

Composition::Composition(kit::Rect* contentRectIn, const kit::Rect* areaIn,
                         std::shared_ptr<TrackList> trackListIn, TimeRuler* rulerIn)
    : Content(contentRectIn, areaIn),
      contentRect(contentRectIn),
      area(areaIn),
      trackList(std::move(trackListIn)),
      ruler(rulerIn) {
    BW_ASSERT_MAIN_THREAD();
    if (contentRect) {
        *contentRect = {0, 0, utils::msToPx(60000, globZoom) + SHOW_END_ROOM, 240};
        rememberedContentRect = *contentRect;
    }
    // Only later changes of the show bounds make update relayout or redraw.
    rememberedShowEnd = globShowEnd;
    rememberedShowStart = globShowStart;
    SimpleTextOptions hintOptions;
    hintOptions.color = kit::Color(0.2421f, 0.2421f, 0.2578f);
    hintOptions.alpha = 1;
    hintOptions.horizontalAlign = 2;
    hintOptions.verticalAlign = 2;
    hintOptions.textAlign = 2;
    hint = std::make_shared<SimpleText>(area, area, kit::vec2(0, 0), HINT_TEXT, hintOptions);
    // An already installed painter is kept.
    if (!modelPainter()) setModelPainter(std::make_shared<TimelinePainter>());
    installHeaders();
    createTools();
}

Composition::~Composition() = default;

void Composition::installHeaders() {
    BW_ASSERT_MAIN_THREAD();
    // Groups made from now on carry the timeline's header widget; the list hits, draws and orders
    // them through these hooks.
    TrackGroup::setHeaderFactory([](const kit::Rect&, const kit::Rect& viewport, const std::string& name) {
        // The first rectangle is not used; the handle gets the addresses of the viewport and the
        // name. make_shared lets setFocusOrder call shared_from_this on it later.
        return std::static_pointer_cast<TrackHeader>(std::make_shared<TrackHandle>(&viewport, &name));
    });
    // The factory is static and installed even without a list; the hooks need one.
    if (!trackList) return;
    TrackList::HeaderHooks hooks;
    hooks.isHit = [](TrackHeader& header, kit::vec2 p) {
        // Headers of any other type are never hit, and get no background.
        auto* h = dynamic_cast<TrackHandle*>(&header);
        return h && h->isHit(p);
    };
    hooks.drawBackground = [](TrackHeader& header, bool selected, bool current) {
        if (auto* h = dynamic_cast<TrackHandle*>(&header)) h->drawBackground(selected, current);
    };
    hooks.setFocusOrder = [](const std::vector<TrackHeader*>& headers) {
        // Each call builds a new focus group from the handles in the order given, skipping headers
        // of other types, and tells each handle its group.
        auto group = FocusGroup::create();
        for (TrackHeader* header : headers) {
            auto* h = dynamic_cast<TrackHandle*>(header);
            if (!h) continue;
            group->add(h->shared_from_this());
            h->setOwnFocusGroup(group);
        }
    };
    trackList->setHeaderHooks(std::move(hooks));
}

void Composition::createTools() {
    BW_ASSERT_MAIN_THREAD();
    // Created first because key moving and multiselect take it.
    selectionOrigin = std::make_shared<SelectionOrigin>(trackList);
    selectionOrigin->registerWithTrackList();
    handleEditing = std::make_shared<TrackHandleEditing>(trackList);
    handleMoving = std::make_shared<TrackHandleMoving>(trackList);
    // Handle selection is built with handle moving, so moving must exist first.
    handleSelection = std::make_shared<TrackHandleSelection>(trackList, handleMoving);
    handleSelection->registerWithTrackList();
    setTool(ToolSlot::HandleEditing, handleEditing);
    setTool(ToolSlot::HandleMoving, handleMoving);
    setTool(ToolSlot::HandleSelection, handleSelection);

    mouseMoving = std::make_shared<ElementMouseMoving>(trackList);
    mouseMoving->registerWithTrackList();
    resizing = std::make_shared<ElementResizing>(trackList);
    resizing->registerWithTrackList();
    placement = std::make_shared<ElementPlacement>(trackList);
    placement->registerWithTrackList();
    // From-library placing is built with the placement tool, so it comes after it.
    auto fromLib = std::make_shared<ElementFromLib>(trackList, placement);
    fromLib->registerListeners();
    verticalResizing = std::make_shared<ElementVerticalResizing>(trackList);
    verticalResizing->registerWithTrackList();
    // A press on a hot corner draws out the element it makes, as a library pick does.
    auto corners = std::make_shared<ElementModifCorners>(trackList);
    // The weak capture keeps the corners from holding placement alive; once it is gone, a corner
    // press places nothing.
    corners->setPlacement(
        placement, [weak = std::weak_ptr<ElementPlacement>(placement)](
                       std::shared_ptr<AbstractElement> element, std::vector<std::shared_ptr<Track>> tracks) {
            if (const auto p = weak.lock()) p->startPlacement(std::move(element), std::move(tracks));
        });
    auto keyMoving = std::make_shared<ElementKeyMoving>(trackList, selectionOrigin);
    keyMoving->registerWithTrackList();
    // Drawing out a new element and dropping one from a library snap the pointer's time like a resize;
    // a vertical stretch snaps the edge it moves.
    snapping = std::make_shared<SnappingManager>(trackList, mouseMoving, ruler);
    snapping->addPointTool(resizing);
    snapping->addPointTool(placement);
    snapping->addPointTool(fromLib);
    snapping->setEdgeClient(verticalResizing);
    // The order of these setTool calls does not matter: dispatch follows the ToolSlot order, not
    // the order of installing.
    setTool(ToolSlot::RightClicking, std::make_shared<TrackRightClicking>(trackList));
    setTool(ToolSlot::Snapping, snapping);
    setTool(ToolSlot::Placement, placement);
    setTool(ToolSlot::ModifCorners, corners);
    setTool(ToolSlot::FromLib, fromLib);
    setTool(ToolSlot::Resizing, resizing);
    setTool(ToolSlot::VerticalResizing, verticalResizing);
    areaSelection = std::make_shared<ElementAreaSelection>(trackList);
    setTool(ToolSlot::AreaSelection, areaSelection);
    setTool(ToolSlot::MouseMoving, mouseMoving);
    setTool(ToolSlot::Multiselect, std::make_shared<ElementMultiselect>(trackList, selectionOrigin));
    setTool(ToolSlot::KeyMoving, keyMoving);
}

const std::shared_ptr<TrackEventManager>& Composition::getTool(ToolSlot slot) const {
    BW_ASSERT_MAIN_THREAD();
    // ToolSlot::Count indexes one past the array's end and is no slot.
    return tools[static_cast<size_t>(slot)];
}

void Composition::setTool(ToolSlot slot, std::shared_ptr<TrackEventManager> tool) {
    BW_ASSERT_MAIN_THREAD();
    tools[static_cast<size_t>(slot)] = std::move(tool);
}

template <typename Fn>
void Composition::forEachTool(Fn&& fn) {
    BW_ASSERT_MAIN_THREAD();
    // No early stop: every tool sees every event and decides by the handled flag.
    for (const auto& tool : tools) {
        // Empty slots are skipped.
        if (tool) fn(*tool);
    }
}

bool Composition::showsHint() const {
    BW_ASSERT_MAIN_THREAD();
    // No track list counts as no groups.
    return !trackList || trackList->getGroupCount() == 0;
}

float Composition::fitZoom() const {
    BW_ASSERT_MAIN_THREAD();
    const float w = area ? area->width() : 0;
    // The sums are widened to avoid int32 overflow, and the +1 avoids dividing by zero at show end
    // 0. With area 1000, music 60000 and show end 9999: music gives 1000 / 180000 ≈ 0.0056 and
    // show gives 600 / 10000 = 0.06, so the smaller, music's, is returned.
    const float music = w / static_cast<float>(static_cast<int64_t>(globMusicLength) + MUSIC_ROOM_MS);
    const float show = (w - SHOW_END_ROOM) / static_cast<float>(static_cast<int64_t>(globShowEnd) + 1);
    return std::min(music, show);
}

void Composition::updateWidth() {
    BW_ASSERT_MAIN_THREAD();
    if (!contentRect || !area) return;
    // Taking the larger end keeps the width from shrinking while an end-mark drag pulls the show
    // end left, because update holds the remembered end until the drag ends.
    const int32_t e = std::max<int32_t>(globShowEnd, rememberedShowEnd);
    float w = std::max(utils::msToPx(globMusicLength + MUSIC_ROOM_MS, globZoom),
                       utils::msToPx(e, globZoom) + SHOW_END_ROOM);
    const float W = area->width();
    // Content narrower than the area is pinned to the area's left edge and widened to it.
    if (W > w) {
        contentRect->x1 = area->x1;
        w = W;
    }
    // The content's left edge never lies right of the area's, so no gap opens on the left.
    if (contentRect->x1 > area->x1) contentRect->x1 = area->x1;
    contentRect->x2 = contentRect->x1 + w;
}

void Composition::updateHeight() {
    BW_ASSERT_MAIN_THREAD();
    if (!contentRect || !area) return;
    const float h = trackList ? trackList->getContentHeight() : 0;
    // Rows shorter than the area take exactly its vertical extent; otherwise y1 (the scroll) stays
    // and only the height changes.
    if (area->height() > h) {
        contentRect->y1 = area->y1;
        contentRect->y2 = area->y2;
    } else {
        contentRect->y2 = contentRect->y1 + h;
    }
}

void Composition::layout() {
    BW_ASSERT_MAIN_THREAD();
    updateHeight();
    updateWidth();
    if (trackList) trackList->layout();
    if (hint) hint->resize();
    dirty = true;
}

void Composition::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Ignored while inactive; show lays out when the area becomes active.
    if (!active) return;
    layout();
    // Remembered after the layout so the next update finds no change to react to.
    if (contentRect) rememberedContentRect = *contentRect;
}

void Composition::show() {
    BW_ASSERT_MAIN_THREAD();
    active = true;
    dirty = true;
    layout();
    if (contentRect) rememberedContentRect = *contentRect;
    rememberedShowEnd = globShowEnd;
}

void Composition::refreshLayout() {
    BW_ASSERT_MAIN_THREAD();
    layout();
    refreshMouseTime();
}

void Composition::refreshMouseTime() {
    BW_ASSERT_MAIN_THREAD();
    // Scrolling moves x1, so the same pointer x now lies at another time.
    if (contentRect) globMouseTime = utils::pxToMs(lastDragX - contentRect->x1, globZoom);
}

void Composition::setMouseTime(kit::vec2 pointer) {
    BW_ASSERT_MAIN_THREAD();
    // Kept even without a content rectangle, for refreshMouseTime.
    lastDragX = pointer.x;
    if (!contentRect) return;
    globMouseTime = utils::pxToMs(pointer.x - contentRect->x1, globZoom);
    globTimelineLeft = contentRect->x1;
}

void Composition::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Set before Content and the tools so they all read this event's time.
    setMouseTime(utils::getMousePos(event));
    Content::mouseMove(event);
    forEachTool([&event](TrackEventManager& t) { t.mouseMove(event); });
}

void Composition::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    setMouseTime(utils::getMousePos(event));
    Content::mouseDrag(event);
    forEachTool([&event](TrackEventManager& t) { t.mouseDrag(event); });
}

void Composition::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Presses and the other events below go to the tools only, not to Content.
    forEachTool([&event](TrackEventManager& t) { t.mouseDown(event); });
}

void Composition::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    forEachTool([&event](TrackEventManager& t) { t.mouseUp(event); });
}

void Composition::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    forEachTool([&event](TrackEventManager& t) { t.mouseWheel(event); });
}

void Composition::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    forEachTool([&event](TrackEventManager& t) { t.mouseDoubleClick(event); });
}

void Composition::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    forEachTool([&event](TrackEventManager& t) { t.keyDown(event); });
}

void Composition::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    forEachTool([&event](TrackEventManager& t) { t.keyUp(event); });
}

void Composition::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    forEachTool([](TrackEventManager& t) { t.draw(); });
}

namespace {

template <typename... Tools>
bool anyActive(const Tools&... tools) {
    // Fold over the given tools; a null tool counts as inactive.
    return ((tools && tools->isActive()) || ...);
}

}  // namespace

bool Composition::wantsHorizontalEdgeScroll() const {
    BW_ASSERT_MAIN_THREAD();
    // A ruler drag scrolls only horizontally.
    return anyActive(resizing, mouseMoving, verticalResizing) || (ruler && ruler->isDragging()) ||
           anyActive(areaSelection, placement);
}

// Resizing changes times only, so it never scrolls the rows; track reordering changes rows only.
bool Composition::wantsVerticalEdgeScroll() const {
    BW_ASSERT_MAIN_THREAD();
    return anyActive(handleMoving, mouseMoving, verticalResizing, areaSelection, placement);
}

void Composition::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // The list's update comes before the tools, so actions from keys and menus are applied before
    // the tools look at the model.
    if (trackList) trackList->update();
    Content::update();
    // The listed tracks may have changed under the origin (another view, deleted groups).
    if (selectionOrigin) selectionOrigin->validate();
    forEachTool([](TrackEventManager& t) { t.update(); });
    if (hint) hint->update();
    // The content rectangle changed from outside, for example by scrolling or a window resize: lay
    // out again and remember it.
    if (contentRect && *contentRect != rememberedContentRect) resize();
    if (globShowEnd != rememberedShowEnd) {
        // While an end-mark drag shrinks the show, the remembered end is kept and no layout runs,
        // so the width holds until the drag ends. A growing end lays out at once, and both cases
        // redraw.
        if (!globEndMarkDrag || globShowEnd > rememberedShowEnd) {
            rememberedShowEnd = globShowEnd;
            layout();
        }
        dirty = true;
    }
    if (globShowStart != rememberedShowStart) {
        rememberedShowStart = globShowStart;
        dirty = true;
    }
}

bool Composition::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // takeRedraw runs before the || so the list's request is taken every frame, even when Content
    // already wants a redraw.
    const bool model = trackList && trackList->takeRedraw();
    return Content::needsRedraw() || model || texturesLeft;
}

void Composition::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active || !trackList) return;
    if (modelPainter()) {
        // Pattern textures not made this time come in the next redraws, a share per frame.
        AbstractElement::beginTextureMakingLimit(AbstractElement::TEXTURE_MAKING_BYTES,
                                                 AbstractElement::TEXTURE_MAKING_SECONDS);
        trackList->draw();
        // Kept for needsRedraw, which keeps asking for frames until no texture is left.
        texturesLeft = AbstractElement::endTextureMakingLimit();
    } else {
        // Until a painter is installed the rows still show as their stripes and the dimming.
        for (const TrackList::Fill& f : trackList->getBackgroundFills()) Draw::fillRect(f.rect, f.color);
        for (const TrackList::Fill& f : trackList->getDimmingFills()) Draw::fillRect(f.rect, f.color);
        trackList->draw();
    }
    // Components are drawn over the rows, and the hint last of all.
    for (const auto& c : components) c->draw();
    if (showsHint() && hint) hint->draw();
}

}  // namespace bw
