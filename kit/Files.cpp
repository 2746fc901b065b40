#include "kit/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "kit/Errors.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string errnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// XDG_DOCUMENTS_DIR from a user-dirs.dirs file: lines of the form XDG_DOCUMENTS_DIR="$HOME/Documents".
// Returns an empty path when the file has no usable entry.
fs::path xdgDocuments(const fs::path& configFile, const fs::path& home) {
    std::ifstream in(configFile);
    std::string line;
    fs::path found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::string_view rest = std::string_view(line).substr(start);
        if (!rest.starts_with("XDG_DOCUMENTS_DIR=")) continue;
        rest.remove_prefix(18);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') continue;
        std::string value(rest.substr(1, rest.size() - 2));
        // Unescape \" and \\ as the file format allows.
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        if (unescaped.starts_with("$HOME")) {
            std::string tail = unescaped.substr(5);
            if (!tail.empty() && tail.front() != '/') continue;
            found = tail.empty() ? home : home / tail.substr(1);
        } else if (!unescaped.empty() && unescaped.front() == '/') {
            found = unescaped;
        }
    }
    // The folder the file names is the home folder itself when the user has none for documents.
    if (!found.empty() && (found / "").lexically_normal() == (home / "").lexically_normal()) return {};
    return found;
}

// Turns a resource name into a path inside the resource folder, or raises ResourceError.
fs::path checkedResourcePath(std::string_view name) {
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    std::string_view rest = n;
    if (rest.starts_with("../resources/")) rest.remove_prefix(13);
    fs::path rel = fs::path(rest).lexically_normal();
    bool bad = rel.empty() || rel.is_absolute() || rel.has_root_name() || rest.empty();
    for (const auto& part : rel)
        if (part == "..") bad = true;
    if (bad) throw ResourceError("resource name not allowed: \"" + std::string(name) + "\"");
    return resourceFolder() / rel;
}

// What a file that is not a regular one is, for the user's message.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "of an unknown kind";
}

FileError notRegular(const fs::path& path, mode_t mode) {
    return FileError("cannot read " + path.string() + ": not a regular file (" + kindOf(mode) + ")");
}

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads what there is up to `size` bytes, retrying a read a signal broke off; 0 at the end of the file.
size_t readSome(const fs::path& path, int fd, char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw FileError("cannot read " + path.string() + ": " + errnoText(errno));
    }
}

FileError tooLarge(const fs::path& path, uint64_t maxBytes) {
    return FileError("cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes");
}

// How much one read asks for: the question whether to give up comes at least this often.
constexpr size_t READ_BLOCK = size_t{4} << 20;
constexpr size_t GROWTH_BLOCK = size_t{64} << 10;

// Opens the file for reading and checks the opened descriptor: a regular file, or FileError at once.
// `st` receives what fstat said of it. The descriptor is in blocking mode.
Descriptor openChecked(const fs::path& path, struct stat& st) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer, perhaps forever; a regular file
    // ignores the flag. O_NOCTTY keeps a terminal device from becoming the program's.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int err = errno;
        // A socket cannot be opened at all (ENXIO); the user hears what it is rather than the system's
        // word for it.
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw notRegular(path, st.st_mode);
        throw FileError("cannot open " + path.string() + ": " + errnoText(err));
    }
    if (::fstat(fd.get(), &st) != 0)
        throw FileError("cannot read " + path.string() + ": " + errnoText(errno));
    if (!S_ISREG(st.st_mode)) throw notRegular(path, st.st_mode);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError("cannot read " + path.string() + ": " + errnoText(errno));
    return fd;
}

}  // namespace

fs::path homeFolder() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return home;
    struct passwd pw {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

fs::path documentsFolder() {
    fs::path home = homeFolder();
    std::string config = envOrEmpty("XDG_CONFIG_HOME");
    fs::path configFolder = (!config.empty() && config.front() == '/') ? fs::path(config) : home / ".config";
    fs::path docs = xdgDocuments(configFolder / "user-dirs.dirs", home);
    return docs.empty() ? home / "Documents" : docs;
}

fs::path executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path tempFolder() {
    return fs::temp_directory_path();
}

fs::path resourceFolder() {
    std::string env = envOrEmpty("BW_RESOURCES");
    if (!env.empty()) return env;
    return (executableFolder() / ".." / "resources").lexically_normal();
}

fs::path resourcePath(std::string_view name) {
    return checkedResourcePath(name);
}

std::vector<uint8_t> loadResource(std::string_view name) {
    fs::path path = checkedResourcePath(name);
    std::string bytes;
    try {
        bytes = readFile(path);
    } catch (const FileError& e) {
        throw ResourceError("resource \"" + std::string(name) + "\" not found: " + e.what());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string loadResourceText(std::string_view name) {
    std::vector<uint8_t> bytes = loadResource(name);
    return std::string(bytes.begin(), bytes.end());
}

int openRegularFile(const fs::path& path) {
    struct stat st {};
    return openChecked(path, st).release();
}

FileStream openRegularFileStream(const fs::path& path) {
    Descriptor fd(openRegularFile(path));
    FileStream stream(::fdopen(fd.get(), "rb"));
    if (!stream) throw FileError("cannot read " + path.string() + ": " + errnoText(errno));
    fd.release();
    return stream;
}

std::string readFile(const fs::path& path) {
    return readFile(path, std::numeric_limits<uint64_t>::max(), {});
}

std::string readFile(const fs::path& path, uint64_t maxBytes) {
    return readFile(path, maxBytes, {});
}

std::string readFile(const fs::path& path, uint64_t maxBytes, const std::function<bool()>& giveUp) {
    struct stat st {};
    const Descriptor fd = openChecked(path, st);
    const uint64_t size = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
    if (size > maxBytes) throw tooLarge(path, maxBytes);
    auto checkGiveUp = [&] {
        if (giveUp && giveUp()) throw FileGivenUp("reading " + path.string() + " was given up");
    };
    checkGiveUp();
    // The size the file had when opened is read into place, then whatever it grew by since: what was
    // read is what counts, a file that shrank is read to its new end.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    while (bytes.size() < size) {
        const size_t have = bytes.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(READ_BLOCK, size - have));
        bytes.resize(have + want);
        const size_t got = readSome(path, fd.get(), bytes.data() + have, want);
        bytes.resize(have + got);
        if (got == 0) return bytes;
        checkGiveUp();
    }
    // Most files end here, so the look past the size takes a small buffer.
    std::string more;
    for (;;) {
        more.resize(std::min<uint64_t>(GROWTH_BLOCK, std::max<uint64_t>(maxBytes - bytes.size(), 1)));
        const size_t got = readSome(path, fd.get(), more.data(), more.size());
        if (got == 0) return bytes;
        if (got > maxBytes - bytes.size()) throw tooLarge(path, maxBytes);
        bytes.append(more.data(), got);
        checkGiveUp();
    }
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) throw FileError("cannot create folder " + parent.string() + ": " + ec.message());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError("cannot open " + path.string() + " for writing: " + errnoText(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();  // flushes; a full disk shows here
    if (out.fail()) throw FileError("cannot write " + path.string());
}

void writeNewFile(const fs::path& path, std::span<const uint8_t> bytes) {
    // O_EXCL: a file another party put at the path meanwhile is never written over, and a link there
    // is not followed.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) throw FileError("cannot create " + path.string() + ": " + errnoText(errno));
    const auto fail = [&](int err) {
        if (fd.get() >= 0) ::close(fd.release());
        std::error_code ignored;
        fs::remove(path, ignored);
        return FileError("cannot write " + path.string() + ": " + errnoText(err));
    };
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw fail(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    // A full disk or a failing network folder may only show when the file is closed.
    if (::close(fd.release()) != 0) throw fail(errno);
}

}  // namespace kit
