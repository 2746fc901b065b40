/*
 * Reads only the opening bytes of a file to find an image's width and height. The format is chosen
 * by its leading signature bytes, tried in the order PNG, JPEG, BMP, GIF, then TGA. Each format
 * reads its dimension fields at fixed offsets, except JPEG, which walks its segments. Every result
 * goes through `sized`, so zero, negative or oversized dimensions give no answer.
 */
#include "panels/ImageHeader.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/Errors.h"
#include "kit/Files.h"

namespace bw {

namespace {

uint32_t be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const uint8_t* p) {
    // be16 returns 32 bits, so the 16-bit shift keeps every byte.
    return be16(p) << 16 | be16(p + 2);
}
uint32_t le16(const uint8_t* p) {
    return uint32_t(p[1]) << 8 | p[0];
}
uint32_t le32(const uint8_t* p) {
    return le16(p + 2) << 16 | le16(p);
}

std::optional<kit::ivec2> sized(int64_t w, int64_t h) {
    // Rejects zero, negative and over-INT32_MAX sizes, so a damaged header gives nothing rather
    // than a bogus size.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
    return kit::ivec2{static_cast<int>(w), static_cast<int>(h)};
}

// Walks the JPEG segments up to the first start-of-frame marker.
std::optional<kit::ivec2> jpegSize(std::FILE* in) {
    // Skips the two marker bytes the caller already checked.
    if (std::fseek(in, 2, SEEK_SET) != 0) return std::nullopt;
    // The segment limit ends the walk on a damaged file that never reaches a frame.
    for (int segments = 0; segments < 10000; ++segments) {
        int c = std::fgetc(in);
        while (c == 0xFF) c = std::fgetc(in);  // fill bytes
        if (c == EOF) return std::nullopt;
        const int marker = c;
        // These markers have no length field, so nothing is read after them.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        std::array<uint8_t, 2> len{};
        if (std::fread(len.data(), 1, len.size(), in) != len.size()) return std::nullopt;
        const uint32_t length = be16(len.data());
        // The length counts its own two bytes, hence the check here and the -2 in the skip below.
        if (length < 2) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            std::array<uint8_t, 5> sof{};
            if (std::fread(sof.data(), 1, sof.size(), in) != sof.size()) return std::nullopt;
            // In the frame header, height sits at offset 1 and width at offset 3, both big-endian.
            return sized(be16(sof.data() + 3), be16(sof.data() + 1));
        }
        if (std::fseek(in, static_cast<long>(length) - 2, SEEK_CUR) != 0) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<kit::ivec2> readImageHeaderSize(const std::filesystem::path& file) {
    // A named pipe or a device would block the read or never end it; only a regular file is read.
    kit::FileStream in;
    try {
        in = kit::openRegularFileStream(file);
    } catch (const kit::FileError&) {
        return std::nullopt;
    }
    std::array<uint8_t, 32> h{};
    // Up to 32 bytes; each format below checks that enough of them arrived.
    const size_t got = std::fread(h.data(), 1, h.size(), in.get());
    const std::array<uint8_t, 8> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 24 && std::equal(png.begin(), png.end(), h.begin()) && h[12] == 'I' && h[13] == 'H' &&
        h[14] == 'D' && h[15] == 'R')
        return sized(be32(h.data() + 16), be32(h.data() + 20));
    if (got >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return jpegSize(in.get());
    if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
        const uint32_t headerSize = le32(h.data() + 14);
        // A 12-byte header stores 16-bit dimensions; the other headers store signed 32-bit ones.
        if (headerSize == 12) return sized(le16(h.data() + 18), le16(h.data() + 20));
        const int64_t w = static_cast<int32_t>(le32(h.data() + 18));
        const int64_t height = static_cast<int32_t>(le32(h.data() + 22));
        return sized(w, height < 0 ? -height : height);  // negative: stored top-down
    }
    if (got >= 10 && h[0] == 'G' && h[1] == 'I' && h[2] == 'F')
        return sized(le16(h.data() + 6), le16(h.data() + 8));
    // TGA has no magic number: accept only the image types a decoder knows, with sane colour maps.
    if (got >= 18 && h[1] <= 1) {
        const uint8_t type = h[2];
        const bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
        const uint8_t bits = h[16];
        if (known && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32))
            return sized(le16(h.data() + 12), le16(h.data() + 14));
    }
    return std::nullopt;
}

}  // namespace bw
