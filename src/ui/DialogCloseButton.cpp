#include "ui/DialogCloseButton.h"

#include "app/ActionQueue.h"
#include "app/Globals.h"
#include "app/StaticObjects.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

namespace bw {

namespace {

const char* const CLOSE_IMAGE = "bClose.png";

// The icon, shared by every dialog and loaded on first use. A missing or broken image is logged
// once and the button draws a plain cross instead, so that a dialog can always be closed.
const kit::gl::TextureRef& closeIcon() {
    static kit::gl::TextureRef texture;
    static bool tried = false;
    if (!tried) {
        tried = true;
        registerGlStatic([] {
            texture.reset();
            tried = false;
        });
        try {
            texture = kit::gl::Texture::create(kit::loadImage(kit::loadResource(CLOSE_IMAGE)));
        } catch (const kit::Error& e) {
            KIT_LOG_WARNING("Dialog close image not loaded: " << e.what());
        }
    }
    return texture;
}

}  // namespace

DialogCloseButton::DialogCloseButton(const kit::Rect* dialogRect, kit::vec2 offset)
    : UiComponent(dialogRect, dialogRect, offset, ALIGN_RIGHT, ALIGN_TOP) {
    size = {0, 0, SIZE, SIZE};
    resize();
}

void DialogCloseButton::update() {
    if (currentColor_ != lastDrawnColor_) {
        lastDrawnColor_ = currentColor_;
        dirty = true;
    }
}

void DialogCloseButton::draw() {
    if (!isVisible()) return;
    Draw::fillRect(bounds, currentColor_);
    const kit::Rect icon = kit::Rect{PADDING, PADDING, SIZE - PADDING, SIZE - PADDING}.offset(position);
    const kit::ColorA tint = !enabled ? kit::ColorA{0.3f, 0.3f, 0.3f, 1} : kit::ColorA{1, 1, 1, 1};
    if (const auto& texture = closeIcon()) {
        Draw::drawTexture(texture, icon, tint);
    } else {
        Draw::drawLine(icon.x1, icon.y1, icon.x2, icon.y2, tint, 2);
        Draw::drawLine(icon.x2, icon.y1, icon.x1, icon.y2, tint, 2);
    }
}

void DialogCloseButton::mouseMove(kit::MouseEvent& event) {
    if (!enabled || event.handled()) {
        currentColor_ = normalColor_;
        hovered_ = false;
        return;
    }
    if (!isVisible()) return;
    const bool in = inside(bounds, utils::getMousePos(event));
    if (!hovered_ && in) {
        currentColor_ = hoverColor_;
        globCursorId = -1;
        hovered_ = true;
        dirty = true;
        event.setHandled();
    } else if (hovered_ && in) {
        event.setHandled();
    } else if (hovered_ && !in) {
        currentColor_ = normalColor_;
        hovered_ = false;
        dirty = true;
    }
}

void DialogCloseButton::mouseDown(kit::MouseEvent& event) {
    if (event.handled() || !isVisible() || !enabled || !event.leftDown()) return;
    if (!inside(bounds, utils::getMousePos(event))) return;
    currentColor_ = pressedColor_;
    pushAction(ACTION_ESCAPE);
    event.setHandled();
    pressed_ = true;
    dirty = true;
}

void DialogCloseButton::mouseUp(kit::MouseEvent& event) {
    if (!pressed_) return;
    currentColor_ = inside(bounds, utils::getMousePos(event)) ? hoverColor_ : normalColor_;
    pressed_ = false;
    dirty = true;
}

void DialogCloseButton::resetColor() {
    currentColor_ = normalColor_;
    hovered_ = false;
}

}  // namespace bw
