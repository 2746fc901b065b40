#include "utils/ImageUtils.h"

#include "kit/Image.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace bw::utils {

namespace {

// Sources up to this height are small pixel art: the box filter keeps their edges sharp.
constexpr int BOX_FILTER_MAX_HEIGHT = 40;

}  // namespace

kit::SurfaceRef resizeImage(const kit::SurfaceRef& surface, int height, int maxWidth) {
    if (!surface || surface->empty() || height < 1) return std::make_shared<kit::Surface>();
    return std::make_shared<kit::Surface>(kit::resized(
        *surface, resizedImageSize(surface->size(), height, maxWidth), resizeImageFilter(surface->size())));
}

kit::ivec2 resizedImageSize(kit::ivec2 source, int height, int maxWidth) {
    const int widthLimit = std::max(1, maxWidth);
    const float width =
        static_cast<float>(source.x) / static_cast<float>(source.y) * static_cast<float>(height);
    // Compared in float before converting, so that a very wide result cannot overflow the int.
    const int targetWidth =
        width >= static_cast<float>(widthLimit) ? widthLimit : std::max(1, static_cast<int>(width));
    return {targetWidth, height};
}

kit::Filter resizeImageFilter(kit::ivec2 source) {
    return source.y <= BOX_FILTER_MAX_HEIGHT ? kit::Filter::Box : kit::Filter::Triangle;
}

FboBinding bindFbo(const kit::gl::FboRef& fbo) {
    if (!fbo) throw std::invalid_argument("bindFbo: no frame buffer");
    return FboBinding(*fbo);
}

void unbindFbo(FboBinding& binding) {
    binding.release();
}

}  // namespace bw::utils
