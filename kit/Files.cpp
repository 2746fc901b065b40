#include "kit/Files.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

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

std::string readFile(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw FileError("cannot read " + path.string() + ": is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("cannot open " + path.string() + ": " + errnoText(errno));
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) throw FileError("cannot read " + path.string());
    return std::move(out).str();
}

std::string readFile(const fs::path& path, uint64_t maxBytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw FileError("cannot read " + path.string() + ": is a folder");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FileError("cannot open " + path.string() + ": " + errnoText(errno));
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileError("cannot read " + path.string());
    if (static_cast<uint64_t>(size) > maxBytes)
        throw FileError("cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) +
                        " bytes");
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    // The file may have grown or shrunk since its size was read: what was read is what counts, and a
    // file that grew is read to its end within the limit.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) throw FileError("cannot read " + path.string());
    if (in.gcount() == size) {
        in.clear();
        char more[4096];
        while (in.read(more, sizeof more) || in.gcount() > 0) {
            if (bytes.size() + static_cast<size_t>(in.gcount()) > maxBytes)
                throw FileError("cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) +
                                " bytes");
            bytes.append(more, static_cast<size_t>(in.gcount()));
        }
        if (in.bad()) throw FileError("cannot read " + path.string());
    }
    return bytes;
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

}  // namespace kit
