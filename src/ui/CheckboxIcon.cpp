/*
 * Draws one shared check-mark texture in a 14 × 14 square centred in the given rectangle, tinted
 * grey when disabled. The texture is loaded on the first draw. A callback registered with the GL
 * statics drops it on release, and the next draw then loads it again.
 */
#include "ui/CheckboxIcon.h"

#include "core/StaticObjects.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

namespace {

constexpr const char* CHECK_IMAGE = "../resources/iconCheckbox.png";
constexpr float MARK_SIZE = 14;

// A missing or broken picture is logged once and the mark is left out: a menu must still work.
const kit::gl::TextureRef& checkTexture() {
    static kit::gl::TextureRef texture;
    static bool tried = false;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Registered only once; on release, clearing tried lets the next draw retry the load.
        registerGlStatic([] {
            texture.reset();
            tried = false;
        });
    }
    if (!tried) {
        tried = true;
        // On failure the texture stays empty and tried stays true, so the load is not retried
        // every frame.
        try {
            texture = kit::gl::Texture::create(kit::loadImage(kit::loadResource(CHECK_IMAGE)));
        } catch (const kit::Error& e) {
            KIT_LOG_ERROR("Check mark image not loaded: " << e.what());
        }
    }
    return texture;
}

}  // namespace

kit::Rect CheckboxIcon::markSquare(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 c = rect.center();
    // A rectangle centred at (50, 20) gives (43, 13, 57, 27).
    return {c.x - MARK_SIZE / 2, c.y - MARK_SIZE / 2, c.x + MARK_SIZE / 2, c.y + MARK_SIZE / 2};
}

void CheckboxIcon::draw(const kit::Rect& rect, bool enabled, bool) {
    BW_ASSERT_MAIN_THREAD();
    if (!Draw::isInitialized()) return;
    const kit::ColorA tint = enabled ? kit::ColorA{1, 1, 1, 1} : kit::ColorA{0.3f, 0.3f, 0.3f, 1};
    if (const kit::gl::TextureRef& t = checkTexture()) Draw::drawTexture(t, markSquare(rect), tint);
}

}  // namespace bw
