#include "show/QpoiGenerator.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/Memory.h"
#include "kit/PlantedPause.h"
#include "kit/Process.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/ImgElement.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "show/DataCache.h"
#include "show/DataCacheList.h"
#include "show/ExportDialogs.h"
#include "show/iQPOI.h"
#include "utils/TextUtils.h"

namespace bw {
namespace {

// Whether a show of the range from showStart to showEnd (ms) holds any of the element.
bool insideShow(const AbstractElement& element, int32_t showStart, int32_t showEnd) {
    return element.endTime > showStart && element.startTime < showEnd;
}

// Script text written through a raw pointer. Each writer first makes room for the most its line, column
// or block can take, so that the tens of megabytes of a long show are written without a size check per
// character; the room is not cleared first, and it grows by doubling when a piece needs more.
class ScriptBuffer {
public:
    // Room for at least `bytes` more characters; the result is where they go. Writers hand the end of
    // what they wrote to commit().
    char* room(size_t bytes) {
        if (capacity_ - size_ < bytes) grow(size_ + bytes);
        return data_.get() + size_;
    }
    void commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
    std::string_view view() const { return {data_.get(), size_}; }
    size_t size() const { return size_; }

private:
    void grow(size_t needed) {
        const size_t capacity = std::max(needed, 2 * capacity_);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        kit::adviseHugePages(bigger.get(), capacity);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The most one command line takes: "*", the letter, a 64-bit number with its sign and "\n".
constexpr size_t LINE_MAX_BYTES = 23;
// The most one pixel line of a column takes: "*", up to three digits (at most 136 pixels), ",",
// "0xRRGGBB" and "\n". Every pixel line holds a pixel at least, so a column of h pixels takes at most
// h such lines.
constexpr size_t PIXEL_LINE_MAX_BYTES = 14;
// The most the gap's last pixel line takes: its pixel count is not bounded by the run length.
constexpr size_t LONG_PIXEL_LINE_MAX_BYTES = 32;
// What a block's pixel lines are given up front at most; a larger block grows as it is written.
constexpr size_t BLOCK_ROOM_MAX = size_t{64} << 20;

char* putNumber(char* p, int64_t value) {
    return std::to_chars(p, p + 20, value).ptr;
}

// One command line: "*", the command letter, the number (when there is one) and "\n".
char* putLine(char* p, char command, int64_t value, int32_t& lineCount) {
    *p++ = '*';
    *p++ = command;
    p = putNumber(p, value);
    *p++ = '\n';
    ++lineCount;
    return p;
}

char* putLine(char* p, char command, int32_t& lineCount) {
    *p++ = '*';
    *p++ = command;
    *p++ = '\n';
    ++lineCount;
    return p;
}

// "0x" and two uppercase hexadecimal digits for each of red, green and blue.
char* putHexColor(char* p, uint8_t red, uint8_t green, uint8_t blue) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    p[0] = '0';
    p[1] = 'x';
    p[2] = DIGITS[red >> 4];
    p[3] = DIGITS[red & 15];
    p[4] = DIGITS[green >> 4];
    p[5] = DIGITS[green & 15];
    p[6] = DIGITS[blue >> 4];
    p[7] = DIGITS[blue & 15];
    return p + 8;
}

char* putPixelLine(char* p, int64_t count, uint8_t red, uint8_t green, uint8_t blue, int32_t& lineCount) {
    *p++ = '*';
    p = putNumber(p, count);
    *p++ = ',';
    p = putHexColor(p, red, green, blue);
    *p++ = '\n';
    ++lineCount;
    return p;
}

// A run of one colour, in lines of at most MAX_RUN_PIXELS pixels.
char* putRun(char* p, int32_t count, uint8_t red, uint8_t green, uint8_t blue, int32_t& lineCount) {
    while (count > 0) {
        const int32_t n = std::min(count, QpoiGenerator::MAX_RUN_PIXELS);
        p = putPixelLine(p, n, red, green, blue, lineCount);
        count -= n;
    }
    return p;
}

bool validPixelsPerColumn(int32_t pixels) {
    return pixels >= 1 && pixels <= iQPOI::MAX_PIXELS_PER_COLUMN;
}

// Renders one snapshot element for the key, its times held within the show range.
std::shared_ptr<ElementData> renderElement(AbstractElement& element,
                                           const QpoiGenerator::ShowSnapshot& snapshot,
                                           const DeviceType& key) {
    auto data = element.getElementData(key);
    data->startTime = std::max(data->startTime, snapshot.showStart);
    data->endTime = std::min(data->endTime, snapshot.showEnd);
    return data;
}

std::string hexWord(const std::string& data) {
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", static_cast<unsigned char>(data[3]),
                  static_cast<unsigned char>(data[2]), static_cast<unsigned char>(data[1]),
                  static_cast<unsigned char>(data[0]));
    return text;
}

// Writes one export file; posts the reason and answers false when it could not be written.
bool writeExportFile(const std::filesystem::path& path, std::string_view bytes) {
    try {
        kit::writeFile(path, bytes);
        return true;
    } catch (const std::exception& e) {
        KIT_LOG_ERROR(utils::threadLogPrefix()
                      << "Export: " << path.string() << " not written, exception type: " << kit::typeName(e)
                      << ", what: " << e.what());
        statustext::postWithReason(statustext::fileNotSaved(path.filename().string()), e.what());
        return false;
    }
}

void writeGap(ScriptBuffer& text, int32_t nextStart, int32_t previousEnd, const DeviceType& key,
              int32_t& lineCount) {
    if (previousEnd >= nextStart) return;
    // Both ends are whole milliseconds, so the gap is exactly their difference.
    const int64_t gapMs = int64_t{nextStart} - previousEnd;
    char* p = text.room(4 * LINE_MAX_BYTES + 2 * LONG_PIXEL_LINE_MAX_BYTES);
    if (key.isKx2()) p = putLine(p, 'X', key.resolution, lineCount);
    p = putLine(p, 'P', QpoiGenerator::GAP_COLUMN_MICROS, lineCount);
    p = putLine(p, 'Z', gapMs, lineCount);
    if (key.resolution > QpoiGenerator::MAX_RUN_PIXELS) {
        p = putRun(p, QpoiGenerator::MAX_RUN_PIXELS, 0, 0, 0, lineCount);
        // The rest in one line, however long: the props take it so.
        p = putPixelLine(p, key.resolution - QpoiGenerator::MAX_RUN_PIXELS, 0, 0, 0, lineCount);
    } else {
        p = putRun(p, key.resolution, 0, 0, 0, lineCount);
    }
    p = putLine(p, 'K', lineCount);
    text.commit(p);
}

void writeColumns(ScriptBuffer& text, const kit::Surface& surface, int32_t first, int32_t end,
                  int32_t& lineCount) {
    const int width = surface.width();
    const int height = surface.height();
    if (width <= 0 || height <= 0) return;
    const size_t channels = static_cast<size_t>(surface.channels());
    const bool alpha = surface.hasAlpha();
    const auto rowBytes = static_cast<ptrdiff_t>(surface.rowBytes());
    const size_t columnRoom = static_cast<size_t>(height) * PIXEL_LINE_MAX_BYTES;
    // A pixel as one word, alpha included (255 without alpha): pixels that differ only in alpha start
    // a new run of the same colour.
    auto pixelAt = [&](const uint8_t* q) {
        return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 |
               uint32_t{alpha ? q[3] : uint8_t{255}} << 24;
    };
    for (int32_t column = first; column < end; ++column) {
        const int x = std::clamp<int32_t>(column, 0, width - 1);
        char* p = text.room(columnRoom);
        // From the bottom row up: the first pixel line describes the pixel nearest the grip.
        const uint8_t* q = surface.row(height - 1) + static_cast<size_t>(x) * channels;
        uint32_t runPixel = pixelAt(q);
        int32_t count = 1;
        for (int y = height - 2; y >= 0; --y) {
            q -= rowBytes;
            const uint32_t pixel = pixelAt(q);
            if (pixel == runPixel) {
                ++count;
                continue;
            }
            p = putRun(p, count, static_cast<uint8_t>(runPixel), static_cast<uint8_t>(runPixel >> 8),
                       static_cast<uint8_t>(runPixel >> 16), lineCount);
            runPixel = pixel;
            count = 1;
        }
        p = putRun(p, count, static_cast<uint8_t>(runPixel), static_cast<uint8_t>(runPixel >> 8),
                   static_cast<uint8_t>(runPixel >> 16), lineCount);
        text.commit(p);
    }
}

void writeImage(ScriptBuffer& text, const ElementData& data, const DeviceType& key, int32_t& lineCount) {
    const kit::Surface& surface = data.surface;
    const int64_t columns = QpoiGenerator::getColumnCount(data);
    const bool narrower = surface.width() < columns;
    const auto stored = static_cast<int32_t>(narrower ? surface.width() : columns);
    // Room for the whole block at once (within reason), so that it is written without regrowing.
    const size_t columnRoom = static_cast<size_t>(std::max(surface.height(), 0)) * PIXEL_LINE_MAX_BYTES;
    char* p = text.room(4 * LINE_MAX_BYTES +
                        std::min(BLOCK_ROOM_MAX, static_cast<size_t>(std::max(stored, 0)) * columnRoom));
    if (key.isKx2()) p = putLine(p, 'X', surface.height(), lineCount);
    p = putLine(p, 'p', QpoiGenerator::getColumnTime256(data, columns), lineCount);
    p = putLine(p, 'Z', columns, lineCount);
    text.commit(p);
    writeColumns(text, surface, 0, stored, lineCount);
    p = text.room(2 * LINE_MAX_BYTES);
    if (data.spacing > 0 && narrower) {
        p = putLine(p, 'S', std::min<int64_t>(data.spacing, columns - surface.width()), lineCount);
    }
    p = putLine(p, 'K', lineCount);
    text.commit(p);
}

// One element's block, written on one of the generator's threads into that thread's text.
struct ElementBlock {
    size_t thread = 0;
    size_t offset = 0;  // in the thread's text
    size_t size = 0;
    int32_t lineCount = 0;
    int32_t startTime = 0;  // ms, within the show range
    int32_t endTime = 0;
    std::exception_ptr failure;
};

// What the threads writing the blocks of one script share.
struct BlockWriting {
    BlockWriting(const QpoiGenerator::ShowSnapshot& snapshot, const DeviceType& key, DataCache* entry,
                 std::vector<ElementBlock>& blocks, std::vector<ScriptBuffer>& texts)
        : snapshot(snapshot), key(key), entry(entry), blocks(blocks), texts(texts) {}

    const QpoiGenerator::ShowSnapshot& snapshot;
    const DeviceType& key;
    DataCache* entry;
    std::vector<ElementBlock>& blocks;
    std::vector<ScriptBuffer>& texts;  // one per thread
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex progressMutex;
    int32_t written = 0;  // guarded by progressMutex
};

// Renders and writes blocks on one thread: each thread takes the next element not yet taken, so that
// a long picture does not hold the others up, and holds one rendered pattern at a time. A failure
// stops the taking of further elements.
void tWriteBlocks(BlockWriting& w, size_t thread) {
    const auto n = static_cast<int32_t>(w.blocks.size());
    ScriptBuffer& text = w.texts[thread];
    // An element once taken is always written, so every element before one that fails is written and
    // the first failure in time order is known.
    while (!w.failed) {
        const size_t i = w.next++;
        if (i >= w.blocks.size()) return;
        ElementBlock& block = w.blocks[i];
        block.thread = thread;
        block.offset = text.size();
        try {
            const auto data = renderElement(*w.snapshot.elements[i], w.snapshot, w.key);
            block.startTime = data->startTime;
            block.endTime = data->endTime;
            writeImage(text, *data, w.key, block.lineCount);
        } catch (...) {
            block.failure = std::current_exception();
            w.failed = true;
            return;
        }
        block.size = text.size() - block.offset;
        std::lock_guard lock(w.progressMutex);
        if (w.entry) {
            w.entry->setProgress(
                static_cast<int32_t>(static_cast<float>(w.written) * 100.0f / static_cast<float>(n)));
        }
        ++w.written;
    }
}

// The blocks of every snapshot element, written on this thread and up to one more per core the process
// may use (its affinity mask, not the machine's count).
void writeBlocks(const QpoiGenerator::ShowSnapshot& snapshot, const DeviceType& key, DataCache* entry,
                 std::vector<ElementBlock>& blocks, std::vector<ScriptBuffer>& texts) {
    const size_t threads = std::min<size_t>(blocks.size(), static_cast<size_t>(kit::process::usableCores()));
    texts.resize(threads);
    BlockWriting w(snapshot, key, entry, blocks, texts);
    {
        std::vector<std::jthread> helpers;
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back([&w, t] { tWriteBlocks(w, t); });
        tWriteBlocks(w, 0);
    }
    // As when the elements were written one after another: the first element that failed tells why.
    for (const ElementBlock& block : blocks) {
        if (block.failure) std::rethrow_exception(block.failure);
    }
}

}  // namespace

QpoiGenerator::QpoiGenerator(std::shared_ptr<Track> track) : track_(std::move(track)) {}

QpoiGenerator::~QpoiGenerator() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void QpoiGenerator::start(const DeviceType& key, int32_t bank) {
    BW_ASSERT_MAIN_THREAD();
    if (!track_) return;
    const auto caches = dataCachesOf(*track_);
    std::shared_ptr<DataCache> entry = caches->reserve(key);
    entry->setBank(bank);
    ShowSnapshot snapshot = takeSnapshot(*track_, key);
    enqueue([this, key, snapshot = std::move(snapshot), entry] { tGenerate(key, snapshot, entry); });
}

void QpoiGenerator::exportQpoi(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    if (trackList) requestExport(trackList->getCurrentGroup(), EXT_QPOI, &QpoiGenerator::tExportQpoi);
}

void QpoiGenerator::exportKxv(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    if (trackList) requestExport(trackList->getCurrentGroup(), EXT_KXV, &QpoiGenerator::tExportKxvData);
}

void QpoiGenerator::exportQpoi(const std::shared_ptr<TrackGroup>& currentGroup) {
    BW_ASSERT_MAIN_THREAD();
    requestExport(currentGroup, EXT_QPOI, &QpoiGenerator::tExportQpoi);
}

void QpoiGenerator::exportKxv(const std::shared_ptr<TrackGroup>& currentGroup) {
    BW_ASSERT_MAIN_THREAD();
    requestExport(currentGroup, EXT_KXV, &QpoiGenerator::tExportKxvData);
}

void QpoiGenerator::requestExport(const std::shared_ptr<TrackGroup>& currentGroup,
                                  const std::string& extension, ExportBody body) {
    BW_ASSERT_MAIN_THREAD();
    chooseSaveFile(globSaveProjectDir, extension,
                   [this, currentGroup, extension, body](std::filesystem::path path) {
                       if (path.empty()) {
                           postStatusMessage("Export canceled");
                           return;
                       }
                       if (path.extension() != "." + extension) path.replace_extension(extension);
                       startExport(currentGroup, path, body);
                   });
}

void QpoiGenerator::startExport(const std::shared_ptr<TrackGroup>& currentGroup,
                                const std::filesystem::path& path, ExportBody body) {
    BW_ASSERT_MAIN_THREAD();
    if (!currentGroup || !currentGroup->getTrackA()) return;

    track_ = currentGroup->getTrackA();
    DeviceType key = track_->getDeviceType();
    if (!key.supportsImages()) key = DeviceType(EXPORT_FALLBACK_TYPE);
    const auto caches = dataCachesOf(*track_);
    std::shared_ptr<DataCache> entry = caches->reserve(key);
    ShowSnapshot snapshot = takeSnapshot(*track_, key);
    enqueue([this, body, path, key, snapshot = std::move(snapshot), entry] {
        (this->*body)(path, key, snapshot, entry);
    });
}

void QpoiGenerator::enqueue(std::function<void()> run) {
    BW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(queueMutex_);
        runs_.push_back(std::move(run));
        if (!worker_.joinable()) worker_ = std::thread(&QpoiGenerator::tWork, this);
    }
    queueChanged_.notify_all();
}

void QpoiGenerator::waitIdle() {
    BW_ASSERT_MAIN_THREAD();
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return runs_.empty() && !running_; });
}

void QpoiGenerator::tWork() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        // Runs requested before the owner let go are still carried out: their entries wait for them.
        queueChanged_.wait(lock, [this] { return !runs_.empty() || stopping_; });
        if (runs_.empty()) return;
        std::function<void()> run = std::move(runs_.front());
        runs_.pop_front();
        running_ = true;
        lock.unlock();
        try {
            run();
        } catch (const std::exception& e) {
            // The run bodies report their own failures; this only keeps a surprise from ending the
            // program.
            KIT_LOG_ERROR(utils::threadLogPrefix() << "Qpoi generator run failed, exception type: "
                                                   << kit::typeName(e) << ", what: " << e.what());
            statustext::postWithReason(statustext::showNotComposed(), e.what());
            done_ = true;
        }
        run = nullptr;  // the snapshot's element copies are released here, off the lock
        lock.lock();
        running_ = false;
        queueChanged_.notify_all();
    }
}

QpoiGenerator::ShowSnapshot QpoiGenerator::takeSnapshot(const Track& track, const DeviceType& key) {
    BW_ASSERT_MAIN_THREAD();
    ShowSnapshot snapshot;
    snapshot.showStart = globShowStart;
    snapshot.showEnd = globShowEnd;
    snapshot.repeat = globSeqRepeat;
    for (const auto& element : track.getElements()) {
        if (!insideShow(*element, snapshot.showStart, snapshot.showEnd)) continue;
        KIT_LOG_INFO(utils::threadLogPrefix() << "copy element and change device type");
        auto copy = element->makeGeneratorCopy();
        copy->onDeviceTypeChanged(track.getDeviceType(), key);
        snapshot.elements.push_back(std::move(copy));
    }
    return snapshot;
}

std::size_t QpoiGenerator::countMissingPictures(const Track& track) {
    std::size_t count = 0;
    for (const auto& element : track.getElements()) {
        const auto* image = dynamic_cast<const ImgElement*>(element.get());
        if (image && image->isPictureMissing() && insideShow(*element, globShowStart, globShowEnd)) ++count;
    }
    return count;
}

std::string QpoiGenerator::getQpoiData(const ShowSnapshot& snapshot, const DeviceType& key, DataCache* entry,
                                       int32_t& lineCount) {
    lineCount = 0;
    if (snapshot.elements.empty()) {
        postStatusMessage("The track does not contain images");
        return {};
    }
    if (!validPixelsPerColumn(key.resolution)) {
        KIT_LOG_ERROR(utils::threadLogPrefix()
                      << "Qpoi data not generated: " << key.resolution << " pixels per column");
        statustext::postWithReason(statustext::showNotComposed(),
                                   "the prop reports " + std::to_string(key.resolution) +
                                       " pixels per column, 1 to " +
                                       std::to_string(iQPOI::MAX_PIXELS_PER_COLUMN) + " are possible.");
        return {};
    }
    KIT_LOG_INFO(utils::threadLogPrefix() << "Generating Qpoi data for device: " << key.resolution);
    if (entry) entry->setProgress(0);
    setGlobProgressText("Composing...");

    // The blocks are written apart, on several threads, and then joined once into a script of their
    // summed size: the script, tens of megabytes for a long show, is never regrown or copied again.
    std::vector<ElementBlock> blocks(snapshot.elements.size());
    std::vector<ScriptBuffer> texts;
    writeBlocks(snapshot, key, entry, blocks, texts);
    // The gaps between them are small; each follows the end of the element before it.
    std::vector<ScriptBuffer> gaps(blocks.size() + 1);
    int32_t previousEnd = snapshot.showStart;
    for (size_t i = 0; i <= blocks.size(); ++i) {
        const int32_t nextStart = i < blocks.size() ? blocks[i].startTime : snapshot.showEnd;
        writeGap(gaps[i], nextStart, previousEnd, key, lineCount);
        if (i < blocks.size()) {
            lineCount += blocks[i].lineCount;
            previousEnd = blocks[i].endTime;
        }
    }

    ScriptBuffer head;
    int32_t headLines = 0;
    char* p = head.room(4 * LINE_MAX_BYTES);
    if (!key.isKx2()) p = putLine(p, 'X', key.resolution, headLines);
    p = putLine(p, 'G', 2250, headLines);
    head.commit(p);
    ScriptBuffer tail;
    p = tail.room(2 * LINE_MAX_BYTES);
    if (snapshot.repeat) p = putLine(p, 'J', 0, lineCount);
    p = putLine(p, 'E', lineCount);
    tail.commit(p);
    lineCount += headLines + 1;  // and the "*L" line itself

    // "*L" and the line count in 8 digits at least.
    char count[16];
    const int digits = std::snprintf(count, sizeof count, "*L%08d\n", static_cast<int>(lineCount));
    size_t size = static_cast<size_t>(digits) + head.size() + tail.size();
    for (size_t i = 0; i < blocks.size(); ++i) size += gaps[i].size() + blocks[i].size;
    size += gaps.back().size();

    std::string script;
    script.reserve(size);
    kit::adviseHugePages(script.data(), script.capacity());
    script.append(count, static_cast<size_t>(digits));
    script += head.view();
    for (size_t i = 0; i < blocks.size(); ++i) {
        script += gaps[i].view();
        script += texts[blocks[i].thread].view().substr(blocks[i].offset, blocks[i].size);
    }
    script += gaps.back().view();
    script += tail.view();
    if (entry) entry->setProgress(-1);
    return script;
}

std::vector<std::shared_ptr<ElementData>> QpoiGenerator::getExportableElements(const ShowSnapshot& snapshot,
                                                                               const DeviceType& key) {
    std::vector<std::shared_ptr<ElementData>> result;
    for (const auto& element : snapshot.elements) result.push_back(renderElement(*element, snapshot, key));
    return result;
}

int64_t QpoiGenerator::getColumnCount(const ElementData& data) {
    const double spanMicros = (static_cast<double>(data.endTime) - data.startTime) * 1000.0;
    const double columns = std::floor(spanMicros / data.limitedScaleMicros);
    // Shorter than one column (or a column time that is no number) would leave no column to show and
    // a division by zero for the column time.
    if (!(columns >= 1)) return 1;
    return static_cast<int64_t>(std::min(columns, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

int64_t QpoiGenerator::getColumnTime256(const ElementData& data, int64_t columns) {
    const double spanMicros = (static_cast<double>(data.endTime) - data.startTime) * 1000.0;
    return static_cast<int64_t>(std::floor(spanMicros / static_cast<double>(columns) * 256.0 + 0.5));
}

std::string QpoiGenerator::getGapData(int32_t nextStart, int32_t previousEnd, const DeviceType& key,
                                      int32_t& lineCount) {
    ScriptBuffer text;
    writeGap(text, nextStart, previousEnd, key, lineCount);
    return std::string(text.view());
}

std::string QpoiGenerator::getImageData(const ElementData& data, const DeviceType& key, int32_t& lineCount) {
    ScriptBuffer text;
    writeImage(text, data, key, lineCount);
    return std::string(text.view());
}

std::string QpoiGenerator::getColumnsData(const kit::Surface& surface, int32_t first, int32_t end,
                                          int32_t& lineCount) {
    ScriptBuffer text;
    writeColumns(text, surface, first, end, lineCount);
    return std::string(text.view());
}

std::string QpoiGenerator::toHexColor(uint8_t red, uint8_t green, uint8_t blue) {
    std::string text(8, '0');
    putHexColor(text.data(), red, green, blue);
    return text;
}

int32_t QpoiGenerator::getSizeFigure(int32_t lineCount) {
    if (lineCount <= 0) return 0;
    const float pages = std::ceil(std::ceil(static_cast<float>(lineCount) / 256.0f) / 256.0f);
    return static_cast<int32_t>(pages * 256.0f);
}

std::shared_ptr<const std::string> QpoiGenerator::buildAndStore(const DeviceType& key,
                                                                const ShowSnapshot& snapshot,
                                                                DataCache& entry, int32_t& lineCount) {
    std::string script;
    try {
        script = getQpoiData(snapshot, key, &entry, lineCount);
    } catch (const std::exception& e) {
        // An element that fails to render must not leave the entry waiting for ever: it becomes ready
        // with an empty script, which is never sent.
        KIT_LOG_ERROR(utils::threadLogPrefix() << "Qpoi generation failed, exception type: "
                                               << kit::typeName(e) << ", what: " << e.what());
        statustext::postWithReason(statustext::showNotComposed(), e.what());
        entry.setProgress(-1);
        script.clear();
        lineCount = 0;
    }
    // The size is set first: an upload reads it as soon as it sees the entry ready.
    entry.setSize(getSizeFigure(lineCount));
    entry.setQpoiData(std::move(script));
    return entry.getQpoiScript();
}

void QpoiGenerator::tGenerate(const DeviceType& key, const ShowSnapshot& snapshot,
                              const std::shared_ptr<DataCache>& entry) {
    KIT_LOG_INFO(utils::threadLogPrefix() << "New thread for Qpoi generator...");
    int32_t lineCount = 0;
    buildAndStore(key, snapshot, *entry, lineCount);
    kit::plantedPause();
    done_ = true;
}

void QpoiGenerator::tExportQpoi(const std::filesystem::path& path, const DeviceType& key,
                                const ShowSnapshot& snapshot, const std::shared_ptr<DataCache>& entry) {
    int32_t lineCount = 0;
    const auto script = buildAndStore(key, snapshot, *entry, lineCount);
    const bool written = writeExportFile(path, *script);
    kit::plantedPause();
    if (written) postStatusMessage(path.filename().string() + " saved");
    done_ = true;
}

void QpoiGenerator::tExportKxvData(const std::filesystem::path& path, const DeviceType& key,
                                   const ShowSnapshot& snapshot, const std::shared_ptr<DataCache>& entry) {
    int32_t lineCount = 0;
    const auto script = buildAndStore(key, snapshot, *entry, lineCount);
    KIT_LOG_INFO(utils::threadLogPrefix() << "Sequence size: " << script->size());
    if (script->empty()) {
        // The generator has posted why; there is no show to compile.
        statustext::postWithReason(statustext::fileNotSaved(path.filename().string()), "the show is empty");
        done_ = true;
        return;
    }
    const QpoiCompileResult compiled = iQPOI::compileScript(*script);
    if (!compiled.ok()) {
        // Truncated data is no show: nothing is written.
        KIT_LOG_ERROR(utils::threadLogPrefix() << "Data.kxv not written, compilation failed ("
                                               << compiled.code << "): " << compiled.error);
        statustext::postWithReason(statustext::fileNotSaved(path.filename().string()), compiled.error);
        done_ = true;
        return;
    }
    const std::string& data = compiled.data;
    if (data.size() < 8) {
        statustext::postWithReason(statustext::fileNotSaved(path.filename().string()),
                                   "the compiled show has no identifier");
        done_ = true;
        return;
    }
    KIT_LOG_INFO(utils::threadLogPrefix() << "Data.kxv size: " << data.size());
    const std::string id = hexWord(data);
    KIT_LOG_INFO(utils::threadLogPrefix() << "Data.kxv UID: " << id);

    const std::filesystem::path folder = path.parent_path();
    const std::string name = path.filename().string();
    const std::filesystem::path whole = folder / (id + "-" + name);
    const std::string_view bytes(data);
    bool written = writeExportFile(whole, bytes) &&
                   writeExportFile(folder / (id + "-dataOnly-" + name), bytes.substr(8));
    kit::plantedPause();
    written = written && writeExportFile(folder / (id + "-header-" + name), bytes.substr(0, 8));
    kit::plantedPause();
    if (written) postStatusMessage(whole.filename().string() + " saved");
    done_ = true;
}

}  // namespace bw
