// Opening an image library folder of 500 generated pictures of mixed sizes (up to 4000 × 3000, PNG
// and JPEG): the time until every preview is made and handed to the grid, and the memory it takes.
// Counters: peak_rss_mb (the process's peak resident size; the pictures are generated in a child
// process so that only the load counts), previews_mb (bytes the tiles keep), tiles.

#include "core/Globals.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "panels/ImageLibrary.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace bw;
namespace fs = std::filesystem;

constexpr int PICTURES = 500;

struct Size {
    int w, h;
};
constexpr Size SIZES[] = {{4000, 3000}, {1920, 1080}, {800, 600}, {300, 1000},
                          {64, 64},     {2000, 200},  {1024, 768}};

void generate(const fs::path& folder) {
    for (int i = 0; i < PICTURES; ++i) {
        const Size s = SIZES[i % std::size(SIZES)];
        kit::Surface surface(s.w, s.h, false);
        for (int y = 0; y < s.h; ++y) {
            uint8_t* row = surface.row(y);
            for (int x = 0; x < s.w; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 255 / s.w);
                row[3 * x + 1] = static_cast<uint8_t>(y * 255 / s.h);
                row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + i);
            }
        }
        const std::string ext = i % 2 ? ".jpg" : ".png";
        kit::writeImage(folder / ("picture" + std::to_string(i) + ext), surface, 0.9f);
    }
}

// The pictures are made in a child process, so that their buffers do not count in the peak. The
// folder stays for the next run ($BW_BENCH_KEEP_PICTURES set) or is removed at the end.
fs::path pictureFolder() {
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / "bw-image-library-bench";
        if (fs::exists(f / ("picture" + std::to_string(PICTURES - 1) + ".jpg"))) return f;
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
    state.counters["previews_mb"] = previewBytes / (1 << 20);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    if (!std::getenv("BW_BENCH_KEEP_PICTURES")) fs::remove_all(folder);
}
BENCHMARK(BM_LoadLibraryFolder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
