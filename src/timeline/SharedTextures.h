#pragma once
// The icon textures that several parts of the program draw: the marks on elements (alert, locked
// size, original size), the device indicator's handles, and the filters and battery of the device
// dialogs. The main window loads them once at start-up (loadSharedTextures); until then, and after
// the GL objects were released at the end of the run, each is empty and drawers skip it.
//
// Main thread only, with the GL context current for loading.

#include "kit/GlTexture.h"

#include <array>
#include <cstddef>

namespace bw {

enum class SharedTexture : size_t {
    Alert,
    LockOutlined,
    KeepOriginalSizeOutlined,
    HandleUsb,
    HandleRemote,
    HandleWaiting,
    HandleWarning,
    HandleNotInRange,
    FilterUsb,
    FilterRemote,
    ServiceBattery,
    Count,
};

inline constexpr size_t SHARED_TEXTURE_COUNT = static_cast<size_t>(SharedTexture::Count);

// The resource name of each shared texture, in the order of SharedTexture.
extern const std::array<const char*, SHARED_TEXTURE_COUNT> SHARED_TEXTURE_NAMES;

// Loads every shared texture from its image resource (a missing one is logged and left empty) and
// registers their release with the program-wide GL objects.
void loadSharedTextures();
// The texture, or empty before loading.
const kit::gl::TextureRef& sharedTexture(SharedTexture which);

}  // namespace bw
