#include "ui/DialogCloseButton.h"

#include "core/ActionQueue.h"
#include "core/StaticObjects.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TextureIcon.h"

namespace bw {

namespace {

const char* const CLOSE_IMAGE = "../resources/bClose.png";

// Stands in for the picture when it cannot be loaded: two diagonals in the state colour.
class DrawnCross : public DrawableBase {
public:
    void draw(const kit::Rect& r, bool enabled, bool hovered) override {
        const kit::ColorA c = stateColor(enabled, hovered);
        Draw::drawLine(r.x1, r.y1, r.x2, r.y2, c, 2);
        Draw::drawLine(r.x2, r.y1, r.x1, r.y2, c, 2);
    }
};

// Shared by every dialog. The decoded picture holds no GL object until its first draw; the shared
// reference is let go with the other GL statics, and the next dialog made decodes it again.
DrawableRef closeIcon() {
    static DrawableRef icon;
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerGlStatic([] { icon.reset(); });
    }
    if (!icon) {
        try {
            icon = makeTextureIcon(kit::loadResource(CLOSE_IMAGE));
        } catch (const kit::Error& e) {
            KIT_LOG_WARNING("Dialog close image not loaded: " << e.what());
            icon = std::make_shared<DrawnCross>();
        }
    }
    return icon;
}

ButtonOptions closeOptions() {
    return ButtonOptions()
        .setSize({DialogCloseButton::SIZE, DialogCloseButton::SIZE})
        .setPadding({DialogCloseButton::PADDING, DialogCloseButton::PADDING})
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_TOP)
        .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
        .setHoverColor({0.44f, 0.44f, 0.44f, 1});
}

}  // namespace

DialogCloseButton::DialogCloseButton(const kit::Rect* dialogRect, kit::vec2 offset)
    : ImgButton(dialogRect, dialogRect, ACTION_ESCAPE, offset, closeIcon(), closeOptions()) {
    BW_ASSERT_MAIN_THREAD();
}

void DialogCloseButton::resetColor() {
    BW_ASSERT_MAIN_THREAD();
    currentBackground = normalColor;
    hovered = false;
}

}  // namespace bw
