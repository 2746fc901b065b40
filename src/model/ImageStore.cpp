#include "model/ImageStore.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include "core/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/GlContext.h"
#include "kit/Image.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "utils/FileUtils.h"
#include "utils/ImageUtils.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// Multiplies every colour value by alpha ÷ 255, in integers.
void premultiply(kit::Surface& s) {
    if (!s.hasAlpha()) return;
    for (int y = 0; y < s.height(); ++y) {
        uint8_t* p = s.row(y);
        for (int x = 0; x < s.width(); ++x, p += 4) {
            const unsigned a = p[3];
            p[0] = static_cast<uint8_t>(p[0] * a / 255);
            p[1] = static_cast<uint8_t>(p[1] * a / 255);
            p[2] = static_cast<uint8_t>(p[2] * a / 255);
        }
    }
}

// Decodes a picture file as the store keeps it.
kit::Surface decodePicture(const std::filesystem::path& file) {
    kit::Surface surface = kit::loadImage(file);
    premultiply(surface);
    return surface;
}

// Whether the file at target already holds the picture with this fingerprint: it is the source
// itself, or it decodes to an equal fingerprint.
bool holdsPicture(const std::filesystem::path& target, const std::filesystem::path& source,
                  const ImageFingerprint& fingerprint) {
    std::error_code error;
    if (std::filesystem::equivalent(source, target, error)) return true;
    try {
        return ImageFingerprint::compute(decodePicture(target)) == fingerprint;
    } catch (const kit::Error&) {
        return false;  // not a picture we can read: certainly not this one
    }
}

}  // namespace

ImageFingerprint ImageFingerprint::compute(const kit::Surface& surface) {
    ImageFingerprint f;
    f.width = surface.width();
    f.height = surface.height();
    if (surface.empty()) return f;
    // The same fixed sequence for every picture, so equal pictures give equal sums. The sums wrap
    // as 32-bit integers.
    std::minstd_rand random(256);
    uint32_t red = 0, green = 0, blue = 0;
    for (int i = 0; i < 100; ++i) {
        const int y = static_cast<int>(random() % static_cast<uint32_t>(f.height));
        const int x = static_cast<int>(random() % static_cast<uint32_t>(f.width));
        const kit::Surface::Pixel p = surface.pixel(x, y);
        red += static_cast<uint32_t>(random()) * p[0];
        green += static_cast<uint32_t>(random()) * p[1];
        blue += static_cast<uint32_t>(random()) * p[2];
    }
    f.sumRed = static_cast<int32_t>(red);
    f.sumGreen = static_cast<int32_t>(green);
    f.sumBlue = static_cast<int32_t>(blue);
    return f;
}

std::filesystem::path ImageStore::imagesFolder() {
    BW_ASSERT_MAIN_THREAD();
    return globTmpDir / "images";
}

int32_t ImageStore::loadImage(const std::filesystem::path& file) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<uint8_t> bytes = kit::readImageFile(file);
    kit::Surface decoded = kit::loadImage(bytes, file);
    return loadImage(file, std::move(bytes), std::move(decoded));
}

int32_t ImageStore::loadImage(const std::filesystem::path& file, std::vector<uint8_t> bytes,
                              kit::Surface decoded) {
    BW_ASSERT_MAIN_THREAD();
    return addPrepared(file, prepare(std::move(decoded), std::move(bytes)));
}

PreparedImage ImageStore::prepare(kit::Surface decoded, std::vector<uint8_t> bytes) {
    premultiply(decoded);
    PreparedImage image;
    image.bytes = std::move(bytes);
    image.surface = std::make_shared<kit::Surface>(std::move(decoded));
    image.preview = utils::resizeImage(image.surface, PREVIEW_HEIGHT, globMaxImageWidth);
    image.fingerprint = ImageFingerprint::compute(*image.surface);
    return image;
}

int32_t ImageStore::addPrepared(const std::filesystem::path& file, const PreparedImage& image) {
    BW_ASSERT_MAIN_THREAD();
    kit::gl::TextureRef texture;
    if (kit::gl::contextAlive() && image.preview && !image.preview->empty()) {
        texture = kit::gl::Texture::create(*image.preview, kit::gl::TexFormat().wrap(kit::gl::Wrap::Repeat));
    }
    return addImage(file, image.bytes, image.fingerprint, image.surface, texture);
}

int32_t ImageStore::addImage(const std::filesystem::path& source, std::span<const uint8_t> bytes,
                             const ImageFingerprint& fingerprint, const kit::SurfaceRef& surface,
                             const kit::gl::TextureRef& texture) {
    BW_ASSERT_MAIN_THREAD();
    std::string name = utils::toAscii(source.filename().string());
    // A path without a proper file name must not turn the folder itself into the target.
    if (name.empty() || name == "." || name == "..") name = "image";
    const std::filesystem::path folder = imagesFolder();
    std::filesystem::create_directories(folder);
    std::filesystem::path target = folder / name;
    for (;;) {
        if (!std::filesystem::exists(target)) {
            // The copy is written from the bytes decoded, whatever the source holds by now; a test
            // changes the source at this named moment to show it.
            kit::plantedPause("picture decoded");
            kit::writeNewFile(target, bytes);
            return append(target, fingerprint, surface, texture);
        }
        const int32_t existing = findByPath(target);
        if (existing >= 0) {
            if (entry(existing).fingerprint == fingerprint) return existing;
        } else if (surface && fingerprint == ImageFingerprint::compute(*surface) &&
                   holdsPicture(target, source, fingerprint)) {
            // A file of this name that the store does not know yet, such as an image unpacked from
            // an opened project, is taken as the picture's file, but only when it holds this very
            // picture: a leftover file of another picture must not stand in for it.
            return append(target, fingerprint, surface, texture);
        }
        target = utils::nextNumberedPath(target);
    }
}

int32_t ImageStore::addUnreadable(const std::filesystem::path& file) {
    BW_ASSERT_MAIN_THREAD();
    std::string name = utils::toAscii(file.filename().string());
    if (name.empty() || name == "." || name == "..") name = "image";
    const std::filesystem::path folder = imagesFolder();
    std::filesystem::create_directories(folder);
    std::filesystem::path target = folder / name;
    while (std::filesystem::exists(target)) target = utils::nextNumberedPath(target);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::copy_file(file, target);
    const int32_t id = append(target, ImageFingerprint{}, nullptr, nullptr);
    entries_.back().unreadable = true;
    return id;
}

int32_t ImageStore::append(const std::filesystem::path& target, const ImageFingerprint& fingerprint,
                           const kit::SurfaceRef& surface, const kit::gl::TextureRef& texture) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t id = lowestFreeId();
    entries_.push_back({id, target, texture, surface, fingerprint});
    return id;
}

int32_t ImageStore::findByPath(const std::filesystem::path& path) const {
    BW_ASSERT_MAIN_THREAD();
    const std::filesystem::path name = path.filename();
    for (const ImageStoreEntry& e : entries_) {
        if (e.path.filename().native() == name.native()) return e.id;
    }
    return -1;
}

const ImageStoreEntry& ImageStore::entry(int32_t id) const {
    BW_ASSERT_MAIN_THREAD();
    for (const ImageStoreEntry& e : entries_) {
        if (e.id == id) return e;
    }
    throw std::out_of_range("No image with id " + std::to_string(id));
}

const kit::SurfaceRef& ImageStore::getSurface(int32_t id) const {
    BW_ASSERT_MAIN_THREAD();
    return entry(id).surface;
}

kit::gl::TextureRef ImageStore::getTexture(int32_t id) const {
    BW_ASSERT_MAIN_THREAD();
    return entry(id).texture;
}

std::string ImageStore::getPath(int32_t id) const {
    BW_ASSERT_MAIN_THREAD();
    return entry(id).path.filename().string();
}

int32_t ImageStore::lowestFreeId() const {
    BW_ASSERT_MAIN_THREAD();
    int32_t id = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (const ImageStoreEntry& e : entries_) {
            if (e.id == id) {
                taken = true;
                ++id;
                break;
            }
        }
    }
    return id;
}

}  // namespace bw
