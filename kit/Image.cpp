#include "kit/Image.h"

#include "kit/Errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <stdexcept>

// stb is compiled into this file only, with internal linkage, so nothing else in the program can
// clash with it. No global stb settings are changed: pictures are decoded on several threads.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

namespace kit {
namespace {

// Files larger than this cannot hold a picture within the pixel limit in any format stb reads.
constexpr std::uintmax_t MAX_FILE_BYTES = (std::uintmax_t(1) << 30) + (1 << 20);

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool undecodable(const std::string& ext) {
    static const char* const names[] = {"dds", "exr", "ico", "jxr", "tif", "tiff", "wdp"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return ext == n; });
}

Surface decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) throw ImageError("Cannot decode image: no data");
    if (bytes.size() > MAX_FILE_BYTES) throw ImageError("Cannot decode image: data too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp))
        throw ImageError(std::string("Cannot decode image: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE || int64_t(w) * h > IMAGE_MAX_PIXELS)
        throw ImageError("Cannot decode image: size " + std::to_string(w) + " x " + std::to_string(h) +
                         " out of range");
    // Grey becomes RGB, grey with alpha RGBA: only the alpha decides the channel count.
    const int wanted = (comp == 2 || comp == 4) ? 4 : 3;
    int dw = 0, dh = 0, dcomp = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &dw, &dh, &dcomp, wanted);
    if (!pixels) throw ImageError(std::string("Cannot decode image: ") + stbi_failure_reason());
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        throw ImageError("Cannot decode image: inconsistent size");
    }
    Surface s(w, h, wanted == 4);
    std::memcpy(s.data(), pixels, s.byteSize());
    stbi_image_free(pixels);
    return s;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

Surface loadImage(std::span<const uint8_t> bytes) {
    return decode(bytes);
}

Surface loadImage(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw ImageError("Cannot read image " + file.string() + ": " + ec.message());
    if (size > MAX_FILE_BYTES) throw ImageError("Cannot read image " + file.string() + ": file too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw ImageError("Cannot read image " + file.string());
    try {
        return decode(bytes);
    } catch (const ImageError& e) {
        const std::string ext = lowerExtension(file);
        if (undecodable(ext))
            throw ImageError("Image format \"" + ext + "\" is not supported: " + file.string());
        throw ImageError(std::string(e.what()) + " (" + file.string() + ")");
    }
}

void writeImage(const std::filesystem::path& file, const Surface& surface, float quality) {
    if (surface.empty()) throw ImageError("Cannot write an empty image to " + file.string());
    const std::string ext = lowerExtension(file);
    std::vector<uint8_t> out;
    const int w = surface.width(), h = surface.height(), c = surface.channels();
    int ok = 0;
    if (ext == "png") {
        ok = stbi_write_png_to_func(appendBytes, &out, w, h, c, surface.data(), surface.rowBytes());
    } else if (ext == "jpg" || ext == "jpeg" || ext == "jpe") {
        const int q = std::clamp(static_cast<int>(quality * 100.0f + 0.5f), 1, 100);
        ok = stbi_write_jpg_to_func(appendBytes, &out, w, h, c, surface.data(), q);
    } else if (ext == "bmp") {
        ok = stbi_write_bmp_to_func(appendBytes, &out, w, h, c, surface.data());
    } else if (ext == "tga") {
        ok = stbi_write_tga_to_func(appendBytes, &out, w, h, c, surface.data());
    } else {
        throw ImageError("Cannot write image " + file.string() + ": unknown format \"" + ext + "\"");
    }
    if (!ok || out.empty()) throw ImageError("Cannot encode image " + file.string());
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())) ||
        !f.flush())
        throw ImageError("Cannot write image " + file.string());
}

namespace {

stbir_filter stbFilter(Filter f) {
    return f == Filter::Box ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
}

void resample(const uint8_t* in, int iw, int ih, int inStride, uint8_t* out, int ow, int oh, int outStride,
              int channels, Filter filter) {
    // Linear colour space, edges clamped, alpha resampled like any other channel (no
    // premultiplication), as the program's pictures expect.
    if (!stbir_resize_uint8_generic(in, iw, ih, inStride, out, ow, oh, outStride, channels,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, stbFilter(filter),
                                    STBIR_COLORSPACE_LINEAR, nullptr))
        throw ImageError("Image resize failed");
}

Area clipped(const Area& a, const Surface& s) {
    return {std::max(a.x1, 0), std::max(a.y1, 0), std::min(a.x2, s.width()), std::min(a.y2, s.height())};
}

}  // namespace

Surface resized(const Surface& src, ivec2 size, Filter filter) {
    Surface out(std::max(size.x, 1), std::max(size.y, 1), src.hasAlpha());
    if (src.empty()) return out;
    resample(src.data(), src.width(), src.height(), src.rowBytes(), out.data(), out.width(), out.height(),
             out.rowBytes(), src.channels(), filter);
    return out;
}

void resizeChannel(const Surface& src, int channel, const Area& from, Surface& dst, const Area& to,
                   Filter filter) {
    if (channel < 0 || channel >= src.channels() || channel >= dst.channels())
        throw std::out_of_range("resizeChannel: no channel " + std::to_string(channel));
    const Area f = clipped(from, src);
    if (f.width() <= 0 || f.height() <= 0 || to.width() <= 0 || to.height() <= 0) return;
    if (int64_t(to.width()) * to.height() > IMAGE_MAX_PIXELS)
        throw ImageError("resizeChannel: area too large");

    std::vector<uint8_t> plane(static_cast<size_t>(f.width()) * f.height());
    const int sc = src.channels();
    for (int y = 0; y < f.height(); ++y) {
        const uint8_t* s = src.row(f.y1 + y) + static_cast<size_t>(f.x1) * sc + channel;
        for (int x = 0; x < f.width(); ++x) plane[static_cast<size_t>(y) * f.width() + x] = s[x * sc];
    }
    std::vector<uint8_t> band(static_cast<size_t>(to.width()) * to.height());
    resample(plane.data(), f.width(), f.height(), f.width(), band.data(), to.width(), to.height(), to.width(),
             1, filter);

    // The band is resampled to the full target area and then clipped, so a target that leaves the
    // surface keeps the scale it asked for.
    const Area t = clipped(to, dst);
    const int dc = dst.channels();
    for (int y = t.y1; y < t.y2; ++y) {
        const uint8_t* b = band.data() + static_cast<size_t>(y - to.y1) * to.width() + (t.x1 - to.x1);
        uint8_t* d = dst.row(y) + static_cast<size_t>(t.x1) * dc + channel;
        for (int x = 0; x < t.width(); ++x) d[x * dc] = b[x];
    }
}

const std::vector<std::string>& imageExtensions() {
    static const std::vector<std::string> list = {"bmp", "dds", "dib",  "exr",  "gif", "hdr",
                                                  "ico", "jpe", "jpeg", "jpg",  "jxr", "png",
                                                  "psd", "tga", "tif",  "tiff", "wdp"};
    return list;
}

}  // namespace kit
