/*
 * Holds UI components and, while active, passes update, resize, draw, overlay and each mouse and
 * key event to each of them in list order; while inactive it does nothing and reports no redraw.
 * resize sets areaRect from the viewport, scrolled when a size is set. appendComponent and
 * relayoutColumn stack components down a column. The static helpers act on a list of contents,
 * where showOnly and pushAndShow leave one content shown.
 */
#include "ui/Content.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

Content::Content(kit::Rect* areaRect, const kit::Rect* viewportRect)
    : areaRect(areaRect), viewportRect(viewportRect) {
    BW_ASSERT_MAIN_THREAD();
}

void Content::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& c : components) c->update();
}

void Content::resize() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // A missing viewport gives an empty rect.
    const kit::Rect view = viewportRect ? *viewportRect : kit::Rect{};
    kit::Rect area = view;
    // With a size set, the area is that size placed at the view's top-left less the scroll: a view
    // at (100, 50) scrolled by (0, 30) puts a 200 x 400 area at (100, 20).
    if (size.x != 0 || size.y != 0)
        area = kit::Rect{0, 0, size.x, size.y}.offset({view.x1 - scrollOffset.x, view.y1 - scrollOffset.y});
    if (areaRect) *areaRect = area;
    for (const auto& c : components) c->resize();
    // The content is marked dirty after its children are resized, so the next needsRedraw reports
    // the new layout.
    dirty = true;
}

// A handler may add or remove components of this content (a click that opens a section), so the
// delivery runs over a copy of the list, which also keeps every receiver alive while it is called.
#define BW_CONTENT_FORWARD(name, Event)                                         \
    void Content::name(Event& event) {                                          \
        if (!active) return;                                                    \
        const std::vector<std::shared_ptr<UiComponent>> receivers = components; \
        for (const auto& c : receivers) c->name(event);                         \
    }
BW_CONTENT_FORWARD(mouseMove, kit::MouseEvent)
BW_CONTENT_FORWARD(mouseDrag, kit::MouseEvent)
BW_CONTENT_FORWARD(mouseDown, kit::MouseEvent)
BW_CONTENT_FORWARD(mouseUp, kit::MouseEvent)
BW_CONTENT_FORWARD(mouseWheel, kit::MouseEvent)
BW_CONTENT_FORWARD(mouseDoubleClick, kit::MouseEvent)
BW_CONTENT_FORWARD(keyDown, kit::KeyEvent)
BW_CONTENT_FORWARD(keyUp, kit::KeyEvent)
#undef BW_CONTENT_FORWARD

void Content::show() {
    BW_ASSERT_MAIN_THREAD();
    // active is set before resize and update, since both return early while inactive.
    active = true;
    dirty = true;
    resize();
    update();
}

void Content::hide() {
    BW_ASSERT_MAIN_THREAD();
    active = false;
    // Clearing dirty drops any pending redraw; needsRedraw answers false while hidden anyway.
    dirty = false;
}

void Content::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (viewportRect) Draw::fillRect(*viewportRect, backgroundColor);
    for (const auto& c : components) c->draw();
}

void Content::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    for (const auto& c : components) c->drawOverlay();
}

bool Content::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return false;
    // The components are asked before dirty is checked, so they are polled on every call; dirty is
    // cleared only when true is returned.
    const bool componentChanged = UiComponent::anyNeedsRedraw(components);
    if (!componentChanged && !dirty) return false;
    dirty = false;
    return true;
}

void Content::appendComponent(const std::shared_ptr<UiComponent>& component, float spacing) {
    BW_ASSERT_MAIN_THREAD();
    if (!component) return;
    // The component is placed at the column's current height and keeps its x. For heights 20 then
    // 30 with spacing 5, the second lands at 25 and size.y ends at 60.
    component->setOffset({component->getOffset().x, size.y});
    component->setVerticalAlign(ALIGN_TOP);
    components.push_back(component);
    size.y += component->getHeight() + spacing;
    column.push_back({component, static_cast<int>(spacing)});
}

void Content::relayoutColumn() {
    BW_ASSERT_MAIN_THREAD();
    // Restacking starts from topMargin, not zero: with topMargin 10, the same two components land
    // at 10 and 35.
    size.y = static_cast<float>(topMargin);
    for (const ColumnEntry& entry : column) {
        entry.component->setOffset({entry.component->getOffset().x, size.y});
        size.y += entry.spacing + entry.component->getHeight();
    }
    // Every component is resized, including those outside the column, which keep their offsets.
    for (const auto& c : components) c->resize();
}

// ---- helpers over a list of contents ----

void Content::updateAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->update();
}

void Content::resizeAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->resize();
}

void Content::drawAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->draw();
}

void Content::drawAt(const ContentList& contents, int index) {
    BW_ASSERT_MAIN_THREAD();
    if (const ContentRef c = at(contents, index)) c->draw();
}

void Content::drawOverlayAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->drawOverlay();
}

bool Content::anyNeedsRedraw(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    bool any = false;
    // There is no short-circuit: each content's needsRedraw runs, so each clears its own dirty
    // flag in the same pass.
    for (const auto& c : contents)
        if (c->needsRedraw()) any = true;
    return any;
}

bool Content::needsRedrawAt(const ContentList& contents, int index) {
    BW_ASSERT_MAIN_THREAD();
    const ContentRef c = at(contents, index);
    return c && c->needsRedraw();
}

void Content::invalidateActive(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents)
        if (c->active) c->dirty = true;
}

void Content::invalidateAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    // Inactive contents are marked too, but they report no redraw until shown.
    for (const auto& c : contents) c->dirty = true;
}

void Content::showAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->show();
}

void Content::hideAll(const ContentList& contents) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : contents) c->hide();
}

void Content::showOnly(const ContentList& contents, int index) {
    BW_ASSERT_MAIN_THREAD();
    const ContentRef c = at(contents, index);
    // An index out of range, or a content that is already shown, changes nothing.
    if (!c || c->active) return;
    hideAll(contents);
    c->show();
    // hideAll cleared every flag, so this marks only the content just shown.
    invalidateActive(contents);
}

void Content::pushAndShow(ContentList& contents, const ContentRef& content) {
    BW_ASSERT_MAIN_THREAD();
    // Hiding the others first leaves the pushed content the only active one in the list.
    hideAll(contents);
    contents.push_back(content);
    content->show();
}

ContentRef Content::at(const ContentList& contents, int index) {
    BW_ASSERT_MAIN_THREAD();
    // Out of range gives an empty reference, which drawAt and needsRedrawAt treat as nothing to
    // draw and no redraw.
    if (index < 0 || index >= static_cast<int>(contents.size())) return {};
    return contents[static_cast<size_t>(index)];
}

// The list is copied so that a handler which adds or removes contents does not disturb the loop;
// there is no active check here, because each content checks its own.
#define BW_CONTENT_FORWARD_ALL(name, op, Event)                     \
    void Content::name(const ContentList& contents, Event& event) { \
        const ContentList receivers = contents;                     \
        for (const auto& c : receivers) c->op(event);               \
    }
BW_CONTENT_FORWARD_ALL(mouseMoveAll, mouseMove, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(mouseDragAll, mouseDrag, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(mouseDownAll, mouseDown, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(mouseUpAll, mouseUp, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(mouseWheelAll, mouseWheel, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(mouseDoubleClickAll, mouseDoubleClick, kit::MouseEvent)
BW_CONTENT_FORWARD_ALL(keyDownAll, keyDown, kit::KeyEvent)
BW_CONTENT_FORWARD_ALL(keyUpAll, keyUp, kit::KeyEvent)
#undef BW_CONTENT_FORWARD_ALL

}  // namespace bw
