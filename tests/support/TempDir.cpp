/*
 * Creates a uniquely named folder with mkdtemp under a chosen folder or the system temporary
 * folder, and removes it recursively on destruction, ignoring errors.
 */
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bw::test {

TempDir::TempDir() : TempDir(std::filesystem::path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
    std::error_code ec;
    // An empty base, a missing one, one that is not a folder, or an error while checking it all
    // fall back to the system temporary folder.
    const std::filesystem::path folder = !base.empty() && std::filesystem::is_directory(base, ec)
                                             ? base
                                             : std::filesystem::temp_directory_path();
    std::string pattern = (folder / "bwtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace bw::test
