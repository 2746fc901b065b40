#pragma once
// 2-D textures. Main thread only, with the GL context current.
//
// Every texture is stored bottom-up, as OpenGL expects: a surface's top row is uploaded to
// v = 1, so the whole texture maps to the texture coordinates (0, 1, 1, 0) (u left to right, v
// top to bottom) and a texel area with a top-left origin maps through texCoords(). Colour
// textures of frame buffers drawn with top-left window matrices follow the same rule.

#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kit::gl {

enum class TexFilter { Nearest, Linear };
enum class Wrap { ClampToEdge, Repeat, MirroredRepeat };

// How a texture samples. The default is linear, clamp-to-edge, no mipmaps. With mipmap set the
// minification filter blends between mipmap levels (trilinear for Linear).
struct TexFormat {
    TexFilter minFilter = TexFilter::Linear;
    TexFilter magFilter = TexFilter::Linear;
    Wrap wrapS = Wrap::ClampToEdge;
    Wrap wrapT = Wrap::ClampToEdge;
    bool mipmap = false;

    TexFormat& filter(TexFilter f) {
        minFilter = magFilter = f;
        return *this;
    }
    TexFormat& wrap(Wrap w) {
        wrapS = wrapT = w;
        return *this;
    }
    TexFormat& mipmapped(bool on = true) {
        mipmap = on;
        return *this;
    }
    bool operator==(const TexFormat&) const = default;
};

// What a GL driver may specialise its shaders on for the texture bound to a unit: the stored
// channels, the sampling and whether each side is a power of two (software renderers take a
// faster path for those). Textures with equal keys can take each other's unit without the driver
// compiling a new variant of the program that samples them.
struct SamplingKey {
    bool alpha = true;
    TexFormat format;
    bool potWidth = false;
    bool potHeight = false;
    bool operator==(const SamplingKey&) const = default;
};

class Texture {
public:
    // A texture holding the surface (RGB or RGBA, as the surface is). Raises GlError for an empty
    // surface or one larger than maxTextureSize().
    static std::shared_ptr<Texture> create(const Surface& surface, const TexFormat& format = {});
    // An uninitialised RGBA texture of w × h texels (frame-buffer colour attachments).
    static std::shared_ptr<Texture> create(int w, int h, const TexFormat& format = {});

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return BW_ON_MAIN_THREAD(width_); }
    int height() const { return BW_ON_MAIN_THREAD(height_); }
    ivec2 size() const {
        BW_ASSERT_MAIN_THREAD();
        return {width_, height_};
    }
    bool hasAlpha() const { return BW_ON_MAIN_THREAD(alpha_); }
    unsigned id() const { return BW_ON_MAIN_THREAD(id_); }
    const TexFormat& format() const { return BW_ON_MAIN_THREAD(format_); }
    SamplingKey samplingKey() const;
    // Always false: kit textures are stored bottom-up.
    bool isTopDown() const { return BW_ON_MAIN_THREAD(false); }
    // Changes whenever the contents may have changed: at creation, on update, and each time a
    // frame buffer drawing into it is bound. No two contents of any textures of the process share
    // a number, so a (texture, version) pair kept by a cache stays safe to compare even after the
    // texture is gone and its address is used again.
    uint64_t contentVersion() const { return BW_ON_MAIN_THREAD(version_); }

    // Replaces the contents with a surface of the same size and channels (GlError otherwise);
    // mipmaps are made again when the texture has them.
    void update(const Surface& surface);

    // Change the sampling of the live texture; the change sticks until changed again. The active
    // unit's binding is left as it was.
    void setWrap(Wrap s, Wrap t);
    void setFilters(TexFilter min, TexFilter mag);

    // Binds to texture unit `unit` and leaves that unit active. Use ScopedTextureBind to restore.
    void bind(int unit = 0) const;
    static void unbind(int unit = 0);

    // Texture coordinates of a texel area given with a top-left origin:
    // (x1 / w, 1 - y1 / h, x2 / w, 1 - y2 / h). The whole texture gives (0, 1, 1, 0).
    Rect texCoords(const Area& area) const;

    // The contents as a surface, top row first (for tests and screenshots).
    Surface read() const;

private:
    friend class Fbo;
    Texture() = default;
    void applyFormat() const;
    void noteWritten();

    unsigned id_ = 0;
    int width_ = 0, height_ = 0;
    bool alpha_ = true;
    TexFormat format_;
    unsigned long long context_ = 0;
    uint64_t version_ = 0;
};

using TextureRef = std::shared_ptr<Texture>;

// The key of the 2-D texture bound to a unit as GL itself reports it (stored format, filters,
// wrapping, size), or an empty optional when none is bound. A probe for tests that check what
// the driver sees; it leaves the active unit as it was.
std::optional<SamplingKey> boundSamplingKey(int unit);

// Binds a texture to a unit for the scope and restores the unit's previous texture and the
// previously active unit afterwards.
class ScopedTextureBind {
public:
    ScopedTextureBind(const Texture& texture, int unit = 0);
    ~ScopedTextureBind();
    ScopedTextureBind(const ScopedTextureBind&) = delete;
    ScopedTextureBind& operator=(const ScopedTextureBind&) = delete;

private:
    int unit_;
    int previousActive_ = 0;
    int previousTexture_ = 0;
};

}  // namespace kit::gl
