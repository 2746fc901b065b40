#include "utils/FileUtils.h"

#include "kit/Log.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace bw::utils {

namespace {

// A log message continues on a further line after this.
constexpr const char* LOG_CONTINUATION = "\n|       | ";

std::string fileName(const fs::path& path) {
    return path.filename().string();
}

// The tail of a file name from its last dot on; "." and ".." and names without a dot have none.
std::string extensionOf(const std::string& name) {
    if (name == "." || name == "..") return {};
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string stemOf(const std::string& name) {
    return name.substr(0, name.size() - extensionOf(name).size());
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool hasListedExtension(const fs::path& path, const std::vector<std::string>& list) {
    if (path.empty()) return false;
    const std::string name = fileName(path);
    if (name.empty()) return false;
    const std::string ext = lowered(extensionOf(name));
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return ext == "." + e; });
}

// Whatever stops the system from giving a path's attributes (not found, bad name, no access) counts
// as "does not exist". A dangling link exists: its name is taken.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::exists(status);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

const std::vector<std::string>& imageExtensions() {
    static const std::vector<std::string> list = {"bmp", "dds", "dib",  "exr",  "gif", "hdr",
                                                  "ico", "jpe", "jpeg", "jpg",  "jxr", "png",
                                                  "psd", "tga", "tif",  "tiff", "wdp"};
    return list;
}

const std::vector<std::string>& audioExtensions() {
    static const std::vector<std::string> list = {"3g2",  "3gp2", "3gp", "3gpp", "m4a", "m4v", "mp4v", "mp4",
                                                  "m2ts", "asf",  "wm",  "wmv",  "wma", "aac", "adt",  "adts",
                                                  "mp3",  "wav",  "avi", "ac3",  "ec3", "ogg"};
    return list;
}

bool isImageFile(fs::path path) {
    return hasListedExtension(path, imageExtensions());
}

bool isAudioFile(fs::path path) {
    return hasListedExtension(path, audioExtensions());
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool hasExtension(fs::path path, std::string ext) {
    return extensionOf(fileName(path)) == "." + ext;
}

int numberSuffix(std::string stem) {
    const size_t n = stem.size();
    if (n < 5) return -1;
    const char tens = stem[n - 2];
    const char ones = stem[n - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
    if (stem.compare(n - 5, 3, " - ") != 0) return -1;
    return (tens - '0') * 10 + (ones - '0');
}

bool hasNumberSuffix(std::string stem) {
    return numberSuffix(std::move(stem)) >= 0;
}

fs::path uniquePath(fs::path path) {
    const std::string name = fileName(path);
    const std::string ext = extensionOf(name);
    const std::string stem = stemOf(name);
    const fs::path folder = path.parent_path();

    fs::path candidate = folder / fs::path(stem + " - 01" + ext);
    const bool candidateTaken = pathExists(candidate);
    if (!hasNumberSuffix(stem) && !candidateTaken) return candidate;

    // A name outside the series starts its own series at 02 (01 is taken); a name inside the series
    // falls back to the lowest free number of its base's series.
    std::string base = candidateTaken ? stem + " - " : stem.substr(0, stem.size() - 2);
    int counter = candidateTaken ? 2 : 1;
    for (;;) {
        candidate = folder / fs::path(base + twoDigits(counter) + ext);
        if (!pathExists(candidate)) return candidate;
        if (++counter > 99) {
            // Every number of the series is taken: go on with a series below the last one.
            base += "99 - ";
            counter = 0;
        }
    }
}

fs::path nextNumberedPath(fs::path path) {
    const std::string name = fileName(path);
    const std::string ext = extensionOf(name);
    const std::string stem = stemOf(name);
    const fs::path folder = path.parent_path();
    const int n = numberSuffix(stem);
    if (n < 0 || n == 99) return folder / fs::path(stem + " - 01" + ext);
    return folder / fs::path(stem.substr(0, stem.size() - 2) + twoDigits(n + 1) + ext);
}

void logDirList(fs::path folder) {
    KIT_LOG_INFO(":" << LOG_CONTINUATION << "dir list: " << folder.string());

    std::error_code ec;
    fs::directory_iterator it(folder, ec);  // a file, a missing path or a closed folder: no entries
    if (ec) return;
    std::string listing;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        listing += it->path().string();
        listing += LOG_CONTINUATION;
    }
    // A failure part-way through ends the listing; what was read is still worth logging.
    if (listing.empty()) return;
    KIT_LOG_INFO("files: " << LOG_CONTINUATION << listing);
}

bool compareFileNames(fs::path a, fs::path b) {
    const std::string x = fileName(a);
    const std::string y = fileName(b);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(upper(x[i]));
        const auto cy = static_cast<unsigned char>(upper(y[i]));
        if (cx != cy) return cx < cy;
    }
    return x.size() < y.size();
}

void sortPaths(std::vector<fs::path>& paths) {
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return compareFileNames(a, b); });
}

std::string randomString(int n) {
    static constexpr char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Seeded from the system's random source, so that every run, and two instances running at
    // once, name their temporary folders differently.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::string text;
    for (int i = 0; i < n; ++i) text += ALPHABET[generator() % 62];
    return text;
}

}  // namespace bw::utils
