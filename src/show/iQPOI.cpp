/*
 * Compiles a show script, line by line, into one growing byte string. compile parses each "*" line
 * and drives a small image state machine. Pixel lines fill a column buffer, and saveColumn packs
 * and appends each full column. closeImage adds the image's timing to the running show duration,
 * saveTable flushes the queued entries every 128 images, and finish writes the header. All state
 * lives in one iQPOI made per compileScript call, and init must run before anything is appended.
 */
#include "show/iQPOI.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include <string>
#include <system_error>
#include "kit/Memory.h"

namespace bw {

namespace {

// Codes of a compilation; 0 is success.
constexpr int ERR_INIT = -1;
constexpr int ERR_UID = -2;
constexpr int ERR_CLOSE_OUTSIDE = -3;
constexpr int ERR_IMAGE = -4;
constexpr int ERR_NO_END = -5;

// The scripts this program writes hold plain numbers: those are read here from the line itself. Any
// other form (a sign, spaces, octal, a number too large) is read by strtoll from a terminated copy of
// the line, exactly as the props' own tools read it.
long long strtollOfCopy(std::string_view line, std::size_t pos, int base, bool* ok) {
    // The copy gives strtoll a terminated text. A pos past the end is clamped to it, which yields
    // 0 with ok false; ok reports whether any character was consumed. Out-of-range values come
    // back saturated, as strtoll returns them.
    const std::string copy(line);
    const char* begin = copy.c_str() + std::min(pos, copy.size());
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, base);
    if (ok) *ok = end != begin;
    return value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits from `pos` in the given base, when the line has them there and they fit.
bool plainNumber(std::string_view line, std::size_t pos, int base, long long& value) {
    // from_chars rejects a sign or leading spaces and reports a value beyond long long as an
    // error, so these cases return false and the caller falls back to strtoll. The line's "\n"
    // stops the digits.
    const char* end = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(line.data() + pos, end, value, base);
    return ec == std::errc() && ptr != line.data() + pos;
}

// The decimal number after the command letter, read as atoi does (no digits: 0).
long long decimalAt(std::string_view line, std::size_t pos) {
    // Example: "*X128\n" at pos 2 reads 128 on the fast path, while "*X-5\n" goes through strtoll
    // and gives -5, which the caller then rejects.
    long long value = 0;
    if (pos < line.size() && isDigit(line[pos]) && plainNumber(line, pos, 10, value)) return value;
    return strtollOfCopy(line, pos, 10, nullptr);
}

// A number in C notation ("0x" hexadecimal, leading "0" octal, else decimal).
long long cNumberAt(std::string_view line, std::size_t pos, bool* ok = nullptr) {
    long long value = 0;
    // Hex needs "0x" followed by at least one hex digit, and decimal needs a leading 1 to 9. "0",
    // "017", a sign or spaces all go to strtoll with base 0, which reads C notation itself.
    // Example: "0xFF0000" is read from pos + 2 in base 16 as 16711680.
    const bool hex = pos + 2 < line.size() && line[pos] == '0' &&
                     (line[pos + 1] == 'x' || line[pos + 1] == 'X') && isHexDigit(line[pos + 2]);
    const bool decimal = pos < line.size() && line[pos] >= '1' && line[pos] <= '9';
    if ((hex && plainNumber(line, pos + 2, 16, value)) || (decimal && plainNumber(line, pos, 10, value))) {
        if (ok) *ok = true;
        return value;
    }
    return strtollOfCopy(line, pos, 0, ok);
}

// Negative values wrap modulo 2^32 (-1 becomes 0xFFFFFFFF), while values above UINT32_MAX saturate
// (5000000000 becomes 4294967295).
uint32_t clampToU32(long long v) {
    return v < 0 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(std::min<long long>(v, UINT32_MAX));
}

}  // namespace

QpoiCompileResult iQPOI::compileScript(std::string_view script) {
    return compileScript(script, Clock::now());
}

QpoiCompileResult iQPOI::compileScript(std::string_view script, Clock::time_point now) {
    // A fresh compiler per call keeps compilations apart. On failure data_ is not moved, so
    // result.data stays empty and error carries the code and the latest diagnostic.
    iQPOI compiler(now);
    QpoiCompileResult result;
    result.code = compiler.compile(script);
    if (result.code == 0) {
        result.data = std::move(compiler.data_);
    } else {
        result.error = "Show compilation failed (" + std::to_string(result.code) + "): " + compiler.error_;
    }
    return result;
}

std::array<uint32_t, 2> iQPOI::makeUid(uint32_t kind, Clock::time_point now) {
    using namespace std::chrono;
    const auto sinceEpoch = now.time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    // millis is below 1000, so it fits the ten bits 16 to 25; a time 500 ms into its second puts
    // 500 there. Because the seed is the second, calls within the same second draw the same five
    // random bits.
    const auto millis = static_cast<uint32_t>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    // Reseeded with the current second at every call, as the props' own tools do.
    std::minstd_rand random(static_cast<uint32_t>(seconds));
    const uint32_t randomBits = static_cast<uint32_t>(random()) & 31u;

    uint32_t first = 0x0C20u | (kind & 0xFu) | (millis << 16) | (randomBits << 26);
    const auto second = static_cast<uint32_t>(seconds);
    // Odd parity over the whole identifier.
    if ((std::popcount(first & 0x7FFFFFFFu) + std::popcount(second)) % 2 == 0) first |= 0x80000000u;
    return {first, second};
}

std::string iQPOI::makeUidText(uint32_t kind) {
    // Nine bytes hold the eight hex digits plus the terminator that snprintf writes.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(makeUid(kind, Clock::now())[0]));
    return text;
}

std::array<uint8_t, 3> iQPOI::rgbToHsv(uint8_t red, uint8_t green, uint8_t blue) {
    const int r = red, g = green, b = blue;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    // Grey and black have no hue. Returning here also avoids dividing by max or d when either is
    // 0.
    if (max == 0 || max == min) return {0, 0, static_cast<uint8_t>(max)};
    const int d = max - min;
    // Hue uses 30 steps per 60 degrees: each sextant adds or subtracts a rounded offset from 0, 60
    // or 120, and 180 wraps to 0. Example: (255, 128, 0) gives d 255, saturation (65025 + 127) /
    // 255 = 255 and hue (3840 + 127) / 255 = 15, so {15, 255, 255}.
    const int saturation = (d * 255 + max / 2) / max;
    int hue = 0;
    if (r >= g && r >= b) {
        hue = b <= g ? (30 * (g - b) + d / 2) / d : 180 - (30 * (b - g) + d / 2) / d;
    } else if (g > r && g >= b) {
        hue = b <= r ? 60 - (30 * (r - b) + d / 2) / d : 60 + (30 * (b - r) + d / 2) / d;
    } else {
        hue = g <= r ? 120 + (30 * (r - g) + d / 2) / d : 120 - (30 * (g - r) + d / 2) / d;
    }
    if (hue >= 180) hue -= 180;
    return {static_cast<uint8_t>(hue), static_cast<uint8_t>(saturation), static_cast<uint8_t>(max)};
}

void iQPOI::append16(uint16_t v) {
    // Little-endian: the low byte comes first. append32 does the same over four bytes.
    data_ += static_cast<char>(v & 0xFF);
    data_ += static_cast<char>(v >> 8);
}

void iQPOI::append32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data_ += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void iQPOI::printTo(std::FILE* out, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts messages longer than 511 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, out);
    std::string message(text);
    // The prefix and the trailing newline or spaces are stripped so the text can stand as the
    // reason in the compile result.
    if (message.starts_with("iQPOI: ")) message.erase(0, 7);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    lastMessage_ = message;
}

int iQPOI::failWith(int code) {
    // lastMessage_ is never cleared, so the reason is the most recent message printed anywhere in
    // the compilation, not necessarily one from the failing step.
    error_ = lastMessage_.empty() ? "error at script line " + std::to_string(linesRead_) : lastMessage_;
    return code;
}

int iQPOI::init() {
    // The work buffers are allocated first, so a bad_alloc becomes -1 instead of escaping. The
    // defaults that follow are 80 pixels per column and a column time of 256000 (1000 us in 1/256
    // us units). dataOffset_ starts at 8 to count the UID written next.
    try {
        table_.clear();
        table_.reserve(ENTRIES_PER_TABLE);
        column_.assign(MAX_PIXELS_PER_COLUMN, {});
        hsvCache_.assign(HSV_CACHE_SLOTS, {});
        packed_.clear();
        packed_.reserve(4 * MAX_PIXELS_PER_COLUMN);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    data_.clear();
    pixelsPerColumn_ = 80;
    columnTime_ = 256000;
    state_ = ImageState::None;
    dataOffset_ = 8;
    return 0;
}

int iQPOI::makeUidBytes(uint32_t kind) {
    const auto uid = makeUid(kind, now_);
    append32(uid[0]);
    append32(uid[1]);
    return 0;
}

int iQPOI::compile(std::string_view script) {
    if (init() < 0) {
        error_ = "out of memory";
        return ERR_INIT;
    }
    // A pixel line ("*1,0xRRGGBB" and its newline, twelve characters or more) compiles to three to six
    // bytes: shows come out at about a quarter of their script, and a little over it when their columns
    // are short. A third is reserved at once, so that the data, tens of megabytes for a long show, is
    // not regrown and copied while it is written (a show that compiles larger still grows from there).
    try {
        data_.reserve(script.size() / 3 + 4096);
        kit::adviseHugePages(data_.data(), data_.capacity());
    } catch (const std::bad_alloc&) {
        error_ = "out of memory";
        return ERR_INIT;
    }
    // The UID goes first, so every later offset, starting from dataOffset_ 8, includes it.
    if (makeUidBytes(UID_KIND_QPOI) < 0) return ERR_UID;

    std::size_t pos = 0;
    while (true) {
        // Only text ending in "\n" is read; any fragment after the last "\n" is never parsed.
        const std::size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) break;
        // The line with its "\n", read in place.
        const std::string_view line = script.substr(pos, end + 1 - pos);
        pos = end + 1;

        // line always holds at least its "\n", so indexing [0] is valid, and a blank line fails as
        // not a command.
        if (line[0] != '*') {
            error_ = "line " + std::to_string(linesRead_ + 1) + " is not a show command";
            return -3;
        }
        ++linesRead_;
        // A lone "*\n" yields '\n', which reaches the default case and is skipped.
        const char command = line.size() > 1 ? line[1] : '\n';
        if (command >= '0' && command <= '9') {
            // "*<count>,<colour>": 1 to 3 digits, a comma and a number in C notation (0xRRGGBB).
            std::size_t k = 1;
            uint32_t count = 0;
            // Digits past the third still advance k but stop counting, and k then exceeds 4, so
            // the comma test fails and the line is rejected. Example: "*12,0xFF0000\n" stops at k
            // 3 on the comma with count 12, and the colour is read from k 4 as 0xFF0000.
            for (; line[k] >= '0' && line[k] <= '9'; ++k) {
                if (k <= 3) count = count * 10 + static_cast<uint32_t>(line[k] - '0');
            }
            bool colorOk = false;
            uint32_t color = 0;
            if (k <= 4 && line[k] == ',') color = clampToU32(cNumberAt(line, k + 1, &colorOk));
            if (!colorOk) {
                printTo(stderr, "iQPOI: bad pixel line @ %d\n", linesRead_);
                return failWith(ERR_IMAGE);
            }
            // A pixel line outside any image opens a flat image with 0 columns. closeImage later
            // replaces that 0 with the stored column count plus spacing.
            if (state_ == ImageState::None || state_ == ImageState::Between) {
                if (newImage(0) < 0) return failWith(ERR_IMAGE);
                state_ = ImageState::Flat;
            }
            if (addPixels(count, color) < 0) return failWith(ERR_IMAGE);
            continue;
        }
        switch (command) {
            case 'L':
                lineCountValue_ = clampToU32(decimalAt(line, 2));
                break;
            case 'X': {
                // The column buffer holds MAX_PIXELS_PER_COLUMN pixels; a larger value would overrun it.
                const long long value = decimalAt(line, 2);
                if (value < 1 || value > MAX_PIXELS_PER_COLUMN) {
                    printTo(stderr, "iQPOI: pixels per column %lld out of range 1..%d @ %d\n", value,
                            MAX_PIXELS_PER_COLUMN, linesRead_);
                    return failWith(-3);
                }
                pixelsPerColumn_ = static_cast<int>(value);
                break;
            }
            case 'G':
                fixedSetting_ = clampToU32(decimalAt(line, 2));
                break;
            case 'P':
            case 'p': {
                // An image copies columnTime_ when it opens, so a flat image is closed first and
                // the next pixel line opens a new flat image with the new time. 'P' takes
                // microseconds and multiplies by 256, while 'p' takes 1/256 us as is: "*P1000" and
                // "*p256000" both give 256000.
                if (state_ == ImageState::Flat) {
                    const int rc = closeImage();
                    if (rc < 0) {
                        printTo(stderr, "iQPOI: split flat image '*p' failed (%d) @ %d\n", rc, linesRead_);
                        return failWith(command == 'P' ? -2 : ERR_IMAGE);
                    }
                    state_ = ImageState::Between;
                }
                const uint32_t value = clampToU32(decimalAt(line, 2));
                columnTime_ = command == 'P' ? value * 256u : value;
                break;
            }
            case 'J': {
                // The value is truncated to 16 bits, so 0 and any multiple of 65536 become 0xFFFF.
                const auto value = static_cast<uint16_t>(decimalAt(line, 2));
                repeat_ = value == 0 ? 0xFFFF : value;
                break;
            }
            case 'Z': {
                // An explicit image cannot start inside another image. A column count of 0 or less
                // is stored as 0, and closeImage then derives the count.
                if (state_ == ImageState::Explicit || state_ == ImageState::Flat) {
                    printTo(stderr, "iQPOI: new image inside another? @ %d\n", linesRead_);
                    return failWith(ERR_IMAGE);
                }
                const long long columns = decimalAt(line, 2);
                const int rc = newImage(columns > 0 ? clampToU32(columns) : 0);
                if (rc < 0) {
                    printTo(stderr, "iQPOI: add new image failed (%d) @ %d\n", rc, linesRead_);
                    return failWith(ERR_IMAGE);
                }
                state_ = ImageState::Explicit;
                break;
            }
            case 'K': {
                if (state_ != ImageState::Explicit) {
                    printTo(stderr, "iQPOI: end of an image outside? @ %d\n", linesRead_);
                    return failWith(ERR_CLOSE_OUTSIDE);
                }
                const int rc = closeImage();
                if (rc < 0) {
                    printTo(stderr, "iQPOI: close image failed (%d) @ %d\n", rc, linesRead_);
                    return failWith(ERR_CLOSE_OUTSIDE);
                }
                state_ = ImageState::Between;
                break;
            }
            case 'S': {
                // Spacing is accepted only inside an explicit image and is read in C notation.
                if (state_ != ImageState::Explicit) {
                    printTo(stderr, "iQPOI: image space outside? @ %d\n", linesRead_);
                    return failWith(ERR_CLOSE_OUTSIDE);
                }
                const int rc = setSpacing(clampToU32(cNumberAt(line, 2)));
                if (rc < 0) {
                    printTo(stderr, "iQPOI: set_space error %d\n", rc);
                    return failWith(ERR_CLOSE_OUTSIDE);
                }
                break;
            }
            case 'E': {
                // Reaching "*E" ends the compilation at once; lines after it are never read.
                if (state_ == ImageState::Flat) {
                    const int rc = closeImage();
                    if (rc < 0) {
                        printTo(stderr, "iQPOI: Close FLAT image failed %d\n", rc);
                        return failWith(ERR_IMAGE);
                    }
                }
                if (finish() < 0) return failWith(ERR_IMAGE);
                return 0;
            }
            case 'B':
                printTo(stderr, "iQPOI: NOW unsupported *B @ %d\n", linesRead_);
                return failWith(ERR_CLOSE_OUTSIDE);
            default:
                // The note printed here becomes lastMessage_ and can later serve as the reason of
                // an unrelated failure.
                printTo(stderr, "iQPOI: skip command '%s' @ line %d\n", std::string(line).c_str(),
                        linesRead_);
                break;
        }
    }
    // Without "*E" the data would have no header: not a show a prop can play.
    printTo(stderr, "iQPOI: the show script has no end line (*E) after %d lines\n", linesRead_);
    return failWith(ERR_NO_END);
}

int iQPOI::newImage(uint32_t columns) {
    if (table_.size() >= static_cast<std::size_t>(ENTRIES_PER_TABLE)) return -1;
    // The entry records where the image's data starts and snapshots the pixels per column, the
    // column time and the running show duration as its start. Later "*X" or "*P" lines therefore
    // leave an open image unchanged.
    Entry entry;
    entry.offset = static_cast<uint32_t>(data_.size());
    entry.pixelsPerColumn = static_cast<uint16_t>(pixelsPerColumn_);
    entry.columnTime = columnTime_;
    entry.startMs = durationMs_;
    entry.startFraction = static_cast<uint16_t>(durationFraction_);
    entry.columns = columns;
    table_.push_back(entry);
    imageOpen_ = true;
    imageDataLength_ = 0;
    lastRecordLength_ = 0;
    columnFill_ = 0;
    imagePixels_ = imageHue_ = imageSaturation_ = imageValue_ = 0;
    return 0;
}

int iQPOI::addPixels(uint32_t count, uint32_t color) {
    if (!imageOpen_) {
        printTo(stderr, "iQPOI:aPx-no img\n");
        return -1;
    }
    const Entry& entry = table_.back();
    // A pixel line never continues into the next column.
    if (static_cast<uint64_t>(columnFill_) + count > entry.pixelsPerColumn) {
        printTo(stderr, "iQPOI:aPx-longer\n");
        return -1;
    }
    // A show has few colours next to its millions of pixel lines: each is converted once.
    const uint32_t rgb = color & 0xFFFFFFu;
    // The colour is folded with two shifts and taken modulo 4096; a collision recomputes and
    // overwrites the slot. HSV_SLOT_USED in the key keeps a zeroed slot from matching black, whose
    // rgb is 0.
    HsvSlot& slot = hsvCache_[(rgb ^ (rgb >> 11) ^ (rgb >> 19)) % HSV_CACHE_SLOTS];
    if (slot.key != (rgb | HSV_SLOT_USED)) {
        slot.hsv = rgbToHsv(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb));
        slot.key = rgb | HSV_SLOT_USED;
    }
    const std::array<uint8_t, 3> hsv = slot.hsv;
    std::fill_n(column_.begin() + columnFill_, count, hsv);
    columnFill_ += count;
    imagePixels_ += count;
    // The sums are weighted by count so that finish can average over every pixel of the show.
    imageHue_ += uint64_t{count} * hsv[0];
    imageSaturation_ += uint64_t{count} * hsv[1];
    imageValue_ += uint64_t{count} * hsv[2];
    // A full column is packed and written at once, so column_ only ever holds the column in
    // progress.
    if (columnFill_ == entry.pixelsPerColumn) {
        const int rc = saveColumn();
        if (rc < 0) {
            printTo(stderr, "iQPOI: save column failed (%d)\n", rc);
            return -1;
        }
    }
    return 0;
}

void iQPOI::compressColumn() {
    const std::size_t n = table_.back().pixelsPerColumn;
    packed_.clear();
    // Output is a list of groups: a 2-byte little-endian literal count, that many 3-byte pixels, a
    // 1-byte run length and, when that is non-zero, the repeated pixel. Example: A A A B packs as
    // 00 00 03 A followed by 01 00 B 00, twelve bytes in all.
    auto putPixel = [this](const std::array<uint8_t, 3>& px) {
        packed_.insert(packed_.end(), px.begin(), px.end());
    };
    auto putGroup = [&](std::size_t literalStart, std::size_t literalEnd, std::size_t run,
                        const std::array<uint8_t, 3>& runPixel) {
        const std::size_t literals = literalEnd - literalStart;
        packed_.push_back(static_cast<uint8_t>(literals & 0xFF));
        packed_.push_back(static_cast<uint8_t>(literals >> 8));
        for (std::size_t k = literalStart; k < literalEnd; ++k) putPixel(column_[k]);
        packed_.push_back(static_cast<uint8_t>(run));
        if (run > 0) putPixel(runPixel);
    };

    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && column_[j] == column_[i]) ++j;
        const std::size_t length = j - i;
        // Runs of three, or of two at the very end, pay for their group; shorter ones stay literal.
        if (length >= 3 || (length == 2 && j == n)) {
            std::size_t remaining = length;
            std::size_t literalEnd = i;
            // Runs longer than 255 are split into chunks. The first chunk carries the pending
            // literals; later chunks get an empty literal range, because literalStart has moved to
            // literalEnd. Example: a run of 300 gives a 255 group and then a 45 group.
            while (remaining > 0) {
                const std::size_t chunk = std::min<std::size_t>(remaining, 255);
                putGroup(literalStart, literalEnd, chunk, column_[i]);
                literalStart = literalEnd;
                remaining -= chunk;
            }
            literalStart = j;
        }
        i = j;
    }
    // Trailing literals close the column with a zero-run group.
    if (literalStart < n) putGroup(literalStart, n, 0, {});
}

int iQPOI::saveColumn() {
    Entry& entry = table_.back();
    // The stored-column count is a 16-bit field.
    if (entry.storedColumns == UINT16_MAX) {
        printTo(stderr, "iQPOI: image has more than %u columns\n", static_cast<unsigned>(UINT16_MAX));
        return -3;
    }
    const std::size_t n = entry.pixelsPerColumn;
    compressColumn();
    // The plain fallback has the same group shape: count n, all n pixels, run 0, which is 2 + 3n +
    // 1 bytes. A record therefore never exceeds 3(n + 1) bytes after its 4-byte prefix. With n = 4
    // the limit is 15, so the 12 packed bytes above are kept.
    const std::size_t plainLength = 3 * (n + 1);
    if (packed_.size() > plainLength) {
        packed_.clear();
        packed_.push_back(static_cast<uint8_t>(n & 0xFF));
        packed_.push_back(static_cast<uint8_t>(n >> 8));
        for (std::size_t k = 0; k < n; ++k)
            packed_.insert(packed_.end(), column_[k].begin(), column_[k].end());
        packed_.push_back(0);
    }
    const auto recordLength = static_cast<uint16_t>(4 + packed_.size());
    // Each record begins with the previous record's length, 0 for an image's first column, and
    // then its own length of 4 plus the packed bytes. With n at most 512 the largest record is
    // 1543 bytes, which fits the 16-bit field.
    append16(lastRecordLength_);
    append16(recordLength);
    data_.append(reinterpret_cast<const char*>(packed_.data()), packed_.size());
    ++entry.storedColumns;
    imageDataLength_ += recordLength;
    lastRecordLength_ = recordLength;
    columnFill_ = 0;
    return 0;
}

int iQPOI::setSpacing(uint32_t spacing) {
    if (!imageOpen_) {
        printTo(stderr, "Set space outside image\n");
        return -1;
    }
    if (table_.back().spacing != 0) {
        // A second spacing only warns and overwrites. fprintf is used here, so the warning does
        // not become lastMessage_.
        std::fprintf(stderr, "Spacing is already set in the current image @%d\n", linesRead_);
    }
    table_.back().spacing = spacing;
    return 0;
}

int iQPOI::closeImage() {
    if (!imageOpen_) {
        printTo(stderr, "Image in QPOI is broken\n");
        return -1;
    }
    Entry& entry = table_.back();
    // The trailing 2 bytes repeat the last record's length. They are counted into
    // imageDataLength_, so dataOffset_ keeps matching the bytes written.
    append16(lastRecordLength_);
    imageDataLength_ += 2;
    if (entry.columns == 0) entry.columns = entry.storedColumns + entry.spacing;
    entry.closed = 0xA9;
    dataOffset_ += imageDataLength_;

    // Duration: columns x column time (1/256 us) gives 1/256 ms after dividing by 1000; the whole
    // milliseconds and a 1/65536 ms fraction are carried into the show's duration.
    const uint64_t product = uint64_t{entry.columns} * entry.columnTime;
    // Example: 100 columns at 256000 give product 25600000, q 25600 and r 0, so 100 ms with
    // fraction 0. Three columns at 1000 give q 3 and fraction 768, that is 768/65536 ms.
    const uint64_t q = product / 1000;
    const uint64_t r = product % 1000;
    const uint64_t wholeMs = q / 256;
    const uint64_t fraction = (q % 256) * 256 + r * 256 / 1000;
    durationFraction_ += static_cast<uint32_t>(fraction);
    // A fraction sum of 65536 or more carries whole milliseconds before the remainder is kept.
    durationMs_ += static_cast<uint32_t>(wholeMs) + durationFraction_ / 65536;
    durationFraction_ %= 65536;

    columnSum_ += entry.columns;
    ++imageCount_;
    showPixels_ += imagePixels_;
    showHue_ += imageHue_;
    showSaturation_ += imageSaturation_;
    showValue_ += imageValue_;
    imageOpen_ = false;
    // A full table of 128 entries is flushed right after its last image closes.
    if (table_.size() == static_cast<std::size_t>(ENTRIES_PER_TABLE) && saveTable() < 0) return -3;
    return 0;
}

int iQPOI::saveTable() {
    if (tablesWritten_ == MAX_TABLES) {
        printTo(stdout, "iQPOI: Too many images = too many tables in the show\n");
        return -1;
    }
    // The directory records where this table starts in data_ and when its first image starts. With
    // 8 tables of 128 entries, a show holds at most 1024 images.
    directory_[tablesWritten_] = {static_cast<uint32_t>(data_.size()), table_.front().startMs,
                                  table_.front().startFraction};
    for (const Entry& e : table_) {
        // Each entry takes 32 bytes (4+2+2+4+4+2+1+1+4+4+4), matching the 32 per entry added to
        // dataOffset_.
        append32(e.offset);
        append16(e.pixelsPerColumn);
        append16(e.storedColumns);
        append32(e.columnTime);
        append32(e.startMs);
        append16(e.startFraction);
        data_ += static_cast<char>(e.closed);
        data_ += '\0';
        append32(e.spacing);
        append32(e.columns);
        append32(0);
    }
    dataOffset_ += static_cast<uint32_t>(32 * table_.size());
    ++tablesWritten_;
    table_.clear();
    return 0;
}

int iQPOI::finish() {
    // The last, partial table is written before the header.
    if (!table_.empty() && saveTable() < 0) return -1;

    // A show without any pixel has no average colour: the word stays 0.
    uint32_t averageWord = 0;
    if (showPixels_ > 0) {
        // Each average is the integer mean of the per-pixel sums over all pixels of the show.
        const auto h = static_cast<uint32_t>(showHue_ / showPixels_);
        const auto s = static_cast<uint32_t>(showSaturation_ / showPixels_);
        const auto v = static_cast<uint32_t>(showValue_ / showPixels_);
        averageWord = (((v * 255u / 100u) | 0x4000u) << 16) | ((s * 255u / 100u) << 8) | (h / 2u);
    }
    std::printf("QPOI show time = %lu.%u ms\n", static_cast<unsigned long>(durationMs_),
                static_cast<unsigned>(durationFraction_));

    // dataOffset_ now equals the header's own offset in data_. The header's 128 bytes are 24 bytes
    // of fields, 96 bytes of directory (8 slots of 12, unused slots zero), two 16-bit words and
    // the 4-byte tag.
    append32(dataOffset_);
    append32(durationMs_);
    append32(columnSum_);
    append32(averageWord);
    append16(repeat_);
    append16(0);
    append16(static_cast<uint16_t>(durationFraction_));
    append16(0);
    for (const Directory& d : directory_) {
        append32(d.offset);
        append32(d.startMs);
        append16(d.startFraction);
        append16(0);
    }
    append16(0x8008);
    append16(imageCount_);
    data_ += "sIOP";
    return 0;
}

}  // namespace bw
