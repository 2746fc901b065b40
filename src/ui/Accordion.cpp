/*
 * Lays out, draws and routes events for a collapsible section. resize derives the header, chevron,
 * body rect and body clip from the accordion's bounds, so it must run after every change of the
 * open state or of the body's size. Events reach the header components first and the body only
 * while open. needsRedraw gathers the body's, the header components' and its own dirty flag.
 */
#include "ui/Accordion.h"

#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Geometry.h"

namespace bw {

namespace {
constexpr const char* ACCORDION_CLOSE_IMAGE = "../resources/bAccordionClose.png";
constexpr const char* OPEN_IMAGE = "../resources/bAccordionOpen.png";
}  // namespace

Accordion::Accordion(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                     const std::string& titleText, const AccordionOptions& options)
    : UiComponent(parentRect, clipRect, offset, options.horizontalAlign, options.verticalAlign) {
    BW_ASSERT_MAIN_THREAD();
    // The body is made with a pointer to bodyRect, so it starts at the accordion's bounds until
    // the first resize.
    bodyRect = bounds;
    SimpleTextOptions style;
    style.verticalAlign = ALIGN_MIDDLE;
    // The title sits 22 points right of the header's left edge, past the chevron that spans x1+5
    // to x1+17.
    title = std::make_shared<SimpleText>(&headerRect, clipRect, kit::vec2{22, 0}, titleText, style);
    body = std::make_shared<Content>(&bodyRect, &bodyClip);
    // The body starts BODY_TOP_MARGIN high, so an empty open section is 30 + 10 = 40 points high.
    body->setSize({static_cast<float>(options.width), BODY_TOP_MARGIN});
    body->setBackgroundColor({0, 0, 0, 0});
    body->show();
    width = body->getSize().x;
    // open is still false here, so the starting height is HEADER_HEIGHT alone.
    height = HEADER_HEIGHT + (open ? bodyHeight() : 0);
    size = {0, 0, width, height};
    closeIcon = makeTextureIcon(kit::loadResource(ACCORDION_CLOSE_IMAGE));
    openIcon = makeTextureIcon(kit::loadResource(OPEN_IMAGE));
}

void Accordion::setOpen(bool value, bool notify) {
    BW_ASSERT_MAIN_THREAD();
    open = value;
    // The callback sees the new state but the old layout, since resize runs after it; with notify
    // false the change is silent.
    if (notify && toggleCallback) toggleCallback();
    resize();
}

void Accordion::resize() {
    BW_ASSERT_MAIN_THREAD();
    width = body->getSize().x;
    height = HEADER_HEIGHT + (open ? bodyHeight() : 0);
    size = {0, 0, width, height};
    // updatePosition recomputes bounds from size; every rect below is derived from those new
    // bounds.
    updatePosition();
    headerRect = {bounds.x1, bounds.y1, bounds.x2, bounds.y1 + HEADER_HEIGHT};
    // A 12×12 chevron, 9 points from the top of the 30-point header, so it is vertically centred.
    iconRect = {bounds.x1 + 5, bounds.y1 + 9, bounds.x1 + 17, bounds.y1 + 21};
    // Closed, the body rect has zero height at the header's bottom edge.
    bodyRect = {headerRect.x1, headerRect.y2, headerRect.x2, headerRect.y2 + (open ? bodyHeight() : 0)};
    // The body's widgets are clipped to the part of the body that lies inside the accordion's own
    // clip rect, when there is one.
    bodyClip = clipRect ? utils::intersect(bodyRect, *clipRect) : bodyRect;
    // The body's own resize would rewrite bodyRect from its viewport, so its widgets are resized here.
    for (const auto& c : body->getComponents()) c->resize();
    title->resize();
    for (const auto& c : headerComponents) c->resize();
    dirty = true;
}

void Accordion::update() {
    BW_ASSERT_MAIN_THREAD();
    body->update();
    for (const auto& c : headerComponents) c->update();
}

void Accordion::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (hovered) Draw::fillRect(headerRect, {0.159f, 0.159f, 0.159f, 1});
    if (open) body->draw();
    (open ? closeIcon : openIcon)->draw(iconRect, true, false);
    title->draw();
    for (const auto& c : headerComponents) c->draw();
}

void Accordion::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : headerComponents) c->mouseMove(event);
    // A header component claimed the move, so the header loses its hover; a redraw is asked only
    // if the hover was shown.
    if (event.handled()) {
        if (hovered) dirty = true;
        hovered = false;
        return;
    }
    const bool in = inside(headerRect, utils::getMousePos(event));
    if (in != hovered) {
        hovered = in;
        dirty = true;
    }
    // The open body gets every move, not only those over the header.
    if (open) body->mouseMove(event);
}

void Accordion::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // The open body sees the press before the header does; if the body or a header component
    // handles it, the section does not toggle.
    if (open) body->mouseDown(event);
    if (!inside(headerRect, utils::getMousePos(event))) return;
    for (const auto& c : headerComponents) c->mouseDown(event);
    if (event.handled()) return;
    // Same order as setOpen with notify: state, callback, then layout.
    open = !open;
    if (toggleCallback) toggleCallback();
    resize();
    event.setHandled();
}

// Forwards without checking handled; each receiver decides for itself whether to act on an event
// already taken.
#define BW_ACCORDION_FORWARD(name, Event)                      \
    void Accordion::name(Event& event) {                       \
        for (const auto& c : headerComponents) c->name(event); \
        if (open) body->name(event);                           \
    }
BW_ACCORDION_FORWARD(mouseDrag, kit::MouseEvent)
BW_ACCORDION_FORWARD(mouseUp, kit::MouseEvent)
BW_ACCORDION_FORWARD(mouseWheel, kit::MouseEvent)
BW_ACCORDION_FORWARD(mouseDoubleClick, kit::MouseEvent)
BW_ACCORDION_FORWARD(keyDown, kit::KeyEvent)
BW_ACCORDION_FORWARD(keyUp, kit::KeyEvent)
#undef BW_ACCORDION_FORWARD

bool Accordion::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // Everyone is asked, so that no stale flag causes a second redraw.
    const bool bodyChanged = body->needsRedraw();
    const bool headerChanged = UiComponent::anyNeedsRedraw(headerComponents);
    const bool own = dirty;
    // Cleared once read, so one change yields exactly one redraw.
    dirty = false;
    return bodyChanged || headerChanged || own;
}

}  // namespace bw
