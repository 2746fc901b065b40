#pragma once
// The "Images" tab of the library window: the picture files of one folder (the library folder) as
// tiles that the user drags onto the tracks. A folder is loaded on a loader thread, which has the
// pictures decoded on several threads at once (one per core the process may use, what they hold
// within a budget), each picture's 200-pixel preview made while it is decoded, and hands the
// finished tiles over in name order; the main thread takes them at most once per frame, so
// a large folder fills the grid in name order while the program stays responsive. Opening another
// folder stops the loader before its next picture and joins it.
//
// Imports copy a picture into the library folder under a free name, or write it again shrunk to
// 1000 pixels high when it is taller. The default library is unpacked from the program's archive the
// first time its folder is opened. Pictures larger than the size cap are refused, judged by their
// header before anything is decoded.
//
// Built once by the main window with the library window's area and viewport, which outlive it.
// Main thread only, except the loader thread's body, which touches only its own list, the
// `pendingThumbnails` (under `mutex`), `stopLoading` and `loading`; makeThumbnail, which the
// loader's decoding threads run; and stopRequested, which the loader thread (beforeEachImage) may
// wait on.

#include "kit/ThreadCheck.h"
#include "panels/ImgThumbnail.h"
#include "panels/Library.h"
#include "project/Settings.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bw {

class ImageLibrary : public Library {
public:
    // Taller pictures are shrunk to this height when imported.
    static constexpr int IMPORT_MAX_HEIGHT = 1000;
    // The largest picture the library decodes: 16384 pixels a side and 64 megapixels in all.
    static constexpr int MAX_SIDE = 16384;
    static constexpr int64_t MAX_PIXELS = int64_t(64) << 20;
    // What the loader's running decodes may hold together, bytes, as estimated from each picture's
    // header (kit::resizedDecodeBytes). A photo's preview is made while it is decoded, which holds
    // little; a picture in a format decoded whole holds its file and all its pixels, and would
    // otherwise be decoded on every core at once.
    static constexpr size_t DECODE_BUDGET_BYTES = size_t{128} << 20;
    // What a picture whose size cannot be read from its header is counted as, bytes.
    static constexpr size_t UNKNOWN_DECODE_BYTES = size_t{16} << 20;

    // Loads the library folder (globLibraryDir).
    ImageLibrary(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                 std::shared_ptr<Settings> settings);
    // Stops and joins the loader.
    ~ImageLibrary() override;

    // Takes the library's actions (open, default, import, reload, drop missing), hands the loader's
    // tiles over and updates the tiles.
    void update() override;

    // Opens a folder as the library: stops the running load and starts one of the folder's pictures
    // in name order. A missing path or one that is no folder leaves the shown library as it is.
    void loadImageLibrary(const std::filesystem::path& folder);
    // Copies (or shrinks) one picture into the library folder and shows it. False, logged, when
    // nothing was imported. With `announce` it posts "Image imported." or why the file was not
    // imported ("<file> not imported: not a picture." for a file that does not decode).
    bool importImageToLibrary(const std::filesystem::path& file, bool announce = true);
    // Imports every regular file directly in the folder, each picture with its own message; returns
    // how many were imported.
    int importFolderToLibrary(const std::filesystem::path& folder);
    // The answers of the import dialogs; an empty path (cancelled) does nothing. The folder import
    // ends with "Images from folder imported.".
    void importChosenFolder(const std::filesystem::path& folder);
    void importChosenImage(const std::filesystem::path& file);
    // Unpacks the default library when `folder` is the default library folder and does not exist.
    void checkDefaultLib(const std::filesystem::path& folder);
    // Removes the tiles whose file is gone.
    void dropMissingThumbnails();
    // One picture made into a tile and handed to the pending list; false (logged) when it cannot be.
    bool loadImageToLibrary(const std::filesystem::path& file);

    // Waits for the current load to end (benchmarks and tests).
    void waitForLoader();
    bool isLoading() const { return BW_ON_MAIN_THREAD(loading); }
    size_t pendingCount();

    // Runs on the loader thread before each picture with the number of pictures taken up so far
    // (tests hold the loader at a known point with it). Set before a load starts.
    std::function<void(int loaded)> beforeEachImage;
    // Set while a stop of the loader is asked for; waitable (std::atomic::wait). Any thread.
    const std::atomic<bool>& stopRequested() const { return stopLoading; }

    // Whether a picture of that size may be decoded.
    static bool sizeAllowed(kit::ivec2 size);

private:
    void tLoadImageLibrary(std::vector<std::filesystem::path> files);
    // The bytes a picture's decode for its tile holds, estimated from its header. Any thread, as
    // makeThumbnail.
    size_t decodeBytes(const std::filesystem::path& file) const;
    // One picture decoded into a tile; null (logged) when it cannot be. Any thread: it reads only
    // the viewport pointer and maxImageWidth, which stay as they are while a load runs.
    std::shared_ptr<ImgThumbnail> makeThumbnail(const std::filesystem::path& file) const;
    void stopLoader();
    void handOver();

    std::vector<std::shared_ptr<Thumbnail>> pendingThumbnails;
    std::mutex mutex;
    std::thread loaderThread;
    std::atomic<bool> stopLoading{false};
    std::shared_ptr<Settings> settings;
    int maxImageWidth = 8192;
};

}  // namespace bw
