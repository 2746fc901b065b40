#include "kit/Image.h"

#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Memory.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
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

constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t JPEG_SIGNATURE[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t BMP_SIGNATURE[] = {'B', 'M'};
constexpr uint8_t GIF_SIGNATURE[] = {'G', 'I', 'F'};

bool startsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// Takes a picture row by row from a decoder: begin once the size is known (may raise std::bad_alloc),
// then row() for the buffer of the next row (width × channels bytes) and rowDone() once it is filled.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(int width, int height, bool alpha) = 0;
    virtual uint8_t* row() = 0;
    virtual void rowDone() = 0;
};

// Keeps the rows as a picture.
class SurfaceSink : public RowSink {
public:
    void begin(int width, int height, bool alpha) override { surface_ = Surface(width, height, alpha); }
    uint8_t* row() override { return surface_.row(next_); }
    void rowDone() override { ++next_; }
    Surface take() { return std::move(surface_); }

private:
    Surface surface_;
    int next_ = 0;
};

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

// CMYK JPEGs (as Adobe programs write them) store inverted inks: each colour is ink × black.
void cmykToRgb(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 4, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
}

// Decodes into the sink, which begins once the header has been read and checked; `inkRow` holds a
// CMYK row on its way to RGB. Returns an empty message on success. Nothing with a destructor lives in
// this frame: libjpeg reports errors by jumping back to the setjmp below.
std::string decodeJpegInto(std::span<const uint8_t> bytes, RowSink& sink, std::vector<uint8_t>& inkRow) {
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
    // libjpeg converts grey and YCbCr to RGB; CMYK and YCCK come as CMYK and are converted per row.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (static_cast<int>(cinfo.output_components) != (cmyk ? 4 : 3)) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
    const int width = static_cast<int>(cinfo.output_width);
    try {
        sink.begin(width, static_cast<int>(cinfo.output_height), false);
        inkRow.resize(cmyk ? static_cast<size_t>(width) * 4 : 0);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&cinfo);
        return "out of memory";
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = cmyk ? inkRow.data() : sink.row();
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) cmykToRgb(inkRow.data(), sink.row(), width);
        sink.rowDone();
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return {};
}

Surface decodeJpeg(std::span<const uint8_t> bytes) {
    SurfaceSink sink;
    std::vector<uint8_t> inkRow;
    const std::string message = decodeJpegInto(bytes, sink, inkRow);
    if (!message.empty()) fail(message);
    return sink.take();
}

// ---------------------------------------------------------------- BMP, TGA, GIF (stb)

// stb pads a file that ends early with zeros for the whole declared size. A picture needs at least
// this many pixels' worth of data per byte of file in the densest form of its format (1-bit BMP rows,
// 128-pixel TGA runs of 1-byte pixels, GIF's 12-bit codes for runs of up to 4096 pixels), so a header
// that declares more is refused before any allocation.
int64_t densestPixelsPerByte(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, BMP_SIGNATURE)) return 8;
    if (startsWith(bytes, GIF_SIGNATURE)) return 4096;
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
    if (startsWith(bytes, PNG_SIGNATURE)) return decodePng(bytes);
    if (startsWith(bytes, JPEG_SIGNATURE)) return decodeJpeg(bytes);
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

namespace {

// The picture file opened for reading; anything but a regular file (a named pipe, a device, a folder)
// is refused at once, since reading it could block or never end.
FileStream openImageFile(const std::filesystem::path& file) {
    try {
        return openRegularFileStream(file);
    } catch (const FileError& e) {
        throw ImageError(std::string("Cannot read image: ") + e.what());
    }
}

}  // namespace

std::vector<uint8_t> readImageFile(const std::filesystem::path& file) {
    const FileStream in = openImageFile(file);
    struct stat st {};
    if (fstat(fileno(in.get()), &st) != 0) throw ImageError("Cannot read image " + file.string());
    const auto size = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
    if (size > MAX_FILE_BYTES) throw ImageError("Cannot read image " + file.string() + ": file too large");
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(size));
    adviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size())
        throw ImageError("Cannot read image " + file.string());
    return bytes;
}

namespace {

// Runs `decoder`, naming the file in its error, and a format the kit cannot decode by its extension.
template <class Decoder>
auto decodeFile(const std::filesystem::path& file, Decoder&& decoder) {
    try {
        return decoder();
    } catch (const ImageError& e) {
        const std::string ext = lowerExtension(file);
        if (undecodable(ext))
            throw ImageError("Image format \"" + ext + "\" is not supported: " + file.string());
        throw ImageError(std::string(e.what()) + " (" + file.string() + ")");
    }
}

// The weights of one axis of `resized` with the triangle filter shrinking n pixels to o: the side is
// enlarged to the next whole multiple of o by linear interpolation (unless n is one already) and then
// shrunk by that whole factor, edges clamped. For output pixel j, weights[j] applies to the source
// pixels from first[j] on.
struct AxisWeights {
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

AxisWeights shrinkWeights(int n, int o) {
    const int factor = n % o == 0 ? n / o : (n + o - 1) / o;
    const int mid = n % o == 0 ? n : factor * o;
    const auto tent = [](double x) { return std::max(0.0, 1.0 - std::abs(x)); };
    AxisWeights axis;
    std::vector<double> dense;
    for (int j = 0; j < o; ++j) {
        // Source pixels reach this output through the mid pixels within `factor` of its centre, and
        // each mid pixel through the two source pixels around its own centre.
        const int lo = std::max(0, static_cast<int>(std::floor((double(j) * factor - factor) * n / mid)) - 2);
        const int hi =
            std::min(n - 1, static_cast<int>(std::ceil((double(j + 1) * factor + factor) * n / mid)) + 2);
        dense.assign(static_cast<size_t>(hi - lo + 1), 0.0);
        const double centre = (j + 0.5) * factor;
        for (int i = static_cast<int>(std::floor(centre - factor)) - 1;
             i <= static_cast<int>(std::ceil(centre + factor)) + 1; ++i) {
            const double t = tent((j + 0.5) - (i + 0.5) / factor) / factor;
            if (t <= 0) continue;
            const int m = std::clamp(i, 0, mid - 1);
            if (mid == n) {
                dense[static_cast<size_t>(m - lo)] += t;
                continue;
            }
            const double c = (m + 0.5) * n / mid;  // the mid pixel's centre in source pixels
            for (int k = static_cast<int>(std::floor(c - 1.5)); k <= static_cast<int>(std::ceil(c + 0.5));
                 ++k) {
                const double u = tent(c - (k + 0.5));
                if (u > 0) dense[static_cast<size_t>(std::clamp(k, 0, n - 1) - lo)] += t * u;
            }
        }
        int a = 0, b = static_cast<int>(dense.size()) - 1;
        while (a < b && dense[static_cast<size_t>(a)] == 0) ++a;
        while (b > a && dense[static_cast<size_t>(b)] == 0) --b;
        axis.first.push_back(lo + a);
        axis.weights.emplace_back(dense.begin() + a, dense.begin() + b + 1);
    }
    return axis;
}

// Resamples a picture as loadImageResized promises: row by row as the rows come when it shrinks with
// the triangle filter, else from the whole picture it keeps.
class RowResampler : public RowSink {
public:
    explicit RowResampler(const ResampleRequest& request) : request_(request) {}

    void begin(int width, int height, bool alpha) override {
        full_ = {width, height};
        target_ = request_.size(full_);
        target_ = {std::max(target_.x, 1), std::max(target_.y, 1)};
        filter_ = request_.filter(full_);
        channels_ = alpha ? 4 : 3;
        streaming_ = filter_ == Filter::Triangle && target_.x <= width && target_.y <= height;
        if (!streaming_) {
            whole_ = Surface(width, height, alpha);
            return;
        }
        columns_ = shrinkWeights(width, target_.x);
        const AxisWeights rows = shrinkWeights(height, target_.y);
        rowTargets_.assign(static_cast<size_t>(height), {});
        for (int j = 0; j < target_.y; ++j) {
            for (size_t k = 0; k < rows.weights[static_cast<size_t>(j)].size(); ++k)
                rowTargets_[static_cast<size_t>(rows.first[static_cast<size_t>(j)]) + k].push_back(
                    {j, rows.weights[static_cast<size_t>(j)][k]});
        }
        sums_.assign(static_cast<size_t>(target_.x) * target_.y * channels_, 0.0f);
        line_.assign(static_cast<size_t>(target_.x) * channels_, 0.0f);
        scratch_.resize(static_cast<size_t>(width) * channels_);
    }
    uint8_t* row() override { return streaming_ ? scratch_.data() : whole_.row(next_); }
    void rowDone() override {
        uint8_t* r = row();
        if (request_.eachRow) request_.eachRow(r, full_.x, channels_);
        if (streaming_) accumulate(r);
        ++next_;
    }

    ivec2 fullSize() const { return full_; }
    // The copy, once every row has been given.
    Surface finish() {
        if (!streaming_) return resized(whole_, target_, filter_);
        Surface out(target_.x, target_.y, channels_ == 4);
        uint8_t* p = out.data();
        for (const float v : sums_)
            *p++ = static_cast<uint8_t>(static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f));
        return out;
    }
    // The copy of a picture another decoder gave whole.
    Surface finish(Surface whole) {
        begin(whole.width(), whole.height(), whole.hasAlpha());
        whole_ = std::move(whole);
        streaming_ = false;
        if (request_.eachRow)
            for (int y = 0; y < whole_.height(); ++y) request_.eachRow(whole_.row(y), full_.x, channels_);
        return resized(whole_, target_, filter_);
    }

private:
    void accumulate(const uint8_t* r) {
        for (int x = 0; x < target_.x; ++x) {
            const auto& w = columns_.weights[static_cast<size_t>(x)];
            const uint8_t* s = r + static_cast<size_t>(columns_.first[static_cast<size_t>(x)]) * channels_;
            float* out = line_.data() + static_cast<size_t>(x) * channels_;
            std::fill(out, out + channels_, 0.0f);
            for (size_t k = 0; k < w.size(); ++k, s += channels_)
                for (int c = 0; c < channels_; ++c) out[c] += w[k] * s[c];
        }
        for (const auto& [j, weight] : rowTargets_[static_cast<size_t>(next_)]) {
            float* sum = sums_.data() + static_cast<size_t>(j) * target_.x * channels_;
            for (size_t i = 0; i < line_.size(); ++i) sum[i] += weight * line_[i];
        }
    }

    const ResampleRequest& request_;
    ivec2 full_{0, 0}, target_{1, 1};
    Filter filter_ = Filter::Triangle;
    int channels_ = 3;
    int next_ = 0;
    bool streaming_ = false;
    Surface whole_;
    AxisWeights columns_;
    std::vector<std::vector<std::pair<int, float>>> rowTargets_;  // per source row: output rows, weights
    std::vector<float> sums_, line_;
    std::vector<uint8_t> scratch_;
};

enum class PngRows { Read, NeedsWholeDecode, Failed };

struct PngMessage {
    char text[200];
};

void pngError(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(out->text, sizeof out->text, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Reads a PNG row by row into the sink. Only what decodePng would give the same colours for is read
// here: up to 8 bits a channel, not interlaced, no gamma or sRGB's; anything else answers
// NeedsWholeDecode. Nothing with a destructor lives in this frame: libpng reports errors by jumping
// back to the setjmp below.
PngRows readPngRows(std::FILE* file, RowSink& sink, PngMessage& message) {
    message.text[0] = '\0';
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(message.text, sizeof message.text, "out of memory");
        return PngRows::Failed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRows::Failed;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || w > IMAGE_DECODE_MAX_SIDE || h > IMAGE_DECODE_MAX_SIDE ||
        int64_t(w) * h > IMAGE_DECODE_MAX_PIXELS) {
        std::snprintf(message.text, sizeof message.text, "size %u x %u out of range", w, h);
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRows::Failed;
    }
    png_fixed_point gamma = 0;
    const bool srgbGamma = !png_get_gAMA_fixed(png, info, &gamma) || (gamma >= 45000 && gamma <= 46000);
    if (depth > 8 || interlace != PNG_INTERLACE_NONE || !srgbGamma) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRows::NeedsWholeDecode;
    }
    // As decodePng: grey becomes RGB, a transparent colour or grey with alpha RGBA.
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparentColour) png_set_tRNS_to_alpha(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * (alpha ? 4 : 3)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRows::NeedsWholeDecode;
    }
    try {
        sink.begin(static_cast<int>(w), static_cast<int>(h), alpha);
    } catch (const std::bad_alloc&) {
        std::snprintf(message.text, sizeof message.text, "out of memory");
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRows::Failed;
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, sink.row(), nullptr);
        sink.rowDone();
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return PngRows::Read;
}

}  // namespace

Surface loadImage(const std::filesystem::path& file) {
    return loadImage(readImageFile(file), file);
}

Surface loadImage(std::span<const uint8_t> bytes, const std::filesystem::path& file) {
    return decodeFile(file, [&] { return decode(bytes); });
}

ResampledImage loadImageResized(const std::filesystem::path& file, const ResampleRequest& request) {
    std::array<uint8_t, 8> head{};
    {
        const FileStream in = openImageFile(file);
        const size_t got = std::fread(head.data(), 1, head.size(), in.get());
        if (startsWith(std::span(head.data(), got), PNG_SIGNATURE)) {
            std::rewind(in.get());
            RowResampler sampler(request);
            PngMessage message;
            const PngRows read = readPngRows(in.get(), sampler, message);
            if (read == PngRows::Failed)
                throw ImageError("Cannot decode image: " + std::string(message.text) + " (" + file.string() +
                                 ")");
            if (read == PngRows::Read) return {sampler.fullSize(), sampler.finish()};
        }
    }
    if (startsWith(head, JPEG_SIGNATURE)) {
        const std::vector<uint8_t> bytes = readImageFile(file);
        return decodeFile(file, [&] {
            RowResampler sampler(request);
            std::vector<uint8_t> inkRow;
            const std::string message = decodeJpegInto(bytes, sampler, inkRow);
            if (!message.empty()) fail(message);
            return ResampledImage{sampler.fullSize(), sampler.finish()};
        });
    }
    Surface whole = loadImage(file);
    const ivec2 size = whole.size();
    RowResampler sampler(request);
    return {size, sampler.finish(std::move(whole))};
}

size_t resizedDecodeBytes(std::span<const uint8_t> head, ivec2 size, uintmax_t fileBytes, ivec2 target) {
    const auto w = static_cast<size_t>(std::max(size.x, 0));
    const auto h = static_cast<size_t>(std::max(size.y, 0));
    const size_t copy =
        static_cast<size_t>(std::max(target.x, 1)) * static_cast<size_t>(std::max(target.y, 1)) * 4;
    // IHDR: bit depth at byte 24, interlace method at byte 28.
    const bool pngRows =
        startsWith(head, PNG_SIGNATURE) && head.size() >= 29 && head[24] <= 8 && head[28] == 0;
    const bool rows =
        (pngRows || startsWith(head, JPEG_SIGNATURE)) && target.x <= size.x && target.y <= size.y;
    // Everything but a PNG read row by row is decoded from the file's bytes in memory.
    const size_t held = pngRows ? 0 : static_cast<size_t>(std::min<uintmax_t>(fileBytes, MAX_FILE_BYTES));
    // Row by row: the copy's sums (four floats a pixel) and the decoder's rows; else the whole
    // picture and the resampler's intermediate picture, below the picture's size on each side twice.
    if (rows) return held + copy * 4 + w * 4 * 16;
    return held + copy + w * h * 4 * 2;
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
