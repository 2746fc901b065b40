#pragma once
// Builds the Qpoi show script of one track for one prop model (the device key) and stores it in the
// track's data cache: every element becomes one image of pixel columns, every gap between elements a
// black image. The same class carries the developer exports of the image show: the script as a
// ".qpoi" text and the compiled data as three ".kxv" files.
//
// The script is a text of lines ending in "\n", each starting with "*": "*L" and the line count
// (8 digits), "*X" and the pixels per column (at the top for QPOI keys, at the start of every block
// for KX2 keys), "*G2250", the blocks, "*J0" when the show repeats, and "*E". A block is "*P" or "*p"
// (column time in us or 1/256 us), "*Z" and the number of columns, the pixel lines of the stored
// columns (bottom pixel first, runs of one colour, at most 136 pixels a line; a gap's column is 136
// black pixels and one line with the rest), "*S" and the spacing when the pattern repeats with blank
// columns, and "*K".
//
// Threads. Everything a run needs from the model is taken on the main thread when the run is
// requested: copies of the elements inside the show range (made for the key), the show range and
// the repeat flag (a ShowSnapshot), and the cache entry reserved for the run. The generator's
// worker thread then renders, writes and compiles from that snapshot alone and never touches the
// live track, so the user may edit it meanwhile. While it writes a script it renders the elements
// on up to one thread per core beside it, each element copy on one thread, and joins their blocks
// in time order. Runs of one generator follow each other on its one worker thread, in the order
// requested. Results go into the entry reserved for the run: if the track's list is emptied
// meanwhile, the entry is simply no longer in it, and a later run for the same key never receives
// an older run's data.
//
// The operations marked "main thread" must be called there, and the debug build checks them; the
// script builders are static, keep no state, and may be called from any thread. The destructor
// finishes the requested runs and joins the worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/ElementData.h"

namespace bw {

class DataCache;
class Track;
class TrackGroup;
class TrackList;

class QpoiGenerator {
public:
    // Pixels of one colour that one pixel line may carry.
    static constexpr int32_t MAX_RUN_PIXELS = 136;
    // Column time of the black gap images, us: one column per millisecond.
    static constexpr int32_t GAP_COLUMN_MICROS = 1000;
    // The key of an export of a group made for a prop that shows no images.
    static constexpr int32_t EXPORT_FALLBACK_TYPE = 136;

    // What one run works on, taken from the live model on the main thread.
    struct ShowSnapshot {
        // Generator copies of the elements inside the show range, in time order, already told that
        // their device type changed to the key.
        std::vector<std::shared_ptr<AbstractElement>> elements;
        int32_t showStart = 0;  // ms
        int32_t showEnd = 0;    // ms
        bool repeat = false;    // globSeqRepeat
    };

    // The track may be empty for the export generator, which gets its track with each export.
    explicit QpoiGenerator(std::shared_ptr<Track> track = nullptr);
    ~QpoiGenerator();
    QpoiGenerator(const QpoiGenerator&) = delete;
    QpoiGenerator& operator=(const QpoiGenerator&) = delete;

    // Main thread: reserves an entry for the key on the track's data-cache list, stores the bank in
    // it, takes the snapshot and queues the generation. The entry becomes ready with the script (""
    // when no element lies in the show range) and gets its size figure.
    void start(const DeviceType& key, int32_t bank);

    // Main thread: the developer exports of the track list's current group. Each asks for a file
    // (cancelled: "Export canceled") and, once it is chosen, takes the group's first track and the key (its
    // type, or the prop of code 136 when that type shows no images), reserves an entry and queues the export.
    // The script export writes the script (an empty file when no element lies in the show range). The
    // data export compiles it and writes "<id>-<name>", "<id>-dataOnly-<name>" and "<id>-header-<name>"
    // beside the chosen path (id: the show identifier's first word in hexadecimal), or nothing when the
    // show is empty or does not compile. " saved" is posted only for files that were written; every
    // failure posts its reason.
    void exportQpoi(const std::shared_ptr<TrackList>& trackList);
    void exportKxv(const std::shared_ptr<TrackList>& trackList);
    // The same for a given current group (nothing happens without one).
    void exportQpoi(const std::shared_ptr<TrackGroup>& currentGroup);
    void exportKxv(const std::shared_ptr<TrackGroup>& currentGroup);

    // Set once a run has stored its result; any thread.
    bool isDone() const { return done_; }
    // Blocks until every run requested so far has finished. Main thread.
    void waitIdle();
    // Main thread.
    const std::shared_ptr<Track>& getTrack() const {
        BW_ASSERT_MAIN_THREAD();
        return track_;
    }

    // Main thread: the snapshot of a track for a key, from the live track and the program-wide show
    // range and repeat flag. Logs "copy element and change device type" for every element taken.
    static ShowSnapshot takeSnapshot(const Track& track, const DeviceType& key);
    // Main thread: how many of the elements a snapshot of the track would take are pictures whose
    // file was missing or damaged when the project was read. Their show holds black in their place.
    static std::size_t countMissingPictures(const Track& track);

    // --- Script builders (any thread; lineCount counts the lines written) ---

    // The whole script; "" (after posting "The track does not contain images") when the snapshot holds
    // no element, or after posting the reason when the key's pixels per column are outside what the
    // props take. Progress goes to the entry when one is given, and "Composing..." to the status
    // line's progress label.
    static std::string getQpoiData(const ShowSnapshot& snapshot, const DeviceType& key, DataCache* entry,
                                   int32_t& lineCount);
    // Every snapshot element rendered for the key, its times clamped to the show range.
    static std::vector<std::shared_ptr<ElementData>> getExportableElements(const ShowSnapshot& snapshot,
                                                                           const DeviceType& key);
    // The black block from previousEnd to nextStart (ms); "" when previousEnd is not before nextStart.
    static std::string getGapData(int32_t nextStart, int32_t previousEnd, const DeviceType& key,
                                  int32_t& lineCount);
    // The block of one rendered element.
    static std::string getImageData(const ElementData& data, const DeviceType& key, int32_t& lineCount);
    // The pixel lines of the columns first to end - 1 (each clamped into the surface).
    static std::string getColumnsData(const kit::Surface& surface, int32_t first, int32_t end,
                                      int32_t& lineCount);
    // "0x" and two uppercase hexadecimal digits for each of red, green and blue.
    static std::string toHexColor(uint8_t red, uint8_t green, uint8_t blue);
    // The number of columns of an element and its column time in 1/256 us, so that the columns fill
    // the element's span. An element shorter than one column gets one column.
    static int64_t getColumnCount(const ElementData& data);
    static int64_t getColumnTime256(const ElementData& data, int64_t columns);
    // The size figure that goes to the prop with a script of lineCount lines: the line count rounded
    // up to whole 65536-line pages, as 256 per page; 0 for an empty script.
    static int32_t getSizeFigure(int32_t lineCount);

private:
    // The run bodies, on the worker thread.
    void tGenerate(const DeviceType& key, const ShowSnapshot& snapshot,
                   const std::shared_ptr<DataCache>& entry);
    void tExportQpoi(const std::filesystem::path& path, const DeviceType& key, const ShowSnapshot& snapshot,
                     const std::shared_ptr<DataCache>& entry);
    void tExportKxvData(const std::filesystem::path& path, const DeviceType& key,
                        const ShowSnapshot& snapshot, const std::shared_ptr<DataCache>& entry);
    // Builds the script of a run and stores it in the entry with its size figure, the size before the
    // script that makes the entry ready; the result is the stored script.
    std::shared_ptr<const std::string> buildAndStore(const DeviceType& key, const ShowSnapshot& snapshot,
                                                     DataCache& entry, int32_t& lineCount);

    // Steps 1 to 4 of both exports; body is the thread body to queue. The object must outlive the
    // question for the file.
    using ExportBody = void (QpoiGenerator::*)(const std::filesystem::path&, const DeviceType&,
                                               const ShowSnapshot&, const std::shared_ptr<DataCache>&);
    void requestExport(const std::shared_ptr<TrackGroup>& currentGroup, const std::string& extension,
                       ExportBody body);
    // Steps 2 to 4, once the file is chosen.
    void startExport(const std::shared_ptr<TrackGroup>& currentGroup, const std::filesystem::path& path,
                     ExportBody body);

    // Queues a run for the worker, starting the worker on first use. Main thread.
    void enqueue(std::function<void()> run);
    void tWork();

    std::atomic<bool> done_{false};
    std::shared_ptr<Track> track_;  // main thread only

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> runs_;  // guarded by queueMutex_
    bool running_ = false;                    // a run is being carried out; guarded by queueMutex_
    bool stopping_ = false;                   // guarded by queueMutex_
    std::thread worker_;
};

}  // namespace bw
