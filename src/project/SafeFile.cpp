#include "project/SafeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "kit/Errors.h"
#include "kit/Log.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

constexpr const char* TEMPORARY_MARK = ".tmp";

std::string temporaryPrefix(const fs::path& target) {
    std::string prefix = target.filename().string();
    prefix.insert(prefix.begin(), '.');
    prefix += TEMPORARY_MARK;
    return prefix;
}

// A name next to the target that no other writer of this process uses at the same time.
fs::path temporaryNextTo(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / (temporaryPrefix(target) + std::to_string(counter.fetch_add(1)));
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

fs::path folderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    return folder;
}

// The temporary file of one replacement, created new and locked for as long as it exists under its
// name: a later start removes only temporaries whose lock is free, which are those of saves that can
// no longer finish. Closing releases the lock.
class LockedTemporary {
public:
    explicit LockedTemporary(const fs::path& target) {
        // A start that cleans up may take a name between its creation and its lock and remove it; the
        // file is then unlinked (no links left) and another name is taken.
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = temporaryNextTo(target);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ < 0) {
                if (errno == EEXIST) continue;
                throw kit::FileError("Cannot write " + path_.string() + ": " + errnoText(errno));
            }
            struct stat st {};
            if (::flock(fd_, LOCK_EX) == 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) return;
            ::close(fd_);
            fd_ = -1;
        }
        throw kit::FileError("Cannot write a temporary file next to " + target.string());
    }
    ~LockedTemporary() {
        if (fd_ >= 0) {
            if (!placed_) removeQuietly(path_);
            ::close(fd_);
        }
    }
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;

    void write(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw kit::FileError("Cannot write " + path_.string() + ": " + errnoText(errno));
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

    // Makes the content durable, renames the file over the target and makes the rename durable, so
    // that a power cut leaves either the previous file or the whole new one. Returns the file's stamp,
    // which the rename keeps.
    std::optional<FileStamp> putInPlace(const fs::path& target) {
        if (::fsync(fd_) != 0)
            throw kit::FileError("Cannot write " + path_.string() + ": " + errnoText(errno));
        const std::optional<FileStamp> stamp = FileStamp::ofOpenFile(fd_);
        std::error_code ec;
        fs::rename(path_, target, ec);
        if (ec) throw kit::FileError("Cannot replace " + target.string() + ": " + ec.message());
        placed_ = true;
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The new file is in place already; a folder that cannot be synced is only logged.
        if (dir < 0 || ::fsync(dir) != 0) KIT_LOG_WARNING("Cannot sync the folder " << folder.string());
        if (dir >= 0) ::close(dir);
        return stamp;
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

}  // namespace

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    folderOf(target);
    LockedTemporary temporary(target);
    temporary.write(bytes.data(), bytes.size());
    temporary.putInPlace(target);
}

std::optional<FileStamp> copyFileAtomically(const fs::path& source, const fs::path& target) {
    folderOf(target);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw kit::FileError("Cannot copy " + source.string() + ": " + errnoText(errno));
    try {
        LockedTemporary temporary(target);
        // Filled by every read before it is used, so it is not cleared first. Larger blocks copy no
        // faster, and one of this size stays in the allocator's pool rather than being mapped afresh
        // for every save.
        constexpr size_t BLOCK = 64 * 1024;
        const auto buffer = std::make_unique_for_overwrite<char[]>(BLOCK);
        for (;;) {
            const ssize_t n = ::read(in, buffer.get(), BLOCK);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw kit::FileError("Cannot copy " + source.string() + ": " + errnoText(errno));
            if (n == 0) break;
            temporary.write(buffer.get(), static_cast<size_t>(n));
        }
        const std::optional<FileStamp> stamp = temporary.putInPlace(target);
        ::close(in);
        return stamp;
    } catch (...) {
        ::close(in);
        throw;
    }
}

int removeAbandonedTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool digits = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        if (digits) candidates.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& file : candidates) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A free lock: no save is writing it any more. The file is removed while the lock is held, so a
        // writer that takes the name meanwhile sees it unlinked and chooses another.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(file.c_str()) == 0) {
            KIT_LOG_INFO("Removed the unfinished save of an earlier run: " << file.string());
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace bw
