// Opening an image library folder of 500 generated pictures ($BW_BENCH_PICTURE_COUNT for another
// number) of mixed sizes (up to 4000 × 3000, PNG and JPEG): the time until every preview is made and
// handed to the grid (wall clock: the decoding runs on other threads), and the memory it takes. The pictures
// are photo-like (a gradient with per-pixel grain), so they weigh and decode like photos rather than like
// smooth test cards. Run it pinned (taskset -c 0) and on all cores to compare. Counters: decoders (decodes at
// once), peak_rss_mb (the process's peak resident size; the pictures are generated in a child process so that
// only the load counts), previews_mb (bytes the tiles keep), tiles.

#include "BenchMedia.h"
#include "core/Globals.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/Process.h"
#include "panels/ImageLibrary.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bw;
namespace fs = std::filesystem;

// 500 unless $BW_BENCH_PICTURE_COUNT says otherwise.
int pictureCount() {
    static const int count = [] {
        const char* text = std::getenv("BW_BENCH_PICTURE_COUNT");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 500;
    }();
    return count;
}

struct Size {
    int w, h;
};
constexpr Size SIZES[] = {{4000, 3000}, {1920, 1080}, {800, 600}, {300, 1000},
                          {64, 64},     {2000, 200},  {1024, 768}};

// Picture i of the folder.
void generateOne(const fs::path& folder, int i) {
    const Size s = SIZES[i % std::size(SIZES)];
    const std::string ext = i % 2 ? ".jpg" : ".png";
    bench::writePhotoLike(folder / ("picture" + std::to_string(i) + ext), s.w, s.h, i);
}

// Photo-like pictures take long to encode: one thread per core writes them.
void generate(const fs::path& folder) {
    std::atomic<int> next{0};
    std::vector<std::thread> writers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        writers.emplace_back([&] {
            for (int i; (i = next++) < pictureCount();) generateOne(folder, i);
        });
    }
    for (auto& w : writers) w.join();
}

// The pictures are made in a child process, so that their buffers do not count in the peak, in a
// folder of this process's own ($BW_BENCH_PICTURES names a folder to keep and reuse between runs
// instead). A private folder is removed at the end.
fs::path pictureFolder() {
    static const fs::path folder = [] {
        const char* kept = std::getenv("BW_BENCH_PICTURES");
        const fs::path f =
            kept ? fs::path(kept)
                 : fs::temp_directory_path() / ("bw-image-library-bench-" + std::to_string(getpid()));
        if (fs::exists(f / ("picture" + std::to_string(pictureCount() - 1) + ".jpg"))) return f;
        fs::create_directories(f);
        const pid_t child = fork();
        if (child == 0) {
            generate(f);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return f;
    }();
    return folder;
}

void BM_LoadLibraryFolder(benchmark::State& state) {
    const fs::path folder = pictureFolder();
    kit::log::removeSink(kit::log::consoleSink());
    globDefaultLibDir = folder / "no-default-library";
    kit::Rect area{0, 0, 250, 400};
    size_t tiles = 0;
    double previewBytes = 0;
    for (auto _ : state) {
        globLibraryDir = folder;
        ImageLibrary library(&area, &area, nullptr, nullptr);
        library.show();
        library.waitForLoader();
        library.update();
        tiles = library.getThumbnails().size();
        previewBytes = 0;
        for (const auto& t : library.getThumbnails())
            if (const auto* image = dynamic_cast<const ImgThumbnail*>(t.get()))
                previewBytes += static_cast<double>(image->getPreviewSurface()->byteSize());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["tiles"] = static_cast<double>(tiles);
    // The loader runs one decode per core the process may use (taskset narrows it).
    state.counters["decoders"] = kit::process::usableCores();
    state.counters["previews_mb"] = previewBytes / (1 << 20);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    double bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) bytes += static_cast<double>(entry.file_size());
    state.counters["files_mb"] = bytes / (1 << 20);
    if (!std::getenv("BW_BENCH_PICTURES")) fs::remove_all(folder);
}
BENCHMARK(BM_LoadLibraryFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
