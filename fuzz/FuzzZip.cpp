// The zip reader: any file opens or is refused; every entry reads or raises ZipError; unpacking writes
// nothing outside its folder and nothing at all for a hostile name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "FuzzSupport.h"
#include "utils/ZipReader.h"

namespace fs = std::filesystem;

namespace {

// Small caps, so that a tiny archive that claims gigabytes is refused quickly.
bw::ZipLimits limits() {
    bw::ZipLimits l;
    l.maxEntries = 1000;
    l.maxEntrySize = 1 << 22;
    l.maxTotalSize = 1 << 24;
    return l;
}

bool inside(const fs::path& folder, const fs::path& file) {
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::fuzz::quietLogs();
    const fs::path root = bw::fuzz::scratchFolder();
    const fs::path archive = root / "input.zip";
    const fs::path target = root / "out";
    std::error_code ec;
    fs::remove_all(target, ec);
    bw::fuzz::writeFile(archive, bw::fuzz::text(data, size));

    bw::ZipReader zip(limits());
    if (!zip.open(archive)) return 0;
    for (const std::string& name : zip.getFiles()) {
        if (!zip.openEntry(name)) continue;
        std::ostringstream out;
        try {
            zip.readEntry(out);
        } catch (const bw::ZipError&) {
        }
    }
    try {
        for (const fs::path& file : zip.extractAll(target))
            bw::fuzz::require(inside(target, file), "an entry was unpacked outside its folder");
    } catch (const bw::ZipError&) {
    }
    // Whatever happened, nothing beside the archive and the target folder appeared.
    for (const auto& entry : fs::directory_iterator(root))
        bw::fuzz::require(entry.path() == archive || entry.path() == target,
                          "a file appeared beside the target");
    if (fs::exists(target, ec))
        for (const auto& entry : fs::recursive_directory_iterator(target))
            bw::fuzz::require(!entry.is_symlink(), "unpacking made a symbolic link");
    return 0;
}
