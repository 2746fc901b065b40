/*
 * Tests image loading, writing, resizing and resampled loading through the kit's Image functions.
 * Inputs are surfaces written to a temporary directory, grey PNGs from stb_image_write, PNGs put
 * together from chunks with zlib, and raw byte vectors for formats and damaged headers. Results
 * are compared channel by channel through maxDifference within a per-case tolerance. Errors must
 * arrive as ImageError, with the reason in the message where a case names one.
 */
#include "kit/Image.h"

#include "kit/Errors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

// The tests make grey and grey-with-alpha PNGs, which the kit itself never writes.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace kit {
namespace {

using Pixel = Surface::Pixel;

// Red rises with x from 0 to 255, green with y, blue is fixed at 77, and alpha falls from 255 to
// 55. For w = 23, x = 11 gives red 11 × 255 / 22 = 127. The max(…, 1) keeps a one-pixel side from
// dividing by zero.
Surface gradient(int w, int h, bool alpha) {
    Surface s(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.setPixel(x, y,
                       {uint8_t(x * 255 / std::max(w - 1, 1)), uint8_t(y * 255 / std::max(h - 1, 1)), 77,
                        uint8_t(255 - x * 200 / std::max(w - 1, 1))});
    return s;
}

// The largest difference in any of the four channels of any pixel. It walks a's size, so b must be
// at least as large.
int maxDifference(const Surface& a, const Surface& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]));
    return worst;
}

std::vector<uint8_t> pngBytes(int w, int h, int comp, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    // stb hands over the PNG in pieces through the callback, which appends each piece to out. Rows
    // are tightly packed with a stride of w × comp bytes.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, comp, pixels.data(), w * comp);
    return out;
}

TEST(Image, WriteAndLoadRoundTripsEveryWritableFormat) {
    bw::test::TempDir dir;
    struct Case {
        const char* name;
        bool alpha;
        bool loadsAlpha;
        int tolerance;
    };
    // The columns give whether the written surface has alpha, whether the loaded one has alpha,
    // and the tolerance. JPEG is lossy and allows 24 levels. g.jpeg is written with alpha but
    // loads without. b.PNG shows that the extension is matched regardless of case.
    const Case cases[] = {
        {"a.png", false, false, 0},  {"b.PNG", true, true, 0},    {"c.bmp", false, false, 0},
        {"d.tga", false, false, 0},  {"e.tga", true, true, 0},    {"f.jpg", false, false, 24},
        {"g.jpeg", true, false, 24}, {"h.jpe", false, false, 24},
    };
    for (const Case& c : cases) {
        const Surface original = gradient(23, 17, c.alpha);
        writeImage(dir / c.name, original);
        const Surface loaded = loadImage(dir / c.name);
        ASSERT_EQ(loaded.size(), original.size()) << c.name;
        EXPECT_EQ(loaded.hasAlpha(), c.loadsAlpha) << c.name;
        // The original is copied into a surface with the loaded alpha layout, so formats that drop
        // alpha are compared against opaque pixels.
        Surface expected(original.width(), original.height(), loaded.hasAlpha());
        expected.copyFrom(original, original.bounds(), {0, 0});
        EXPECT_LE(maxDifference(loaded, expected), c.tolerance) << c.name;
    }
}

TEST(Image, JpegQualityChangesTheFile) {
    bw::test::TempDir dir;
    const Surface s = gradient(64, 64, false);
    writeImage(dir / "low.jpg", s, 0.1f);
    writeImage(dir / "high.jpg", s, 0.9f);
    // Quality 0.1 must give a smaller file than 0.9 for the same picture.
    EXPECT_LT(std::filesystem::file_size(dir / "low.jpg"), std::filesystem::file_size(dir / "high.jpg"));
}

TEST(Image, WriteRejectsUnknownFormatsAndEmptySurfaces) {
    bw::test::TempDir dir;
    // Unknown extensions are refused, as are a name without an extension and one whose last
    // extension is unknown.
    for (const char* name : {"x.gif", "x.tif", "x", "x.png.txt"})
        EXPECT_THROW(writeImage(dir / name, gradient(2, 2, false)), ImageError) << name;
    EXPECT_THROW(writeImage(dir / "x.png", Surface(0, 3, false)), ImageError);
    // Writing into a directory that does not exist fails as ImageError.
    EXPECT_THROW(writeImage(dir / "missing" / "x.png", gradient(2, 2, false)), ImageError);
}

TEST(Image, GreyBecomesRgbAndAlphaIsNotPremultiplied) {
    const Surface grey = loadImage(pngBytes(2, 1, 1, {10, 200}));
    EXPECT_FALSE(grey.hasAlpha());
    // A grey sample of 200 spreads to all three colour channels, and the pixel is opaque.
    EXPECT_EQ(grey.pixel(1, 0), (Pixel{200, 200, 200, 255}));

    const Surface greyAlpha = loadImage(pngBytes(1, 1, 2, {90, 0}));
    EXPECT_TRUE(greyAlpha.hasAlpha());
    // The grey 90 survives under zero alpha. Premultiplying would have made it 0.
    EXPECT_EQ(greyAlpha.pixel(0, 0), (Pixel{90, 90, 90, 0}));

    const Surface rgba = loadImage(pngBytes(1, 1, 4, {250, 100, 50, 20}));
    EXPECT_EQ(rgba.pixel(0, 0), (Pixel{250, 100, 50, 20}));
}

// A PNG signature and header chunk announcing w × h; the pixel data never follows.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    for (uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // depth, RGBA, methods, crc
    return b;
}

TEST(Image, LoadRejectsWhatItCannotDecode) {
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {1, 2, 3, 4, 5},
        pngHeader(70000, 10),     // side beyond the limit
        pngHeader(60000, 60000),  // pixel count beyond the limit
        pngHeader(4, 4),          // truncated: no image data
    };
    for (const auto& bytes : bad) EXPECT_THROW(loadImage(bytes), ImageError) << bytes.size();

    bw::test::TempDir dir;
    EXPECT_THROW(loadImage(dir / "missing.png"), ImageError);
    std::ofstream(dir / "scan.tif", std::ios::binary) << "II*\0 not really";
    try {
        loadImage(dir / "scan.tif");
        FAIL() << "a TIFF loaded";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("\"tif\" is not supported"), std::string::npos) << e.what();
    }
}

// A PNG chunk: length, type, data, CRC.
void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    // The CRC covers the type and the data, while the length counts the data only. All numbers are
    // big-endian.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (uint32_t v : {static_cast<uint32_t>(data.size())})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(v >> shift));
    png.insert(png.end(), body.begin(), body.end());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(crc >> shift));
}

// A 16-bit RGB PNG of one row, without gamma information.
std::vector<uint8_t> png16(const std::vector<uint16_t>& rgb) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint32_t w = static_cast<uint32_t>(rgb.size() / 3);
    std::vector<uint8_t> header;
    for (uint32_t v : {w, 1u})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {16, 2, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    // Each row starts with its filter byte. Here 0 means the samples follow as they are.
    std::vector<uint8_t> raw = {0};  // filter: none
    // Each 16-bit sample is stored high byte first.
    for (uint16_t v : rgb) raw.insert(raw.end(), {uint8_t(v >> 8), uint8_t(v)});
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

TEST(Image, SixteenBitPngKeepsItsColours) {
    const Surface s = loadImage(png16({0x8080, 0x0000, 0xFFFF, 0x1010, 0xC0C0, 0x4040}));
    ASSERT_EQ(s.width(), 2);
    EXPECT_FALSE(s.hasAlpha());
    // Each 16-bit sample keeps its high byte: 0x8080 gives 128, 0xFFFF gives 255, 0x1010 gives 16,
    // 0xC0C0 gives 192 and 0x4040 gives 64.
    EXPECT_EQ(s.pixel(0, 0), (Pixel{128, 0, 255, 255}));
    EXPECT_EQ(s.pixel(1, 0), (Pixel{16, 192, 64, 255}));
}

TEST(Image, GifDecodesItsFirstFrame) {
    const std::vector<uint8_t> gif = {'G', 'I',  'F', '8', '9', 'a', 2,    0,    2,    0,    0x80, 0,
                                      0,   0xFF, 0,   0,   0,   0,   0xFF, ',',  0,    0,    0,    0,
                                      2,   0,    2,   0,   0,   2,   3,    0x44, 0x02, 0x05, 0,    ';'};
    // The bytes form a 2 × 2 GIF. Three of its four pixels are checked against red and blue.
    const Surface s = loadImage(gif);
    ASSERT_EQ(s.size(), (ivec2{2, 2}));
    EXPECT_EQ(s.pixel(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(s.pixel(1, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(s.pixel(1, 1), (Pixel{255, 0, 0, 255}));
}

// Files an attacker or a damaged disk may hand over: each is refused with the reason, before any
// large allocation, and without a report from the sanitizers.
TEST(Image, HostileFilesAreRefusedWithTheReason) {
    bw::test::TempDir dir;
    writeImage(dir / "whole.jpg", gradient(64, 48, false));
    std::ifstream in(dir / "whole.jpg", std::ios::binary);
    std::vector<uint8_t> halfJpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A real JPEG cut to half its length, so its header is sound and its data ends early.
    halfJpeg.resize(halfJpeg.size() / 2);

    // A binary grey PNM header declaring 2 × 2 at maximum value 65535, followed by six bytes.
    std::vector<uint8_t> pnm16 = {'P', '5', '\n', '2', ' ', '2', '\n', '6', '5', '5', '3', '5', '\n'};
    pnm16.insert(pnm16.end(), {1, 2, 3, 4, 5, 6});
    // An uncompressed 24-bit TGA header declaring w × h, followed by `pixels` pixels.
    auto tga = [](int w, int h, int pixels) {
        // The width and height go little-endian into bytes 12–15, followed by pixels × 3 bytes of
        // 0x40.
        std::vector<uint8_t> b = {
            0,  0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
            24, 0};
        b.resize(b.size() + static_cast<size_t>(pixels) * 3, 0x40);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;  // part of the message
    };
    // An empty reason matches any message, so those cases only check the prefix and that some text
    // follows it.
    const Case cases[] = {
        {"malformed JPEG Huffman table", {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x00, 0x00, 0xD9, 0xD9}, ""},
        {"JPEG cut in half", halfJpeg, "Premature end"},
        {"16-bit PNM", pnm16, ""},
        {"TGA header of 16384 x 16384", tga(16384, 16384, 0), "16384 x 16384 out of range"},
        {"TGA header claiming more than its data", tga(4000, 4000, 2), "larger than the data holds"},
    };
    for (const Case& c : cases) {
        try {
            const Surface s = loadImage(c.bytes);
            ADD_FAILURE() << c.name << " decoded to " << s.width() << " x " << s.height();
        } catch (const ImageError& e) {
            const std::string message = e.what();
            // rfind with position 0 returns 0 only when the message starts with the prefix.
            EXPECT_EQ(message.rfind("Cannot decode image: ", 0), 0u) << c.name << ": " << message;
            EXPECT_GT(message.size(), std::string("Cannot decode image: ").size()) << c.name;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        }
    }
    // The small TGA that holds its pixels still decodes.
    EXPECT_EQ(loadImage(tga(3, 2, 6)).pixel(2, 1), (Pixel{0x40, 0x40, 0x40, 255}));
}

TEST(Image, ExtensionsAreTheSeventeenOffered) {
    const auto& e = imageExtensions();
    // Seventeen entries that include all seventeen distinct names make the list exactly these
    // names.
    EXPECT_EQ(e.size(), 17u);
    for (const char* name : {"bmp", "dds", "dib", "exr", "gif", "hdr", "ico", "jpe", "jpeg", "jpg", "jxr",
                             "png", "psd", "tga", "tif", "tiff", "wdp"})
        EXPECT_NE(std::find(e.begin(), e.end(), name), e.end()) << name;
}

TEST(Image, ResizeGivesExactSizesAndKeepsUniformColours) {
    struct Case {
        ivec2 from, to;
        Filter filter;
        bool alpha;
    };
    // The cases cover enlarging, shrinking, enlarging one side while shrinking the other, keeping
    // the size, and shrinking to 1 × 1. A uniform colour must come out uniform within one level.
    const Case cases[] = {
        {{16, 8}, {400, 200}, Filter::Box, false},           {{30, 30}, {7, 3}, Filter::Box, true},
        {{1000, 10}, {8192, 1000}, Filter::Triangle, false}, {{300, 41}, {1, 1}, Filter::Triangle, true},
        {{5, 200}, {5, 200}, Filter::Triangle, false},
    };
    for (const Case& c : cases) {
        Surface src(c.from.x, c.from.y, c.alpha);
        src.fill({200, 40, 7, 120});
        const Surface out = resized(src, c.to, c.filter);
        ASSERT_EQ(out.size(), c.to);
        EXPECT_EQ(out.hasAlpha(), c.alpha);
        Surface expected(c.to.x, c.to.y, c.alpha);
        expected.fill({200, 40, 7, 120});
        EXPECT_LE(maxDifference(out, expected), 1) << c.from.x << "x" << c.from.y;
    }
    // A zero or negative target side becomes 1.
    EXPECT_EQ(resized(Surface(4, 4, false), {0, -3}, Filter::Box).size(), ivec2(1, 1));
}

TEST(Image, BoxKeepsHardEdgesWhereTriangleBlends) {
    Surface src(4, 1, false);  // black | white halves
    for (int x = 2; x < 4; ++x) src.setPixel(x, 0, {255, 255, 255, 255});
    // Doubling 4 pixels to 8 with the box filter, output pixel 3 centres on source 1.75 (black)
    // and pixel 4 on 2.25 (white), so the edge stays hard. The triangle filter mixes both sides
    // across it.
    const Surface box = resized(src, {8, 1}, Filter::Box);
    const Surface tri = resized(src, {8, 1}, Filter::Triangle);
    EXPECT_EQ(box.pixel(3, 0)[0], 0);
    EXPECT_EQ(box.pixel(4, 0)[0], 255);
    EXPECT_GT(tri.pixel(3, 0)[0], 0);
    EXPECT_LT(tri.pixel(4, 0)[0], 255);
}

TEST(Image, ResizeChannelWritesOnlyItsChannelAndBand) {
    Surface src(10, 10, false);
    src.fill({90, 180, 30, 255});
    Surface dst(6, 8, false);
    dst.fill({1, 2, 3, 255});
    const Area band{0, 2, 6, 6};
    // Only channel 0 and channel 1 are written, and only inside band rows 2–5. Rows outside the
    // band and channel 2 keep their fill.
    resizeChannel(src, 0, {0, 0, 10, 10}, dst, band, Filter::Triangle);
    resizeChannel(src, 1, {0, 0, 10, 10}, dst, band, Filter::Box);
    for (int y = 0; y < 8; ++y) {
        const Pixel p = dst.pixel(3, y);
        const bool inside = y >= 2 && y < 6;
        EXPECT_NEAR(p[0], inside ? 90 : 1, 1) << y;
        EXPECT_NEAR(p[1], inside ? 180 : 2, 1) << y;
        EXPECT_EQ(p[2], 3) << y;
    }
    // Areas that leave either surface are clipped, not written past the end.
    resizeChannel(src, 2, {-5, -5, 50, 50}, dst, {-10, 4, 100, 400}, Filter::Box);
    EXPECT_NEAR(dst.pixel(5, 7)[2], 30, 1);
    EXPECT_EQ(dst.pixel(5, 3)[2], 3);
    // The source has zero width, since x1 equals x2, so nothing is written.
    resizeChannel(src, 0, {3, 3, 3, 9}, dst, band, Filter::Box);  // empty source: nothing
    // Channel 3 does not exist in an RGB surface and is refused with std::out_of_range.
    EXPECT_THROW(resizeChannel(src, 3, {0, 0, 1, 1}, dst, band, Filter::Box), std::out_of_range);
}

void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture with hard edges everywhere (a fine checker of wrapping values over two gradients), where
// any difference in how a resampler weighs its pixels shows.
Surface harsh(int w, int h, bool alpha) {
    Surface s(w, h, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.setPixel(x, y,
                       {uint8_t(x * 255 / w ^ (y % 7) * 3), uint8_t(y * 255 / h),
                        uint8_t((x / 9 ^ y / 9) * 5), uint8_t(x < w / 2 ? 255 : 120 + (y % 5) * 20)});
    return s;
}

// Whichever way a picture is decoded into its resampled copy (row by row from PNG and JPEG, or whole
// first), the copy is the resampled picture, each row transformed first, to within a level.
TEST(Image, ResizedLoadsGiveTheResampledPicture) {
    bw::test::TempDir dir;
    std::vector<uint8_t> grey(301 * 203);
    // A repeating pattern mod 251 that gives the grey PNG non-uniform content.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 7 % 251);
    writeImage(dir / "rgb.png", harsh(1603, 1201, false));
    writeImage(dir / "rgba.png", harsh(301, 203, true));
    writeBytes(dir / "grey.png", pngBytes(301, 203, 1, grey));
    writeImage(dir / "rgb.bmp", harsh(301, 203, false));
    writeImage(dir / "photo.jpg", harsh(640, 480, false), 0.9f);
    writeBytes(dir / "deep.png", png16({0x8080, 0x0000, 0xFFFF, 0x1010, 0xC0C0, 0x4040}));
    struct Case {
        const char* file;
        ivec2 size;
        Filter filter;
    };
    // The cases cover shrinking and enlarging PNG, grey, BMP and JPEG, shrinking one side only,
    // the box filter, and a 16-bit PNG down to 1 × 1.
    const Case cases[] = {
        {"rgb.png", {266, 200}, Filter::Triangle},   {"rgba.png", {150, 101}, Filter::Triangle},
        {"grey.png", {100, 67}, Filter::Triangle},   {"rgb.bmp", {150, 100}, Filter::Triangle},
        {"photo.jpg", {266, 200}, Filter::Triangle}, {"photo.jpg", {640, 200}, Filter::Triangle},
        {"rgb.png", {80, 60}, Filter::Box},          {"rgba.png", {400, 300}, Filter::Triangle},
        {"deep.png", {1, 1}, Filter::Triangle},
    };
    // Every row darkened in red first, as the library premultiplies alpha.
    const auto halveRed = [](uint8_t* row, int width, int channels) {
        for (int x = 0; x < width; ++x) row[x * channels] /= 2;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to " + std::to_string(c.size.x) + " x " +
                     std::to_string(c.size.y));
        Surface whole = loadImage(dir / c.file);
        // The same row transform is applied to the whole decoded picture before resizing, so
        // expected sees what the row callback does in the resampled load.
        for (int y = 0; y < whole.height(); ++y) halveRed(whole.row(y), whole.width(), whole.channels());
        const Surface expected = resized(whole, c.size, c.filter);
        ivec2 askedFor{0, 0};
        // The first callback receives the full size and chooses the target. The second chooses the
        // filter from the target, and the third transforms each decoded row.
        const ResampleRequest request{[&](ivec2 full) {
                                          askedFor = full;
                                          return c.size;
                                      },
                                      [&](ivec2) { return c.filter; }, halveRed};
        const ResampledImage copy = loadImageResized(dir / c.file, request);
        // The size callback must see the picture's full size, and the result reports it too.
        EXPECT_EQ(askedFor, whole.size());
        EXPECT_EQ(copy.fullSize, whole.size());
        ASSERT_EQ(copy.surface.size(), c.size);
        EXPECT_EQ(copy.surface.hasAlpha(), whole.hasAlpha());
        EXPECT_LE(maxDifference(copy.surface, expected), 1);
    }
}

TEST(Image, ResizedLoadsRefuseWhatLoadImageRefuses) {
    bw::test::TempDir dir;
    writeBytes(dir / "wide.png", pngHeader(70000, 10));
    writeBytes(dir / "cut.png", pngHeader(4, 4));
    writeImage(dir / "whole.jpg", gradient(64, 64, false));
    std::vector<uint8_t> cut;
    {
        std::ifstream in(dir / "whole.jpg", std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(in), {});
    }
    cut.resize(cut.size() / 2);
    writeBytes(dir / "cut.jpg", cut);
    // The request has no row transform, and any file that loads is shrunk to 2 × 2.
    const ResampleRequest request{[](ivec2) {
                                      return ivec2{2, 2};
                                  },
                                  [](ivec2) { return Filter::Triangle; },
                                  {}};
    // Reading a named pipe nobody writes to would block: it is refused at once, as a folder is.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.jpg");
    // Each of these is refused by both loaders: an oversized header, a missing body, a cut JPEG, a
    // missing file, a FIFO and a directory.
    for (const char* name : {"wide.png", "cut.png", "cut.jpg", "missing.png", "pipe.png", "folder.jpg"}) {
        EXPECT_THROW(loadImageResized(dir / name, request), ImageError) << name;
        EXPECT_THROW(loadImage(dir / name), ImageError) << name;
    }
}

// The estimate a loader budgets with: small for what is resampled row by row, the whole picture and
// the file for what is decoded whole.
TEST(Image, ResizedDecodeBytesCountWhatTheDecodeHolds) {
    const ivec2 photo{4000, 3000}, preview{266, 200};
    // For a 4000 × 3000 RGBA picture, whole is 48,000,000 bytes, and file is 5 MiB, or 5,242,880
    // bytes.
    const size_t whole = size_t(4000) * 3000 * 4;
    const size_t file = 5 << 20;
    const std::vector<uint8_t> png = pngHeader(4000, 3000);
    std::vector<uint8_t> interlaced = png;
    // Byte 28 is the IHDR interlace method, and byte 24 its bit depth. Either change makes the PNG
    // count as decoded whole.
    interlaced[28] = 1;
    std::vector<uint8_t> deep = png;
    deep[24] = 16;
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    const std::vector<uint8_t> bmp = {'B', 'M', 0, 0};
    // A plain PNG resampled row by row must stay under a twentieth of the whole, 2,400,000 bytes.
    // The JPEG estimate includes at least the file.
    EXPECT_LT(resizedDecodeBytes(png, photo, file, preview), whole / 20);
    EXPECT_LT(resizedDecodeBytes(jpeg, photo, file, preview), whole / 20 + file);
    EXPECT_GE(resizedDecodeBytes(jpeg, photo, file, preview), file);
    // Interlaced and 16-bit PNGs and BMP must count more than the whole picture plus the file.
    for (const auto& head : {interlaced, deep, bmp})
        EXPECT_GT(resizedDecodeBytes(head, photo, file, preview), whole + file);
    // Enlarging 100 × 100 to 200 × 200 must count more than the whole 40,000 bytes of the source.
    EXPECT_GT(resizedDecodeBytes(png, {100, 100}, file, {200, 200}),
              size_t(100) * 100 * 4);  // enlarged: whole
}

}  // namespace
}  // namespace kit
