/*
 * Records a regular file's device, inode, size and modification time in nanoseconds, taken from a
 * path or an open descriptor. It round-trips the stamp as four space-separated numbers.
 */
#include "project/FileStamp.h"

#include <sys/stat.h>

#include <sstream>

namespace bw {

namespace {

FileStamp fromStat(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds joined: 5 s and 250 ns give 5,000,000,250.
    stamp.modifiedNanos = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& path) {
    struct stat st {};
    // An empty path, a failed stat or anything but a regular file gives no stamp; ofOpenFile skips
    // the regular-file test.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return fromStat(st);
}

std::optional<FileStamp> FileStamp::ofOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::string FileStamp::toText() const {
    std::ostringstream out;
    out << device << ' ' << inode << ' ' << size << ' ' << modifiedNanos;
    return out.str();
}

std::optional<FileStamp> FileStamp::fromText(const std::string& text) {
    std::istringstream in(text);
    FileStamp stamp;
    if (!(in >> stamp.device >> stamp.inode >> stamp.size >> stamp.modifiedNanos)) return std::nullopt;
    std::string rest;
    // Fewer than four numbers, or any text after them, gives no stamp.
    if (in >> rest) return std::nullopt;
    return stamp;
}

}  // namespace bw
