#include "kit/Image.h"

#include "kit/Errors.h"
#include "kit/Memory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

// Pictures come from outside the program (a user's folders, project archives), so they are decoded by
// hardened, maintained libraries: libpng for PNG and libjpeg-turbo for JPEG. stb decodes only the
// formats those do not cover (BMP, TGA, GIF); its other decoders are compiled out. Every decoder checks
// the declared size against the limits before it allocates the picture.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// stb is compiled into this file only, with internal linkage, so nothing else in the program can
// clash with it. No global stb settings are changed: pictures are decoded on several threads.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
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

// Files larger than this cannot hold a picture within the pixel limit in any format read here.
constexpr std::uintmax_t MAX_FILE_BYTES = (std::uintmax_t(1) << 30) + (1 << 20);
// A progressive JPEG may repeat scans without end; real files have a few dozen.
constexpr int JPEG_MAX_SCANS = 500;
// What libjpeg may allocate for one picture (progressive pictures keep all coefficients).
constexpr long JPEG_MAX_MEMORY = 768L << 20;

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool undecodable(const std::string& ext) {
    static const char* const names[] = {"dds", "exr", "hdr", "ico", "jxr", "psd", "tif", "tiff", "wdp"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return ext == n; });
}

[[noreturn]] void fail(const std::string& reason) {
    throw ImageError("Cannot decode image: " + reason);
}

void checkSize(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > IMAGE_DECODE_MAX_SIDE || h > IMAGE_DECODE_MAX_SIDE ||
        w * h > IMAGE_DECODE_MAX_PIXELS)
        fail("size " + std::to_string(w) + " x " + std::to_string(h) + " out of range");
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// ---------------------------------------------------------------- PNG (libpng)

Surface decodePng(std::span<const uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // 16-bit pictures without gamma information are taken as sRGB, as 8-bit ones are.
    image.flags = PNG_IMAGE_FLAG_16BIT_sRGB;
    struct Guard {
        png_image* image;
        ~Guard() { png_image_free(image); }
    } guard{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) fail(image.message);
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    checkSize(image.width, image.height);
    // Grey becomes RGB, grey with alpha (or a transparent colour) RGBA; colours stay unpremultiplied.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Surface s(static_cast<int>(image.width), static_cast<int>(image.height), alpha);
    if (!png_image_finish_read(&image, nullptr, s.data(), s.rowBytes(), nullptr)) fail(image.message);
    return s;
}

// ---------------------------------------------------------------- JPEG (libjpeg-turbo)

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    // A file that ends early would be padded with grey for the whole declared size: a damaged
    // file, and a way to make a few bytes cost a full-size decode. Other warnings are ignored.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) cinfo->err->error_exit(cinfo);
}

void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && d->input_scan_number > JPEG_MAX_SCANS) {
        auto* error = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", JPEG_MAX_SCANS);
        std::longjmp(error->jump, 1);
    }
}

// Decodes into `out`, which is made once the header has been read and checked. Returns an empty
// message on success. Nothing with a destructor lives in this frame: libjpeg reports errors by
// jumping back to the setjmp below.
std::string decodeJpegInto(std::span<const uint8_t> bytes, Surface& out, bool& cmyk) {
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    error.message[0] = '\0';
    jpeg_progress_mgr progress;
    progress.progress_monitor = jpegProgress;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return error.message[0] ? error.message : "damaged JPEG data";
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = JPEG_MAX_MEMORY;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > IMAGE_DECODE_MAX_SIDE ||
        cinfo.image_height > IMAGE_DECODE_MAX_SIDE ||
        int64_t(cinfo.image_width) * cinfo.image_height > IMAGE_DECODE_MAX_PIXELS) {
        std::snprintf(error.message, sizeof error.message, "size %u x %u out of range", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return error.message;
    }
    // libjpeg converts grey and YCbCr to RGB; CMYK and YCCK come as CMYK and are converted below.
    cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (static_cast<int>(cinfo.output_components) != (cmyk ? 4 : 3)) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
    // Surface's constructor does not throw within the limits checked above.
    out = Surface(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), cmyk);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.row(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return {};
}

Surface decodeJpeg(std::span<const uint8_t> bytes) {
    Surface decoded;
    bool cmyk = false;
    const std::string message = decodeJpegInto(bytes, decoded, cmyk);
    if (!message.empty()) fail(message);
    if (!cmyk) return decoded;
    // CMYK JPEGs (as Adobe programs write them) store inverted inks: each colour is ink × black.
    Surface rgb(decoded.width(), decoded.height(), false);
    for (int y = 0; y < rgb.height(); ++y) {
        const uint8_t* in = decoded.row(y);
        uint8_t* out = rgb.row(y);
        for (int x = 0; x < rgb.width(); ++x, in += 4, out += 3)
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
    }
    return rgb;
}

// ---------------------------------------------------------------- BMP, TGA, GIF (stb)

// stb pads a file that ends early with zeros for the whole declared size. A picture needs at least
// this many pixels' worth of data per byte of file in the densest form of its format (1-bit BMP rows,
// 128-pixel TGA runs of 1-byte pixels, GIF's 12-bit codes for runs of up to 4096 pixels), so a header
// that declares more is refused before any allocation.
int64_t densestPixelsPerByte(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, {'B', 'M'})) return 8;
    if (startsWith(bytes, {'G', 'I', 'F'})) return 4096;
    return 64;  // TGA, which has no signature
}

Surface decodeWithStb(std::span<const uint8_t> bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) fail(stbi_failure_reason());
    checkSize(w, h);
    if (int64_t(w) * h > int64_t(bytes.size()) * densestPixelsPerByte(bytes))
        fail("size " + std::to_string(w) + " x " + std::to_string(h) + " larger than the data holds");
    // Grey becomes RGB, grey with alpha RGBA: only the alpha decides the channel count.
    const int wanted = (comp == 2 || comp == 4) ? 4 : 3;
    int dw = 0, dh = 0, dcomp = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &dw, &dh, &dcomp, wanted);
    if (!pixels) fail(stbi_failure_reason());
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        fail("inconsistent size");
    }
    Surface s(w, h, wanted == 4);
    std::memcpy(s.data(), pixels, s.byteSize());
    stbi_image_free(pixels);
    return s;
}

Surface decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) fail("no data");
    if (bytes.size() > MAX_FILE_BYTES) fail("data too large");
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return decodePng(bytes);
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return decodeJpeg(bytes);
    return decodeWithStb(bytes);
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
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(size));
    adviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<size_t>(size));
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

void resampleOnce(const uint8_t* in, int iw, int ih, int inStride, uint8_t* out, int ow, int oh,
                  int outStride, int channels, Filter filter) {
    // Linear colour space, edges clamped, alpha resampled like any other channel (no
    // premultiplication), as the program's pictures expect.
    if (!stbir_resize_uint8_generic(in, iw, ih, inStride, out, ow, oh, outStride, channels,
                                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, stbFilter(filter),
                                    STBIR_COLORSPACE_LINEAR, nullptr))
        throw ImageError("Image resize failed");
}

// The size a side passes through on its way from `in` to `out` pixels. The resampler's triangle
// filter shrinks exactly only by whole factors: at any other ratio its weights for one output pixel
// add up to anything between about 0.8 and 1.2, which its debug checks refuse and its release code
// quietly rescales. Such a side is first enlarged to the next whole multiple of the target (enlarging
// is exact at any ratio) and then shrunk by that whole factor.
int intermediateSide(int in, int out, Filter filter) {
    if (filter != Filter::Triangle || in <= out || in % out == 0) return in;
    const int64_t factor = (int64_t(in) + out - 1) / out;
    return static_cast<int>(factor * out);
}

void resample(const uint8_t* in, int iw, int ih, int inStride, uint8_t* out, int ow, int oh, int outStride,
              int channels, Filter filter) {
    const int mw = intermediateSide(iw, ow, filter);
    const int mh = intermediateSide(ih, oh, filter);
    if (mw == iw && mh == ih) {
        resampleOnce(in, iw, ih, inStride, out, ow, oh, outStride, channels, filter);
        return;
    }
    // Each side is below twice its source side, so the source bounds the extra memory.
    // The resampler writes every byte of it, so it is not cleared first; a photo's is tens of
    // megabytes, asked for in huge pages (see adviseHugePages).
    const int midStride = mw * channels;
    const size_t midBytes = static_cast<size_t>(midStride) * mh;
    const auto mid = std::make_unique_for_overwrite<uint8_t[]>(midBytes);
    adviseHugePages(mid.get(), midBytes);
    resampleOnce(in, iw, ih, inStride, mid.get(), mw, mh, midStride, channels, filter);
    resampleOnce(mid.get(), mw, mh, midStride, out, ow, oh, outStride, channels, filter);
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
