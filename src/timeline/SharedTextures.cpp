/*
 * Loads the shared icon textures into a fixed array indexed by SharedTexture and hands out
 * references to its slots; loading fills or empties every slot, and the GL release empties them
 * all again.
 */
#include "timeline/SharedTextures.h"

#include "core/StaticObjects.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"

#include <exception>

namespace bw {

const std::array<const char*, SHARED_TEXTURE_COUNT> SHARED_TEXTURE_NAMES{
    "../resources/alert.png",
    "../resources/iconLockOutlined.png",
    "../resources/iconKeepOriginalSizeOutlined.png",
    "../resources/handleUsb.png",
    "../resources/handleRemote.png",
    "../resources/handleWaiting.png",
    "../resources/handleWarning.png",
    "../resources/handleNotInRange.png",
    "../resources/filterUsb.png",
    "../resources/filterRemote.png",
    "../resources/serviceBattery.png",
};

namespace {

std::array<kit::gl::TextureRef, SHARED_TEXTURE_COUNT> textures;
bool releaseRegistered = false;

}  // namespace

void loadSharedTextures() {
    BW_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < SHARED_TEXTURE_COUNT; ++i) {
        try {
            textures[i] =
                kit::gl::Texture::create(kit::loadImage(kit::loadResource(SHARED_TEXTURE_NAMES[i])));
        } catch (const std::exception& e) {
            KIT_LOG_ERROR("Cannot load " << SHARED_TEXTURE_NAMES[i] << ": " << e.what());
            // A failed load leaves that slot empty, even when an earlier call had filled it, and
            // the remaining textures still load.
            textures[i].reset();
        }
    }
    // Registered once however often loading runs, since the one lambda empties every slot.
    if (!releaseRegistered) {
        releaseRegistered = true;
        registerGlStatic([] {
            for (auto& t : textures) t.reset();
        });
    }
}

const kit::gl::TextureRef& sharedTexture(SharedTexture which) {
    BW_ASSERT_MAIN_THREAD();
    // A reference to the slot itself, so a holder sees a later reload or the release.
    return textures[static_cast<size_t>(which)];
}

}  // namespace bw
