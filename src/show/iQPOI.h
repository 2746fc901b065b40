#pragma once
// Compiler of the Qpoi show script into the byte form that KX2 props store.
//
// The compiled data is, in order: an 8-byte show identifier (UID); for each image its run-length encoded
// pixel columns (HSV, 3 bytes a pixel) and the length of its last column record; after every 128th
// image, and at the end, a table of 32-byte image entries; and a 128-byte header describing the whole
// show. All integers are little-endian.
//
// The module stands alone: it uses nothing else of the program (but the kit's advice on large
// buffers) and prints its diagnostics, prefixed "iQPOI: ", to the standard error stream. A compilation
// works on its own object, so several threads may compile at once.

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Outcome of one compilation. `data` holds a complete show only when `code` is 0; after a failure it is
// empty, so a truncated show can never be uploaded or exported by mistake, and `error` names the reason
// for the user. Codes: -1 work buffers not allocated; -2, -3, -4 a script line that could not be
// compiled (misplaced image commands, pixel lines that do not fit the column, pixels per column outside
// 1..512, more than 1024 images); -5 the script ends without "*E".
struct QpoiCompileResult {
    int code = 0;
    std::string data;
    std::string error;
    bool ok() const { return code == 0; }
};

class iQPOI {
public:
    // The largest pixels-per-column value: the column buffer holds this many pixels.
    static constexpr int MAX_PIXELS_PER_COLUMN = 512;
    static constexpr int ENTRIES_PER_TABLE = 128;
    static constexpr int MAX_TABLES = 8;
    static constexpr uint32_t UID_KIND_QPOI = 9;

    using Clock = std::chrono::system_clock;

    // Compiles a script of "*" lines, each ending in "\n" (text after the last "\n" is ignored). A
    // script that ends without "*E" fails: it would give data without a header. `now` stamps the UID.
    [[nodiscard]] static QpoiCompileResult compileScript(std::string_view script);
    [[nodiscard]] static QpoiCompileResult compileScript(std::string_view script, Clock::time_point now);

    // A fresh show identifier of the given kind (4 bits): first word 0x0C20 | kind in bits 0-15, the
    // milliseconds within the second in bits 16-25, five pseudo-random bits in 26-30 and an odd-parity
    // bit in 31; second word the seconds since 1970 (UTC), truncated to 32 bits.
    static std::array<uint32_t, 2> makeUid(uint32_t kind, Clock::time_point now);
    // The first word of a fresh UID as 8 lowercase hexadecimal digits.
    static std::string makeUidText(uint32_t kind);

    // Hue in steps of 2 degrees (0 to 179), saturation and value (0 to 255), in the props' integer
    // rounding.
    static std::array<uint8_t, 3> rgbToHsv(uint8_t red, uint8_t green, uint8_t blue);

private:
    enum class ImageState { None, Between, Explicit, Flat };

    explicit iQPOI(Clock::time_point now) : now_(now) {}

    int compile(std::string_view script);
    int init();
    int makeUidBytes(uint32_t kind);
    int newImage(uint32_t columns);
    int addPixels(uint32_t count, uint32_t color);
    int saveColumn();
    void compressColumn();
    int setSpacing(uint32_t spacing);
    int closeImage();
    int saveTable();
    int finish();
    // Prints a diagnostic and keeps it (without the "iQPOI: " prefix) as the latest message.
    void printTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Ends the compilation with `code`, naming the latest diagnostic as the reason.
    int failWith(int code);

    void append16(uint16_t v);
    void append32(uint32_t v);

    struct Entry {
        uint32_t offset = 0;
        uint16_t pixelsPerColumn = 0;
        uint16_t storedColumns = 0;
        uint32_t columnTime = 0;  // 1/256 us
        uint32_t startMs = 0;
        uint16_t startFraction = 0;  // 1/65536 ms
        uint8_t closed = 0;
        uint32_t spacing = 0;
        uint32_t columns = 0;
    };

    Clock::time_point now_;
    std::string data_;
    std::string error_;
    std::string lastMessage_;

    // Work buffers, sized once per compilation.
    std::vector<Entry> table_;
    std::vector<std::array<uint8_t, 3>> column_;
    std::vector<uint8_t> packed_;
    // Colours met so far and their HSV, one slot per hash of the colour (the latest colour wins).
    static constexpr uint32_t HSV_CACHE_SLOTS = 4096;
    static constexpr uint32_t HSV_SLOT_USED = 0x80000000u;
    struct HsvSlot {
        uint32_t key = 0;  // the colour | HSV_SLOT_USED
        std::array<uint8_t, 3> hsv{};
    };
    std::vector<HsvSlot> hsvCache_;

    uint32_t lineCountValue_ = 0;  // "*L": kept, not used
    uint32_t fixedSetting_ = 0;    // "*G": kept, not used
    ImageState state_ = ImageState::None;
    int linesRead_ = 0;
    int pixelsPerColumn_ = 80;
    uint32_t columnTime_ = 256000;

    // The open image.
    bool imageOpen_ = false;
    uint32_t imageDataLength_ = 0;
    uint16_t lastRecordLength_ = 0;
    uint32_t columnFill_ = 0;
    uint64_t imagePixels_ = 0;
    uint64_t imageHue_ = 0, imageSaturation_ = 0, imageValue_ = 0;

    // Header fields.
    uint32_t dataOffset_ = 8;
    uint32_t durationMs_ = 0;
    uint32_t durationFraction_ = 0;
    uint32_t columnSum_ = 0;
    uint16_t repeat_ = 0;
    uint16_t imageCount_ = 0;
    struct Directory {
        uint32_t offset = 0;
        uint32_t startMs = 0;
        uint16_t startFraction = 0;
    };
    std::array<Directory, MAX_TABLES> directory_{};
    int tablesWritten_ = 0;

    uint64_t showPixels_ = 0;
    uint64_t showHue_ = 0, showSaturation_ = 0, showValue_ = 0;
};

}  // namespace bw
