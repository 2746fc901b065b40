#include "panels/ImageLibrary.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Dialogs.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/Process.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "panels/ImageHeader.h"
#include "utils/FileUtils.h"
#include "utils/ImageUtils.h"
#include "utils/ZipReader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <span>
#include <system_error>

namespace bw {

namespace fs = std::filesystem;

namespace {

bool existsQuietly(const fs::path& p) {
    std::error_code error;
    return fs::exists(p, error) && !error;
}

void refuseOverCap(kit::ivec2 size) {
    if (!ImageLibrary::sizeAllowed(size))
        throw kit::ImageError("picture too large: " + std::to_string(size.x) + " x " +
                              std::to_string(size.y));
}

// The picture decoded from the file's bytes with its alpha premultiplied; a picture over the size cap
// is refused right after decoding (the caller has refused it from its header where it could).
kit::Surface decodeCapped(std::span<const uint8_t> bytes, const fs::path& file) {
    kit::Surface surface = kit::loadImage(bytes, file);
    refuseOverCap(surface.size());
    premultiplyAlpha(surface);
    return surface;
}

// A tile's preview made while the picture is decoded, so that a large photo never exists in memory
// whole (alpha premultiplied, as in decodeCapped); the same pixels, to within a level, as the preview
// of the decoded picture.
kit::ResampledImage decodePreviewCapped(const fs::path& file, int maxWidth) {
    if (const auto size = readImageHeaderSize(file)) refuseOverCap(*size);
    const kit::ResampleRequest request{[maxWidth](kit::ivec2 size) {
                                           return utils::resizedImageSize(size, ImgThumbnail::PREVIEW_HEIGHT,
                                                                          maxWidth);
                                       },
                                       utils::resizeImageFilter, premultiplyAlphaRow};
    kit::ResampledImage picture = kit::loadImageResized(file, request);
    refuseOverCap(picture.fullSize);
    return picture;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Caps of the default library archive: a handful of pictures, none of them huge.
constexpr ZipLimits DEFAULT_LIB_LIMITS{1000, std::uint64_t{64} << 20, std::uint64_t{512} << 20};

}  // namespace

bool ImageLibrary::sizeAllowed(kit::ivec2 size) {
    return size.x > 0 && size.y > 0 && size.x <= MAX_SIDE && size.y <= MAX_SIDE &&
           int64_t(size.x) * size.y <= MAX_PIXELS;
}

ImageLibrary::ImageLibrary(kit::Rect* areaRect, const kit::Rect* viewportRect,
                           std::shared_ptr<TrackList> list, std::shared_ptr<Settings> s)
    : Library(areaRect, viewportRect, std::move(list)), settings(std::move(s)) {
    BW_ASSERT_MAIN_THREAD();
    stopLoading = false;
    if (trackList)
        trackList->setImageTemplateMaker([](const LibraryPick& pick, ImageStore& store) {
            return pick.kind == ElementType::Image ? Thumbnail::makeElement(pick, store) : nullptr;
        });
    loadImageLibrary(globLibraryDir);
}

ImageLibrary::~ImageLibrary() {
    BW_ASSERT_MAIN_THREAD();
    stopLoader();
}

void ImageLibrary::stopLoader() {
    BW_ASSERT_MAIN_THREAD();
    stopLoading = true;
    stopLoading.notify_all();
    if (loaderThread.joinable()) loaderThread.join();
    stopLoading = false;
}

void ImageLibrary::waitForLoader() {
    BW_ASSERT_MAIN_THREAD();
    if (loaderThread.joinable()) loaderThread.join();
}

size_t ImageLibrary::pendingCount() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(mutex);
    return pendingThumbnails.size();
}

void ImageLibrary::update() {
    BW_ASSERT_MAIN_THREAD();
    // The library lives as long as the main window, which closes an open dialog before it goes.
    if (takeAction(ACTION_OPEN_IMAGE_LIBRARY))
        kit::folderDialog(globLibraryDir, [this](const fs::path& folder) { loadImageLibrary(folder); });
    if (takeAction(ACTION_OPEN_DEFAULT_LIBRARY)) loadImageLibrary(globDefaultLibDir);
    if (takeAction(ACTION_IMPORT_IMAGE_FOLDER))
        kit::folderDialog(globLibraryDir, [this](const fs::path& folder) { importChosenFolder(folder); });
    if (takeAction(ACTION_IMPORT_IMAGE)) {
        kit::openFileDialog(globImportImgDir, utils::imageExtensions(),
                            [this](const fs::path& file) { importChosenImage(file); });
    }
    if (takeAction(ACTION_RELOAD_IMAGE_LIBRARY)) loadImageLibrary(globLibraryDir);
    if (takeAction(ACTION_DROP_MISSING_THUMBNAILS)) {
        dropMissingThumbnails();
        resize();
    }
    handOver();
    for (const auto& t : thumbnails) t->update();
}

void ImageLibrary::importChosenFolder(const fs::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    // A cancelled dialog imports nothing and says nothing.
    if (folder.empty()) return;
    KIT_LOG_INFO("Import folder to library: " << folder.string());
    importFolderToLibrary(folder);
    postStatusMessage("Images from folder imported.");
}

void ImageLibrary::importChosenImage(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    if (file.empty()) return;
    KIT_LOG_INFO("Import image to library: " << file.string());
    importImageToLibrary(file);
    resize();
}

void ImageLibrary::handOver() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(mutex);
    if (thumbnails.size() >= pendingThumbnails.size()) return;
    thumbnails = pendingThumbnails;
    layout();
    dirty = true;
}

void ImageLibrary::loadImageLibrary(const fs::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    checkDefaultLib(folder);
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error || !fs::exists(status)) {
        KIT_LOG_INFO("The library does not exist: " << folder.string());
        return;
    }
    KIT_LOG_INFO("Load library: " << folder.string());
    if (!fs::is_directory(status)) {
        KIT_LOG_INFO("Path isn't directory");
        dirty = true;
        return;
    }
    KIT_LOG_INFO("Path is directory");
    std::vector<fs::path> images;
    int files = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        ++files;
        if (utils::isImageFile(it->path())) images.push_back(it->path());
    }
    KIT_LOG_INFO("Number of files:  " << files << ", images: " << images.size());
    utils::sortPaths(images);

    stopLoader();
    thumbnails.clear();
    {
        std::lock_guard lock(mutex);
        pendingThumbnails.clear();
    }
    scrollResetPending = true;
    loading = true;
    maxImageWidth = globMaxImageWidth;
    loaderThread = std::thread(&ImageLibrary::tLoadImageLibrary, this, std::move(images));

    globLibraryDir = folder;
    if (settings) settings->addRecentLibraryDir(folder);
    libraryTabListeners.raise(0);
    postStatusMessage("Image library opened");
    KIT_LOG_INFO("Loading library async.");
    dirty = true;
}

size_t ImageLibrary::decodeBytes(const fs::path& file) const {
    // A header that cannot be read (a format without a size reader, a damaged file) is counted as a
    // middling photo.
    const auto size = readImageHeaderSize(file);
    if (!size || !sizeAllowed(*size)) return UNKNOWN_DECODE_BYTES;
    std::array<uint8_t, 32> head{};
    size_t got = 0;
    try {
        // Opened as the decoder opens it: a file replaced by a named pipe since must not block here.
        const kit::FileStream in = kit::openRegularFileStream(file);
        got = std::fread(head.data(), 1, head.size(), in.get());
    } catch (const kit::FileError&) {
        return UNKNOWN_DECODE_BYTES;
    }
    std::error_code error;
    const std::uintmax_t fileBytes = fs::file_size(file, error);
    return kit::resizedDecodeBytes(
        std::span(head.data(), got), *size, error ? 0 : fileBytes,
        utils::resizedImageSize(*size, ImgThumbnail::PREVIEW_HEIGHT, maxImageWidth));
}

void ImageLibrary::tLoadImageLibrary(std::vector<fs::path> files) {
    // Decoding a photo takes from tens of milliseconds to a second, and pictures of very different
    // sizes lie side by side: up to one decode per core this process may use runs at once, the next
    // starting as soon as any finishes, and the tiles are handed over in name order as soon as every
    // one before them is done. Tiles finished ahead of a slow picture wait for it, a few per core at
    // most. What the running decodes hold stays within DECODE_BUDGET_BYTES, so a folder of large
    // pictures in a format decoded whole does not hold one full picture per core at once; a picture
    // larger than the budget decodes alone.
    const size_t decodersMax = static_cast<size_t>(kit::process::usableCores());
    const size_t aheadMax = 8 * decodersMax;
    std::mutex runningMutex;
    std::condition_variable runningChanged;
    size_t running = 0;       // decodes not yet finished; guarded by runningMutex
    size_t runningBytes = 0;  // their decoded pixels, estimated; guarded by runningMutex
    std::deque<std::future<std::shared_ptr<ImgThumbnail>>> inFlight;  // in name order
    int loaded = 0;
    const auto handOverOldest = [&] {
        std::shared_ptr<ImgThumbnail> thumbnail = inFlight.front().get();
        inFlight.pop_front();
        if (!thumbnail) return;
        std::lock_guard lock(mutex);
        pendingThumbnails.push_back(std::move(thumbnail));
        ++loaded;
    };
    const auto handOverFinished = [&] {
        while (!inFlight.empty() &&
               inFlight.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            handOverOldest();
        }
    };
    const auto decode = [this, &runningMutex, &runningChanged, &running, &runningBytes](const fs::path& file,
                                                                                        size_t bytes) {
        struct Finished {
            std::mutex& m;
            std::condition_variable& changed;
            size_t& count;
            size_t& countBytes;
            size_t bytes;
            ~Finished() {
                {
                    std::lock_guard lock(m);
                    --count;
                    countBytes -= bytes;
                }
                changed.notify_all();
            }
        } finished{runningMutex, runningChanged, running, runningBytes, bytes};
        return makeThumbnail(file);
    };
    int started = 0;
    for (const fs::path& file : files) {
        if (beforeEachImage) beforeEachImage(started);
        if (stopLoading) {
            while (!inFlight.empty()) handOverOldest();
            KIT_LOG_INFO("Library loading thread interrupted after " << loaded
                                                                     << " images have been loaded.");
            return;
        }
        const size_t bytes = decodeBytes(file);
        // Until a decoder and room for the picture's pixels are free.
        for (;;) {
            handOverFinished();
            if (inFlight.size() >= aheadMax) {
                handOverOldest();
                continue;
            }
            std::unique_lock lock(runningMutex);
            const auto admitted = [&] {
                return running < decodersMax && (running == 0 || runningBytes + bytes <= DECODE_BUDGET_BYTES);
            };
            runningChanged.wait(lock, admitted);
            ++running;
            runningBytes += bytes;
            break;
        }
        ++started;
        inFlight.push_back(std::async(std::launch::async, decode, file, bytes));
    }
    while (!inFlight.empty()) handOverOldest();
    kit::plantedPause();
    loading = false;
    KIT_LOG_INFO("Library loading thread fnished. " << loaded << " images loaded.");
}

std::shared_ptr<ImgThumbnail> ImageLibrary::makeThumbnail(const fs::path& file) const {
    if (!utils::isImageFile(file)) return nullptr;
    try {
        kit::ResampledImage picture = decodePreviewCapped(file, maxImageWidth);
        return std::make_shared<ImgThumbnail>(
            viewportRect, file, std::make_shared<kit::Surface>(std::move(picture.surface)), picture.fullSize);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to load image:" << file.string() << ", exception type: " << kit::typeName(e)
                                              << ", what: " << e.what());
        return nullptr;
    }
}

bool ImageLibrary::loadImageToLibrary(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    std::shared_ptr<ImgThumbnail> thumbnail = makeThumbnail(file);
    if (!thumbnail) return false;
    std::lock_guard lock(mutex);
    pendingThumbnails.push_back(std::move(thumbnail));
    return true;
}

bool ImageLibrary::importImageToLibrary(const fs::path& file, bool announce) {
    BW_ASSERT_MAIN_THREAD();
    dirty = true;
    // A cancelled dialog gives an empty path: nothing to import, and the import folder stays.
    if (file.empty()) return false;
    try {
        globImportImgDir = file.parent_path();
        fs::path target = globLibraryDir / file.filename();
        if (existsQuietly(target)) {
            const fs::path free = utils::uniquePath(target);
            // The name series ends at " - 99"; past it, refuse rather than start a series of series.
            if (countOf(free.stem().string(), " - 99 - ") > countOf(target.stem().string(), " - 99 - ")) {
                KIT_LOG_ERROR("Failed to import image:" << file.string() << ", no free name left in "
                                                        << globLibraryDir.string());
                postStatusInFull(statustext::noFreeName(file.filename().string()));
                return false;
            }
            target = free;
        }
        // A picture over the cap is refused from its header before the whole file is read. The file is
        // then read once: the copy is written from the very bytes decoded, so the library keeps the
        // picture the user imported whatever happens to the file.
        if (const auto size = readImageHeaderSize(file)) refuseOverCap(*size);
        const std::vector<uint8_t> bytes = kit::readImageFile(file);
        kit::SurfaceRef surface = std::make_shared<kit::Surface>(decodeCapped(bytes, file));
        kit::plantedPause("picture decoded");
        if (surface->height() > IMPORT_MAX_HEIGHT) {
            surface = utils::resizeImage(surface, IMPORT_MAX_HEIGHT, globMaxImageWidth);
            kit::writeImage(target, *surface, 0.9f);
        } else {
            kit::writeNewFile(target, bytes);
        }
        thumbnails.push_back(
            std::make_shared<ImgThumbnail>(viewportRect, target, surface, globMaxImageWidth));
        layout();
        if (announce) postStatusMessage("Image imported.");
        return true;
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to import image:" << file.string() << ", exception type: " << kit::typeName(e)
                                                << ", what: " << e.what());
        if (announce) {
            // A decoder's own wording means nothing to the user; a size limit does.
            const std::string what = e.what();
            const bool notPicture =
                dynamic_cast<const kit::ImageError*>(&e) && what.rfind("picture too large", 0) != 0;
            const std::string name = file.filename().string();
            if (notPicture)
                postStatus(statustext::notAPicture(name));
            else
                statustext::postWithReason(statustext::notImported(name), what);
        }
        return false;
    }
}

int ImageLibrary::importFolderToLibrary(const fs::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    std::error_code error;
    if (!fs::is_directory(folder, error) || fs::is_empty(folder, error)) return 0;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) files.push_back(it->path());
    }
    int imported = 0;
    // Each picture says "Image imported." or why not; other files are only logged, so that a folder
    // of notes and sounds does not fill the status line.
    for (const fs::path& file : files)
        if (importImageToLibrary(file, utils::isImageFile(file))) ++imported;
    return imported;
}

void ImageLibrary::checkDefaultLib(const fs::path& folder) {
    BW_ASSERT_MAIN_THREAD();
    if (folder != globDefaultLibDir || existsQuietly(folder)) return;
    try {
        fs::create_directories(folder);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to create default library dir:" << folder.string() << ", exception type: "
                                                              << kit::typeName(e) << ", what: " << e.what());
        return;
    }
    const fs::path archive = globTmpDir / "defaultLib.zip";
    try {
        const std::vector<uint8_t> bytes = kit::loadResource("../resources/defaultLib.zip");
        kit::writeFile(archive, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to create defaultLib.zip" << archive.string() << ", exception type: "
                                                        << kit::typeName(e) << ", what: " << e.what());
        return;
    }
    try {
        ZipReader reader(DEFAULT_LIB_LIMITS);
        if (!reader.open(archive)) throw ZipError(reader.lastError());
        for (const std::string& name : reader.getFiles()) {
            // Only plain file names: the library is flat, and no entry may reach outside it.
            const auto relative = ZipReader::safeEntryPath(name);
            if (!relative || relative->has_parent_path() || name.find_first_of("/\\") != std::string::npos) {
                KIT_LOG_WARNING("Default library entry skipped: " << name);
                continue;
            }
            const fs::path target = ZipReader::targetPathFor(folder, name);
            if (!reader.openEntry(name)) throw ZipError(reader.lastError());
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            try {
                reader.readEntry(out);
                out.close();
                if (!out) throw ZipError("cannot write " + target.string());
            } catch (...) {
                out.close();
                std::error_code ignored;
                fs::remove(target, ignored);
                throw;
            }
        }
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to decompress library, exception type: " << kit::typeName(e)
                                                                       << ", what: " << e.what());
    }
}

void ImageLibrary::dropMissingThumbnails() {
    BW_ASSERT_MAIN_THREAD();
    std::erase_if(thumbnails, [](const std::shared_ptr<Thumbnail>& t) {
        const auto* image = dynamic_cast<const ImgThumbnail*>(t.get());
        return image && !existsQuietly(image->getPath());
    });
    std::lock_guard lock(mutex);
    pendingThumbnails.clear();
}

}  // namespace bw
