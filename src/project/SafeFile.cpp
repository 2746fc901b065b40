#include "project/SafeFile.h"

#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

#include "kit/Errors.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

// A name next to the target that no other writer of this process uses at the same time.
fs::path temporaryNextTo(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = target.filename().string();
    name.insert(name.begin(), '.');
    name += ".tmp";
    name += std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

void putInPlace(const fs::path& temporary, const fs::path& target) {
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        removeQuietly(temporary);
        throw kit::FileError("Cannot replace " + target.string() + ": " + ec.message());
    }
}

fs::path folderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    return folder;
}

}  // namespace

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    folderOf(target);
    const fs::path temporary = temporaryNextTo(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            removeQuietly(temporary);
            throw kit::FileError("Cannot write " + temporary.string());
        }
    }
    putInPlace(temporary, target);
}

void copyFileAtomically(const fs::path& source, const fs::path& target) {
    folderOf(target);
    const fs::path temporary = temporaryNextTo(target);
    std::error_code ec;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        removeQuietly(temporary);
        throw kit::FileError("Cannot copy " + source.string() + " to " + temporary.string() + ": " +
                             ec.message());
    }
    putInPlace(temporary, target);
}

}  // namespace bw
