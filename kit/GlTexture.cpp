/*
 * Creates, fills, samples and reads back 2-D GL textures on the main thread. Texture operations
 * other than bind and unbind bind the texture through TempBind on the active unit and put that
 * unit's binding back, so they leave a caller's binding alone. Uploads are flipped into bottom-up
 * rows and reads flipped back. Each write takes a fresh process-wide version number. A texture
 * keeps the context identity from GlState, so the destructor frees its name only in that context.
 */
#include "kit/GlTexture.h"

#include "kit/Errors.h"
#include "kit/GlDraw.h"
#include "kit/GlState.h"
#include "kit/ThreadCheck.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace kit::gl {
namespace {

GLint glWrap(Wrap w) {
    switch (w) {
        case Wrap::ClampToEdge:
            return GL_CLAMP_TO_EDGE;
        case Wrap::Repeat:
            return GL_REPEAT;
        case Wrap::MirroredRepeat:
            return GL_MIRRORED_REPEAT;
    }
    // Reached only for a value outside the listed cases.
    return GL_CLAMP_TO_EDGE;
}

GLint glMinFilter(TexFilter f, bool mipmap) {
    if (!mipmap) return f == TexFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    // With mipmaps, Linear becomes trilinear and Nearest takes the nearest level and the nearest
    // texel.
    return f == TexFilter::Nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

// Binds a texture to the active unit for a short internal operation and restores the binding.
class TempBind {
public:
    explicit TempBind(GLuint id) {
        // The saved binding belongs to whichever unit is active now, so the restore is right only
        // if the active unit does not change in between.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glBindTexture(GL_TEXTURE_2D, id);
    }
    ~TempBind() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }

private:
    GLint previous_ = 0;
};

void checkSize(int w, int h) {
    // The context is checked first, so a missing context raises that error even when the size is
    // also bad.
    detail::requireContext("Texture");
    if (w < 1 || h < 1 || w > maxTextureSize() || h > maxTextureSize())
        throw GlError("Texture size out of range: " + std::to_string(w) + " x " + std::to_string(h));
}

// Uploads a surface bottom-up: its top row goes to the last texture row (v = 1).
void upload(const Surface& s, bool allocate) {
    std::vector<uint8_t> flipped(s.byteSize());
    const size_t rb = static_cast<size_t>(s.rowBytes());
    // Source row y lands at height - 1 - y: with a height of 4, row 0 goes to 3 and row 3 goes to
    // 0.
    for (int y = 0; y < s.height(); ++y) std::memcpy(&flipped[(s.height() - 1 - y) * rb], s.row(y), rb);
    GLint previousAlign = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlign);
    // An RGB row of odd width, such as 3 texels (9 bytes), is not a multiple of 4. Alignment 1
    // makes GL read rows exactly as the buffer lays them out. The previous alignment is restored
    // afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = s.hasAlpha() ? GL_RGBA : GL_RGB;
    // allocate makes new storage of the surface's size; otherwise the pixels overwrite existing
    // storage, which update first checks is the same size and format.
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, s.hasAlpha() ? GL_RGBA8 : GL_RGB8, s.width(), s.height(), 0, format,
                     GL_UNSIGNED_BYTE, flipped.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width(), s.height(), format, GL_UNSIGNED_BYTE,
                        flipped.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlign);
}

}  // namespace

std::shared_ptr<Texture> Texture::create(const Surface& surface, const TexFormat& format) {
    BW_ASSERT_MAIN_THREAD();
    checkSize(surface.width(), surface.height());
    std::shared_ptr<Texture> t(new Texture);
    t->width_ = surface.width();
    t->height_ = surface.height();
    t->alpha_ = surface.hasAlpha();
    t->format_ = format;
    // Recorded for the destructor, which deletes the name only while this context is current.
    t->context_ = detail::currentContext();
    glGenTextures(1, &t->id_);
    // The binding lasts until return, so applyFormat and glGenerateMipmap act on this texture
    // before the previous binding comes back.
    TempBind bind(t->id_);
    upload(surface, true);
    t->applyFormat();
    // Mipmaps are built only after level 0 holds the pixels.
    if (format.mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    t->noteWritten();
    return t;
}

std::shared_ptr<Texture> Texture::create(int w, int h, const TexFormat& format) {
    BW_ASSERT_MAIN_THREAD();
    checkSize(w, h);
    std::shared_ptr<Texture> t(new Texture);
    t->width_ = w;
    t->height_ = h;
    t->alpha_ = true;
    t->format_ = format;
    t->context_ = detail::currentContext();
    glGenTextures(1, &t->id_);
    TempBind bind(t->id_);
    // Null data allocates RGBA storage without giving it any contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    t->applyFormat();
    if (format.mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    t->noteWritten();
    return t;
}

namespace {

bool isPowerOfTwo(int n) {
    // n & (n - 1) clears the lowest set bit: 64 & 63 = 0 gives true, and 48 & 47 = 32 gives false.
    // The n > 0 test excludes 0 and negatives.
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

SamplingKey Texture::samplingKey() const {
    BW_ASSERT_MAIN_THREAD();
    return {alpha_, format_, isPowerOfTwo(width_), isPowerOfTwo(height_)};
}

std::optional<SamplingKey> boundSamplingKey(int unit) {
    BW_ASSERT_MAIN_THREAD();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // GL answers binding and parameter queries only for the active unit, so the unit is switched
    // here and the saved one restored before returning.
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint id = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    std::optional<SamplingKey> key;
    if (id != 0) {
        GLint internal = 0, w = 0, h = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        const auto wrap = [](GLint w) {
            return w == GL_REPEAT            ? Wrap::Repeat
                   : w == GL_MIRRORED_REPEAT ? Wrap::MirroredRepeat
                                             : Wrap::ClampToEdge;
        };
        const auto filter = [](GLint f) {
            // GL_NEAREST_MIPMAP_LINEAR also maps to Nearest, and GL_LINEAR_MIPMAP_NEAREST maps to
            // Linear.
            return f == GL_NEAREST || f == GL_NEAREST_MIPMAP_NEAREST || f == GL_NEAREST_MIPMAP_LINEAR
                       ? TexFilter::Nearest
                       : TexFilter::Linear;
        };
        SamplingKey k;
        // Any internal format other than the two RGB ones counts as having alpha.
        k.alpha = internal != GL_RGB8 && internal != GL_RGB;
        k.format.minFilter = filter(minFilter);
        k.format.magFilter = filter(magFilter);
        k.format.wrapS = wrap(wrapS);
        k.format.wrapT = wrap(wrapT);
        // Only GL_NEAREST and GL_LINEAR are filters without mipmaps, so any other minification
        // filter counts as mipmapped.
        k.format.mipmap = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
        k.potWidth = isPowerOfTwo(w);
        k.potHeight = isPowerOfTwo(h);
        key = k;
    }
    glActiveTexture(static_cast<GLenum>(active));
    return key;
}

Texture::~Texture() {
    BW_ASSERT_MAIN_THREAD();
    // An id_ of 0 means no name was made; otherwise the name is deleted only when its creating
    // context is current.
    if (id_ && detail::isCurrent(context_)) glDeleteTextures(1, &id_);
}

// Sets the parameters of whatever texture is bound to the active unit, so callers bind first.
void Texture::applyFormat() const {
    BW_ASSERT_MAIN_THREAD();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glMinFilter(format_.minFilter, format_.mipmap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    format_.magFilter == TexFilter::Nearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(format_.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(format_.wrapT));
}

void Texture::update(const Surface& surface) {
    BW_ASSERT_MAIN_THREAD();
    if (surface.width() != width_ || surface.height() != height_ || surface.hasAlpha() != alpha_)
        throw GlError("Texture::update with a surface of another size or format");
    TempBind bind(id_);
    upload(surface, false);
    if (format_.mipmap) glGenerateMipmap(GL_TEXTURE_2D);
    noteWritten();
}

void Texture::noteWritten() {
    BW_ASSERT_MAIN_THREAD();
    static std::atomic<uint64_t> writes{0};
    // The counter is shared by all textures. Pre-increment makes the first number 1, so a version
    // of 0 is left for a texture never written.
    version_ = ++writes;
}

void Texture::setWrap(Wrap s, Wrap t) {
    BW_ASSERT_MAIN_THREAD();
    format_.wrapS = s;
    format_.wrapT = t;
    TempBind bind(id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(s));
    // Only the wrap parameters are sent; the filters stay as they were.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(t));
}

void Texture::setFilters(TexFilter min, TexFilter mag) {
    BW_ASSERT_MAIN_THREAD();
    format_.minFilter = min;
    format_.magFilter = mag;
    TempBind bind(id_);
    // applyFormat rewrites all four parameters from format_, and the minification filter keeps the
    // mipmap choice.
    applyFormat();
}

void Texture::bind(int unit) const {
    BW_ASSERT_MAIN_THREAD();
    // The unit stays active and the old binding is not restored.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id_);
}

void Texture::unbind(int unit) {
    BW_ASSERT_MAIN_THREAD();
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
}

Rect Texture::texCoords(const Area& a) const {
    BW_ASSERT_MAIN_THREAD();
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // A 256 × 128 texture with the area {0, 0, 64, 32} gives (0, 1, 0.25, 0.75).
    return {a.x1 / w, 1.0f - a.y1 / h, a.x2 / w, 1.0f - a.y2 / h};
}

Surface Texture::read() const {
    BW_ASSERT_MAIN_THREAD();
    Surface s(width_, height_, alpha_);
    TempBind bind(id_);
    GLint previousAlign = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlign);
    // Alignment 1 makes GL write tight rows into the surface's buffer; the previous value is
    // restored after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, alpha_ ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, s.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlign);
    // GL returns rows bottom-up, so the flip puts the top row first.
    s.flipVertical();
    return s;
}

ScopedTextureBind::ScopedTextureBind(const Texture& texture, int unit) : unit_(unit) {
    BW_ASSERT_MAIN_THREAD();
    // The active unit is saved before switching, because a unit's binding can be read only while
    // that unit is active.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive_);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture_);
    glBindTexture(GL_TEXTURE_2D, texture.id());
}

ScopedTextureBind::~ScopedTextureBind() {
    BW_ASSERT_MAIN_THREAD();
    // unit_ is made active again first, so the old texture is bound back to that unit rather than
    // to whatever unit is active now. Then the originally active unit is restored.
    glActiveTexture(GL_TEXTURE0 + unit_);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture_));
    glActiveTexture(static_cast<GLenum>(previousActive_));
}

}  // namespace kit::gl
