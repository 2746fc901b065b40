#include "show/QpoiGenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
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

void appendNumber(std::string& text, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

// One command line: "*", the command letters, the number and "\n".
void appendLine(std::string& text, const char* command, int64_t value, int32_t& lineCount) {
    text += '*';
    text += command;
    appendNumber(text, value);
    text += '\n';
    ++lineCount;
}

void appendLine(std::string& text, const char* command, int32_t& lineCount) {
    text += '*';
    text += command;
    text += '\n';
    ++lineCount;
}

// A run of one colour, in lines of at most MAX_RUN_PIXELS pixels.
void appendRun(std::string& text, int32_t count, const std::string& color, int32_t& lineCount) {
    while (count > 0) {
        const int32_t n = std::min(count, QpoiGenerator::MAX_RUN_PIXELS);
        text += '*';
        appendNumber(text, n);
        text += ',';
        text += color;
        text += '\n';
        ++lineCount;
        count -= n;
    }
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
        postStatusMessage(path.filename().string() + " not saved: " + e.what());
        return false;
    }
}

// The block writers append to the script in place: a long show is tens of megabytes of text.
void writeGap(std::string& text, int32_t nextStart, int32_t previousEnd, const DeviceType& key,
              int32_t& lineCount) {
    if (previousEnd >= nextStart) return;
    // Both ends are whole milliseconds, so the gap is exactly their difference.
    const int64_t gapMs = int64_t{nextStart} - previousEnd;
    if (key.isKx2()) appendLine(text, "X", key.resolution, lineCount);
    appendLine(text, "P", QpoiGenerator::GAP_COLUMN_MICROS, lineCount);
    appendLine(text, "Z", gapMs, lineCount);
    static const std::string black = QpoiGenerator::toHexColor(0, 0, 0);
    if (key.resolution > QpoiGenerator::MAX_RUN_PIXELS) {
        appendRun(text, QpoiGenerator::MAX_RUN_PIXELS, black, lineCount);
        // The rest in one line, however long: the props take it so.
        text += '*';
        appendNumber(text, key.resolution - QpoiGenerator::MAX_RUN_PIXELS);
        text += ',';
        text += black;
        text += '\n';
        ++lineCount;
    } else {
        appendRun(text, key.resolution, black, lineCount);
    }
    appendLine(text, "K", lineCount);
}

void writeColumns(std::string& text, const kit::Surface& surface, int32_t first, int32_t end,
                  int32_t& lineCount) {
    const int width = surface.width();
    const int height = surface.height();
    if (width <= 0 || height <= 0) return;
    const int channels = surface.channels();
    const bool alpha = surface.hasAlpha();
    for (int32_t column = first; column < end; ++column) {
        const int x = std::clamp<int32_t>(column, 0, width - 1);
        auto pixelAt = [&](int y) {
            const uint8_t* p = surface.row(y) + static_cast<size_t>(x) * channels;
            return kit::Surface::Pixel{p[0], p[1], p[2], alpha ? p[3] : uint8_t{255}};
        };
        // From the bottom row up: the first pixel line describes the pixel nearest the grip.
        kit::Surface::Pixel runPixel = pixelAt(height - 1);
        int32_t count = 1;
        for (int y = height - 2; y >= -1; --y) {
            if (y >= 0) {
                const kit::Surface::Pixel p = pixelAt(y);
                if (p == runPixel) {
                    ++count;
                    continue;
                }
                appendRun(text, count, QpoiGenerator::toHexColor(runPixel[0], runPixel[1], runPixel[2]),
                          lineCount);
                runPixel = p;
                count = 1;
            } else {
                appendRun(text, count, QpoiGenerator::toHexColor(runPixel[0], runPixel[1], runPixel[2]),
                          lineCount);
            }
        }
    }
}

void writeImage(std::string& text, const ElementData& data, const DeviceType& key, int32_t& lineCount) {
    const kit::Surface& surface = data.surface;
    const int64_t columns = QpoiGenerator::getColumnCount(data);
    if (key.isKx2()) appendLine(text, "X", surface.height(), lineCount);
    appendLine(text, "p", QpoiGenerator::getColumnTime256(data, columns), lineCount);
    appendLine(text, "Z", columns, lineCount);
    const bool narrower = surface.width() < columns;
    const auto stored = static_cast<int32_t>(narrower ? surface.width() : columns);
    writeColumns(text, surface, 0, stored, lineCount);
    if (data.spacing > 0 && narrower) {
        appendLine(text, "S", std::min<int64_t>(data.spacing, columns - surface.width()), lineCount);
    }
    appendLine(text, "K", lineCount);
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
    if (!track_) return;
    const auto caches = dataCachesOf(*track_);
    std::shared_ptr<DataCache> entry = caches->reserve(key);
    entry->setBank(bank);
    ShowSnapshot snapshot = takeSnapshot(*track_, key);
    enqueue([this, key, snapshot = std::move(snapshot), entry] { tGenerate(key, snapshot, entry); });
}

void QpoiGenerator::exportQpoi(const std::shared_ptr<TrackList>& trackList) {
    if (trackList) requestExport(trackList->getCurrentGroup(), EXT_QPOI, &QpoiGenerator::tExportQpoi);
}

void QpoiGenerator::exportKxv(const std::shared_ptr<TrackList>& trackList) {
    if (trackList) requestExport(trackList->getCurrentGroup(), EXT_KXV, &QpoiGenerator::tExportKxvData);
}

void QpoiGenerator::exportQpoi(const std::shared_ptr<TrackGroup>& currentGroup) {
    requestExport(currentGroup, EXT_QPOI, &QpoiGenerator::tExportQpoi);
}

void QpoiGenerator::exportKxv(const std::shared_ptr<TrackGroup>& currentGroup) {
    requestExport(currentGroup, EXT_KXV, &QpoiGenerator::tExportKxvData);
}

void QpoiGenerator::requestExport(const std::shared_ptr<TrackGroup>& currentGroup,
                                  const std::string& extension, ExportBody body) {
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
    {
        std::lock_guard lock(queueMutex_);
        runs_.push_back(std::move(run));
        if (!worker_.joinable()) worker_ = std::thread(&QpoiGenerator::tWork, this);
    }
    queueChanged_.notify_all();
}

void QpoiGenerator::waitIdle() {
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
            postStatusMessage(std::string("The show was not composed: ") + e.what());
            done_ = true;
        }
        run = nullptr;  // the snapshot's element copies are released here, off the lock
        lock.lock();
        running_ = false;
        queueChanged_.notify_all();
    }
}

QpoiGenerator::ShowSnapshot QpoiGenerator::takeSnapshot(const Track& track, const DeviceType& key) {
    ShowSnapshot snapshot;
    snapshot.showStart = globShowStart;
    snapshot.showEnd = globShowEnd;
    snapshot.repeat = globSeqRepeat;
    for (const auto& element : track.getElements()) {
        if (element->endTime <= snapshot.showStart || element->startTime >= snapshot.showEnd) continue;
        KIT_LOG_INFO(utils::threadLogPrefix() << "copy element and change device type");
        auto copy = element->makeGeneratorCopy();
        copy->onDeviceTypeChanged(track.getDeviceType(), key);
        snapshot.elements.push_back(std::move(copy));
    }
    return snapshot;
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
        postStatusMessage("The show was not composed: the prop reports " + std::to_string(key.resolution) +
                          " pixels per column, 1 to " + std::to_string(iQPOI::MAX_PIXELS_PER_COLUMN) +
                          " are possible.");
        return {};
    }
    KIT_LOG_INFO(utils::threadLogPrefix() << "Generating Qpoi data for device: " << key.resolution);
    if (entry) entry->setProgress(0);
    setGlobProgressText("Composing...");

    // The "*L" line has a fixed width, so the count is written into its place at the end and the
    // script, tens of megabytes for a long show, is never copied.
    std::string script = "*L00000000\n";
    lineCount = 1;
    if (!key.isKx2()) appendLine(script, "X", key.resolution, lineCount);
    appendLine(script, "G", 2250, lineCount);
    const auto n = static_cast<int32_t>(snapshot.elements.size());
    int32_t previousEnd = snapshot.showStart;
    for (int32_t i = 0; i < n; ++i) {
        // Rendered one at a time, so that only one element's pattern is held at once.
        const auto data = renderElement(*snapshot.elements[i], snapshot, key);
        writeGap(script, data->startTime, previousEnd, key, lineCount);
        writeImage(script, *data, key, lineCount);
        previousEnd = data->endTime;
        if (entry)
            entry->setProgress(static_cast<int32_t>(static_cast<float>(i) * 100.0f / static_cast<float>(n)));
    }
    writeGap(script, snapshot.showEnd, previousEnd, key, lineCount);
    if (snapshot.repeat) appendLine(script, "J", 0, lineCount);
    appendLine(script, "E", lineCount);

    char count[16];
    const int digits = std::snprintf(count, sizeof count, "%08d", static_cast<int>(lineCount));
    script.replace(2, 8, count, static_cast<size_t>(digits));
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
    std::string text;
    writeGap(text, nextStart, previousEnd, key, lineCount);
    return text;
}

std::string QpoiGenerator::getImageData(const ElementData& data, const DeviceType& key, int32_t& lineCount) {
    std::string text;
    writeImage(text, data, key, lineCount);
    return text;
}

std::string QpoiGenerator::getColumnsData(const kit::Surface& surface, int32_t first, int32_t end,
                                          int32_t& lineCount) {
    std::string text;
    writeColumns(text, surface, first, end, lineCount);
    return text;
}

std::string QpoiGenerator::toHexColor(uint8_t red, uint8_t green, uint8_t blue) {
    // Written by hand: a long show has millions of pixel lines.
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    return {'0',
            'x',
            DIGITS[red >> 4],
            DIGITS[red & 15],
            DIGITS[green >> 4],
            DIGITS[green & 15],
            DIGITS[blue >> 4],
            DIGITS[blue & 15]};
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
        postStatusMessage(std::string("The show was not composed: ") + e.what());
        entry.setProgress(-1);
        script.clear();
        lineCount = 0;
    }
    entry.setQpoiData(std::move(script));
    return entry.getQpoiScript();
}

void QpoiGenerator::tGenerate(const DeviceType& key, const ShowSnapshot& snapshot,
                              const std::shared_ptr<DataCache>& entry) {
    KIT_LOG_INFO(utils::threadLogPrefix() << "New thread for Qpoi generator...");
    int32_t lineCount = 0;
    buildAndStore(key, snapshot, *entry, lineCount);
    entry->setSize(getSizeFigure(lineCount));
    done_ = true;
}

void QpoiGenerator::tExportQpoi(const std::filesystem::path& path, const DeviceType& key,
                                const ShowSnapshot& snapshot, const std::shared_ptr<DataCache>& entry) {
    int32_t lineCount = 0;
    const auto script = buildAndStore(key, snapshot, *entry, lineCount);
    if (writeExportFile(path, *script)) postStatusMessage(path.filename().string() + " saved");
    done_ = true;
}

void QpoiGenerator::tExportKxvData(const std::filesystem::path& path, const DeviceType& key,
                                   const ShowSnapshot& snapshot, const std::shared_ptr<DataCache>& entry) {
    int32_t lineCount = 0;
    const auto script = buildAndStore(key, snapshot, *entry, lineCount);
    KIT_LOG_INFO(utils::threadLogPrefix() << "Sequence size: " << script->size());
    if (script->empty()) {
        // The generator has posted why; there is no show to compile.
        postStatusMessage(path.filename().string() + " not saved: the show is empty");
        done_ = true;
        return;
    }
    const QpoiCompileResult compiled = iQPOI::compileScript(*script);
    if (!compiled.ok()) {
        // Truncated data is no show: nothing is written.
        KIT_LOG_ERROR(utils::threadLogPrefix() << "Data.kxv not written, compilation failed ("
                                               << compiled.code << "): " << compiled.error);
        postStatusMessage(path.filename().string() + " not saved: " + compiled.error);
        done_ = true;
        return;
    }
    const std::string& data = compiled.data;
    if (data.size() < 8) {
        postStatusMessage(path.filename().string() + " not saved: the compiled show has no identifier");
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
    const bool written = writeExportFile(whole, bytes) &&
                         writeExportFile(folder / (id + "-dataOnly-" + name), bytes.substr(8)) &&
                         writeExportFile(folder / (id + "-header-" + name), bytes.substr(0, 8));
    if (written) postStatusMessage(whole.filename().string() + " saved");
    done_ = true;
}

}  // namespace bw
